/*
 * Checks the file-type helpers against one fixed table of four records. BuildFilter turns a
 * semicolon list of type names into a filter string of name and pattern pairs, each part closed by
 * a NUL, and also yields a default extension. TypeNameForPath maps a path's extension to a type
 * name. FourCharCode packs up to four characters into a 32-bit value, and LooksLikeSound judges a
 * buffer by its first four bytes.
 */
#include "runtime/files/filetypes.h"

#include <gtest/gtest.h>

#include "runtime/files/soundsniff.h"

namespace {

using namespace vx::filetypes;

// Extensions are stored with leading dots; the filter tests expect each one to come back as a
// *.ext pattern, joined by semicolons in the same order.
const char kTextExtensions[] = ".bas;.c;.class;.cp;.cpp;.h;.hp;.hpp;.i3;.java;.m2;.m3;.mak;.asc;.ascii;.text;.txt";

// Two records share the name image/png, and the record named any has no extensions, so the tests
// can see records merged by name and an empty list turned into *.*. Each call builds a fresh
// vector.
std::vector<FileType> Types() {
    return {
        {"text/plain", "????", "TEXT", kTextExtensions},
        {"image/png", "????", "PNGf", ".png"},
        {"any", "????", "????", ""},
        {"image/png", "????", "PNGf", ".apng"},
    };
}

TEST(FileTypes, FilterOfTextPlain) {
    const Filter f = BuildFilter(Types(), "text/plain");
    std::string want = "text/plain";
    want.push_back('\0');
    want += "*.bas;*.c;*.class;*.cp;*.cpp;*.h;*.hp;*.hpp;*.i3;*.java;*.m2;*.m3;*.mak;*.asc;*.ascii;*.text;*.txt";
    // One NUL closes the pattern and two more end the whole list, the same layout the loop in
    // FilterOfSeveralTypes builds for any number of pairs.
    want.append(3, '\0');
    EXPECT_EQ(f.text, want);
    // The default here is the first extension of the text/plain record, without its dot.
    EXPECT_EQ(f.defaultExtension, "bas");
}

TEST(FileTypes, FilterOfSeveralTypes) {
    const struct {
        const char* list;
        std::vector<std::string> pairs;
        const char* defaultExtension;
    } cases[] = {
        // Two records of one name join into one pattern; the last type with
        // an extension gives the default.
        {"any;IMAGE/PNG", {"any", "*.*", "IMAGE/PNG", "*.png;*.apng"}, "png"},
        // Tokens are not trimmed: " any" matches nothing.
        {"image/png; any", {"image/png", "*.png;*.apng", " any", ""}, "png"},
        {"nothing", {"nothing", ""}, ""},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // In the IMAGE/PNG case the name matches whatever its case, but the output keeps the
        // caller's spelling. A name that matches nothing still gets a pair with an empty pattern.
        const Filter f = BuildFilter(Types(), c.list);
        std::string want;
        for (const std::string& part : c.pairs) {
            want += part;
            want.push_back('\0');
        }
        // After each part's own NUL come two more NULs, so the empty list yields exactly two NULs.
        want.append(2, '\0');
        EXPECT_EQ(f.text, want);
        EXPECT_EQ(f.defaultExtension, c.defaultExtension);
    }
}

// Extensions match regardless of case (.TXT finds text/plain). An unknown extension gives
// text/plain, the name of the first record, and an empty table gives an empty name.
TEST(FileTypes, TypeOfPath) {
    EXPECT_EQ(TypeNameForPath(Types(), "C:\\a\\data.TXT"), "text/plain");
    EXPECT_EQ(TypeNameForPath(Types(), "C:\\pic.png"), "image/png");
    EXPECT_EQ(TypeNameForPath(Types(), "C:\\unknown.xyz"), "text/plain");
    EXPECT_EQ(TypeNameForPath({}, "C:\\a.txt"), "");
}

TEST(FileTypes, FourCharCodes) {
    EXPECT_EQ(FourCharCode("TEXT"), 0x54455854u);
    EXPECT_EQ(FourCharCode("ab"), 0x61622020u);
    EXPECT_EQ(FourCharCode(""), FourCharCode("????"));
    EXPECT_EQ(FourCharCode("TEXTS"), FourCharCode("TEXT"));
}

TEST(SoundSniffing, FirstFourBytes) {
    const struct {
        std::vector<uint8_t> bytes;
        bool sound;
    } cases[] = {
        {{'R', 'I', 'F', 'F'}, true},      {{'M', 'T', 'h', 'd'}, true},
        {{'I', 'D', '3', 4}, true},        {{0xFF, 0xFB, 0x90, 0x64}, true},  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz
        {{0xFF, 0xEB, 0x90, 0x64}, false},                                    // reserved version 01
        {{0xFF, 0xF9, 0x90, 0x64}, false},                                    // layer 00
        {{0xFF, 0xFB, 0x00, 0x64}, false},                                    // bitrate index 0
        {{0xFF, 0xFB, 0xF0, 0x64}, false},                                    // bitrate index 15
        {{0xFF, 0xFB, 0x9C, 0x64}, false},                                    // sample rate 11
        {{0xFF, 0xFB, 0x90, 0x66}, false},                                    // emphasis 10
        {{'R', 'I', 'F'}, false},                                             // short file
        {{'t', 'e', 'x', 't'}, false},
    };
    // Each case passes its own length, so the three-byte RIFF case shows that fewer than four
    // bytes are never taken for sound.
    for (const auto& c : cases) EXPECT_EQ(vx::sound::LooksLikeSound(c.bytes.data(), c.bytes.size()), c.sound);
}

}  // namespace
