// The Clipboard class under Wine: text and named data put and read back,
// several formats through one object, cut and bounded reads, the bitmap
// format's availability, and a second process reading what was put (which
// also shows that no operation leaves the clipboard open).
#include "runtime/services/win32/clipboard.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/win32/clipboardtesting.h"

namespace {

using namespace vx;

// The format name that named data is put and read under; the same text is registered directly and
// handed to the reader process, so all three see one format.
constexpr char kTypeName[] = "VXTS sample";

// The length is passed explicitly, so embedded zero bytes such as those in "ab\0cd" reach the
// runtime.
StringHandle Str(const std::string& s) { return NewString(s.data(), int32_t(s.size())); }

// The text of an owned string, or "<nil>" for none.
std::string Take(StringHandle s) {
    // "<nil>" rather than an empty string, so a missing result can be told apart from empty text.
    if (!s) return "<nil>";
    std::string t(StringBytes(s), size_t(StringLength(s)));
    RuntimeUnlockString(s);
    return t;
}

// Opens and closes the clipboard itself, returning 0 when it cannot be opened or holds nothing in
// that format.
size_t BlockSize(UINT format) {
    if (!OpenClipboard(nullptr)) return 0;
    HANDLE data = GetClipboardData(format);
    const size_t size = data ? GlobalSize(data) : 0;
    CloseClipboard();
    return size;
}

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts from an empty clipboard; the assertion ends the test if another process
        // holds the clipboard open.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
        // Both handles are released in TearDown.
        clipboard_ = CreateInstance(ClipboardClass());
        typeName_ = Str(kTypeName);
    }
    void TearDown() override {
        RuntimeUnlockObject(clipboard_);
        RuntimeUnlockString(typeName_);
    }
    std::string Text() { return Take(clipboardTextGetter(clipboard_, 0)); }
    std::string Named() { return Take(clipboardMacData(clipboard_, typeName_)); }
    void SetText(const std::string& s) {
        StringHandle t = Str(s);
        // The argument string is released right after the call.
        clipboardSetText(clipboard_, 0, t);
        RuntimeUnlockString(t);
    }
    void AddNamed(const std::string& s) {
        StringHandle t = Str(s);
        clipboardAddMacData(clipboard_, t, typeName_);
        RuntimeUnlockString(t);
    }

    ObjectHandle clipboard_ = nullptr;
    StringHandle typeName_ = nullptr;
};

TEST_F(ClipboardTest, NothingThereReadsAsNil) {
    EXPECT_EQ(Text(), "<nil>");
    EXPECT_EQ(Named(), "<nil>");
    EXPECT_FALSE(clipboardTextAvailable(clipboard_, 0));
    EXPECT_FALSE(clipboardMacDataAvailable(clipboard_, typeName_));
    EXPECT_FALSE(clipboardPictureAvailable(clipboard_, 0));
    // A nil type name reads as nil rather than failing.
    EXPECT_EQ(Take(clipboardMacData(clipboard_, nullptr)), "<nil>");
}

TEST_F(ClipboardTest, TextAndNamedDataThroughOneObjectStayTogether) {
    SetText("hello, clipboard");
    AddNamed("payload bytes");
    // No window holding the clipboard means neither write left it open.
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    EXPECT_EQ(Text(), "hello, clipboard");
    EXPECT_EQ(Named(), "payload bytes");
    EXPECT_TRUE(clipboardTextAvailable(clipboard_, 0));
    EXPECT_TRUE(clipboardMacDataAvailable(clipboard_, typeName_));
    // After Close, the next write starts afresh.
    clipboardClose(clipboard_);
    SetText("second");
    EXPECT_EQ(Text(), "second");
    EXPECT_EQ(Named(), "<nil>");
}

TEST_F(ClipboardTest, ReadsStopAtZeroByteAndAtTheBlockEnd) {
    // Five bytes with a zero at index 2, so the read ends after "ab".
    AddNamed(std::string("ab\0cd", 5));
    EXPECT_EQ(Named(), "ab");
    // Data from another application without a terminating zero: the read
    // takes the block and nothing after it.
    PutOnClipboard(RegisterClipboardFormatA(kTypeName), "abcde");
    const std::string got = Named();
    // Only the first five bytes are compared, because GlobalSize may report more than was
    // allocated; the next check bounds the whole read by that size.
    EXPECT_EQ(got.substr(0, 5), "abcde");
    EXPECT_LE(got.size(), BlockSize(RegisterClipboardFormatA(kTypeName)));
}

TEST_F(ClipboardTest, PictureAvailableFollowsTheBitmapFormat) {
    // A 1x1, 32-bit DIB: the header followed by 4 pixel bytes.
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::string dib(reinterpret_cast<const char*>(&header), sizeof header);
    dib += std::string(4, '\xFF');
    PutOnClipboard(CF_DIB, dib);
    EXPECT_TRUE(clipboardPictureAvailable(clipboard_, 0));
    // Setting text replaces the clipboard's contents, so the bitmap format is gone.
    SetText("text only");
    EXPECT_FALSE(clipboardPictureAvailable(clipboard_, 0));
}

std::string ReaderPath() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p(path, n);
    // The reader is expected in the same folder as this test program.
    return p.substr(0, p.find_last_of("\\/") + 1) + "clipboard_reader.exe";
}

TEST_F(ClipboardTest, SecondProcessReadsWhatWasPut) {
    SetText("from the first process");
    AddNamed("named from the first process");
    // "opened 1" shows the second process could open the clipboard; "bitmap none" because no
    // picture was put.
    EXPECT_EQ(RunClipboardReader(ReaderPath(), kTypeName),
              "opened 1\n"
              "text from the first process\n"
              "named named from the first process\n"
              "bitmap none\n");
}

}  // namespace
