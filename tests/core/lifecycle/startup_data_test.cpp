// The pure pieces of start-up: the settings stream and the splitting of the
// command-line tail into document paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/image/appsettings.h"
#include "runtime/core/base/documentargs.h"
#include "runtime/core/image/streamcodec.h"

namespace vx {
namespace {

using stream::AppendByte;
using stream::AppendInt;
using stream::AppendString;

// Holds the %1 class placeholder and a carriage return as its line break; it is the fifth message
// of HistogramSettings.
const char kUnhandled[] = "An exception of class %1 was not handled.\rThe application must shut down.";

// A leading 0 byte, eight raw bytes read as two words, a file-type count with four strings per
// type, a message count, the MDI byte and the title.
std::vector<uint8_t> HistogramSettings() {
    std::vector<uint8_t> s;
    AppendByte(s, 0);
    for (uint8_t b : {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 1}) s.push_back(b);
    AppendInt(s, 1);
    // One file type: name, creator, type code, then the list of extensions.
    for (const char* text : {"text/plain", "????", "TEXT",
                             ".bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.asc;.ascii;.text;.txt"})
        AppendString(s, text);
    AppendInt(s, 5);
    // The four empty messages come first, so kUnhandled is the fifth.
    for (int i = 0; i < 4; ++i) AppendString(s, "");
    AppendString(s, kUnhandled);
    AppendByte(s, 0);
    AppendString(s, "My Application");
    return s;
}

TEST(SettingsStream, ReadsTheHistogramSettingsExactly) {
    std::vector<uint8_t> bytes = HistogramSettings();
    EXPECT_EQ(bytes.size(), 210u);
    ApplicationSettings settings;
    ASSERT_TRUE(ParseSettingsStream(bytes.data(), bytes.size(), &settings));
    // Read big-endian: 12 34 56 78 gives 0x12345678, and 0 0 0 1 gives 1.
    EXPECT_EQ(settings.reservedWords[0], 0x12345678u);
    EXPECT_EQ(settings.reservedWords[1], 1u);
    ASSERT_EQ(settings.fileTypes.size(), 1u);
    EXPECT_EQ(settings.fileTypes[0].name, "text/plain");
    EXPECT_EQ(settings.fileTypes[0].creator, "????");
    EXPECT_EQ(settings.fileTypes[0].typeCode, "TEXT");
    EXPECT_EQ(settings.messages.size(), 5u);
    EXPECT_EQ(SettingsMessage(settings, kUnhandledExceptionMessage), kUnhandled);
    EXPECT_FALSE(settings.mdi);
    EXPECT_EQ(settings.title, "My Application");
}

TEST(SettingsStream, ShortStreamKeepsWhatWasReadAndReportsFailure) {
    std::vector<uint8_t> bytes = HistogramSettings();
    // Cut inside the title: file types and messages survive.
    ApplicationSettings settings;
    // Dropping 3 bytes cuts into the title: parsing fails, but the file types and messages already
    // read stay in settings.
    EXPECT_FALSE(ParseSettingsStream(bytes.data(), bytes.size() - 3, &settings));
    EXPECT_EQ(settings.fileTypes.size(), 1u);
    EXPECT_EQ(settings.messages.size(), 5u);
    // A count far beyond the stream ends with the stream, not with a huge allocation.
    std::vector<uint8_t> lying;
    AppendByte(lying, 0);
    // Pads to the 9-byte header of the leading byte and eight reserved bytes.
    lying.resize(9);
    AppendInt(lying, 0x7FFFFFFF);
    AppendString(lying, "a");
    ApplicationSettings partial;
    EXPECT_FALSE(ParseSettingsStream(lying.data(), lying.size(), &partial));
    // Nothing of the claimed 0x7FFFFFFF file types is kept, and with no messages read the
    // unhandled message is empty.
    EXPECT_TRUE(partial.fileTypes.empty());
    EXPECT_EQ(SettingsMessage(partial, kUnhandledExceptionMessage), "");
}

TEST(SettingsStream, MdiFlagIsAnyNonZeroByte) {
    // Nine zero header bytes, then zero file types and zero messages.
    std::vector<uint8_t> s(9, 0);
    AppendInt(s, 0);
    AppendInt(s, 0);
    // Any non-zero byte sets mdi, 2 as well as 1.
    AppendByte(s, 2);
    AppendString(s, "Frame");
    ApplicationSettings settings;
    ASSERT_TRUE(ParseSettingsStream(s.data(), s.size(), &settings));
    EXPECT_TRUE(settings.mdi);
    EXPECT_EQ(settings.title, "Frame");
}

TEST(UnhandledMessage, ReplacesEveryPlaceholder) {
    struct Case {
        const char* text;
        const char* className;
        const char* expected;
    };
    // Every %1 is replaced, adjacent ones too; a % not followed by 1 stays, and an empty class
    // name just removes the placeholder.
    const Case cases[] = {
        {kUnhandled, "NilObjectException",
         "An exception of class NilObjectException was not handled.\rThe application must shut down."},
        {"%1 and %1%1", "E", "E and EE"},
        {"anonymous: [%1]", "", "anonymous: []"},
        {"no placeholder, 100%", "E", "no placeholder, 100%"},
        {"", "E", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplaceClassPlaceholder(c.text, c.className), c.expected) << c.text;
}

TEST(DocumentArguments, SplitsQuotedAndPlainPaths) {
    struct Case {
        const char* tail;
        std::vector<std::string> expected;
    };
    // Quotes keep spaces inside a path; spaces and tabs separate paths; an unterminated quote runs
    // to the end; a closing quote ends a path even with no space after it, as in "a"b; and an
    // empty pair of quotes yields nothing.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"\"C:\\My Data\\a b.txt\" D:\\second.txt", {"C:\\My Data\\a b.txt", "D:\\second.txt"}},
        {"  one   two\tthree ", {"one", "two", "three"}},
        {"\"unterminated path", {"unterminated path"}},
        {"\"a\"b \"\" c", {"a", "b", "c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitDocumentArguments(c.tail), c.expected) << c.tail;
    // A null tail yields no paths.
    EXPECT_TRUE(SplitDocumentArguments(nullptr).empty());
}

}  // namespace
}  // namespace vx
