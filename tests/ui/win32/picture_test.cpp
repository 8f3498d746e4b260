// Pictures under Wine: made from a size or from bitmap bytes, drawn into a
// plain bitmap scaled and clipped, drawn into through their own Graphics,
// drawn into each other's ports, put on and read from the clipboard;
// damaged bytes and impossible sizes give nil.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/objects/objects.h"
#include "runtime/core/win32/imagelink.h"
#include "runtime/services/win32/clipboard.h"
#include "runtime/ui/win32/picture.h"
#include "runtime/ui/win32/uientries.h"
#include "tests/support/win32/clipboardtesting.h"

namespace vx::ui {
void DefineUiClasses();
}

namespace {

using vx::ui::DrawPicture;

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0;

// A width x height bitmap of the test's own, grey at first, to draw into.
class Canvas {
public:
    Canvas(int width, int height) : width_(width) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<uint32_t*>(bits);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
        for (int i = 0; i < width * height; ++i) bits_[i] = 0x808080;
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    uint32_t At(int x, int y) const {
        GdiFlush();
        return bits_[y * width_ + x] & 0xFFFFFF;
    }

private:
    int width_;
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ old_;
    uint32_t* bits_;
};

// A 2 x 2 24-bit BMP: top row red, green; bottom row blue, black.
std::vector<uint8_t> TwoByTwo() {
    std::vector<uint8_t> b = {'B', 'M', 70, 0, 0, 0, 0, 0,  0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1,
                              0,   24,  0,  0, 0, 0, 0, 16, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Rows bottom-up, blue-green-red bytes, rows padded to 8 bytes.
    const uint8_t rows[16] = {0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
    b.insert(b.end(), rows, rows + 16);
    return b;
}

int32_t Get(ObjectHandle o, const char* name) {
    const PropertyRecord* p = vx::FindProperty(o->cls, name, int32_t(std::strlen(name)));
    return reinterpret_cast<int32_t (*)(ObjectHandle, int32_t)>(p->getter)(o, p->parameter);
}

class PictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        vx::ui::DefineUiClasses();
        vx::SetClipboardPictureCodec({vx::ui::NewPictureFromDib, vx::ui::PictureToDib});
    }
};

TEST_F(PictureTest, FromBitmapBytesDrawnScaledAndClipped) {
    const std::vector<uint8_t> bytes = TwoByTwo();
    ObjectHandle picture = vx::ui::NewPictureFromDib(bytes.data(), bytes.size());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Get(picture, "Width"), 2);
    EXPECT_EQ(Get(picture, "Height"), 2);
    EXPECT_EQ(Get(picture, "Depth"), 24);

    Canvas canvas(6, 6);
    // Twice the size at (1, 1): each pixel becomes 2 x 2.
    DrawPicture(canvas.dc(), picture, RECT{1, 1, 5, 5}, 0, 0, 2, 2);
    const struct {
        int x, y;
        uint32_t want;
    } scaled[] = {{0, 0, 0x808080}, {1, 1, kRed},  {2, 2, kRed},   {3, 1, kGreen},  {4, 2, kGreen},
                  {1, 3, kBlue},    {2, 4, kBlue}, {4, 4, kBlack}, {5, 5, 0x808080}};
    for (const auto& c : scaled) EXPECT_EQ(canvas.At(c.x, c.y), c.want) << c.x << "," << c.y;

    // A source reaching past the picture draws only its part inside, where
    // that part maps to: source (1, 1, 2, 2) at (0, 0, 2, 2) puts black at (0, 0).
    Canvas clipped(3, 3);
    DrawPicture(clipped.dc(), picture, RECT{0, 0, 2, 2}, 1, 1, 2, 2);
    EXPECT_EQ(clipped.At(0, 0), kBlack);
    EXPECT_EQ(clipped.At(1, 0), 0x808080u);
    EXPECT_EQ(clipped.At(0, 1), 0x808080u);
    RuntimeUnlockObject(picture);
}

TEST_F(PictureTest, ItsGraphicsDrawIntoIt) {
    ObjectHandle picture = newPicture(4, 3, 8);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Get(picture, "Depth"), 8);
    ObjectHandle g = pictureGraphicsGetter(picture, 0);
    ASSERT_NE(g, nullptr);
    graphicsForeColorSetter(g, 0, int32_t(kBlue));
    RuntimeGraphicsFillRect(g, 1, 1, 2, 1);
    Canvas canvas(4, 3);
    DrawPicture(canvas.dc(), picture, RECT{0, 0, 4, 3}, 0, 0, 4, 3);
    EXPECT_EQ(canvas.At(0, 0), kWhite);  // a new picture is white
    EXPECT_EQ(canvas.At(1, 1), kBlue);
    EXPECT_EQ(canvas.At(2, 1), kBlue);
    EXPECT_EQ(canvas.At(3, 1), kWhite);
    // A picture's port has no pages: a new page keeps what was drawn.
    RuntimeGraphicsNextPage(g);
    DrawPicture(canvas.dc(), picture, RECT{0, 0, 4, 3}, 0, 0, 4, 3);
    EXPECT_EQ(canvas.At(1, 1), kBlue);
    RuntimeGraphicsClearRect(g, 0, 0, 4, 3);
    DrawPicture(canvas.dc(), picture, RECT{0, 0, 4, 3}, 0, 0, 4, 3);
    EXPECT_EQ(canvas.At(1, 1), kWhite);

    // One picture into another's port, through the drawing entry.
    const std::vector<uint8_t> bytes = TwoByTwo();
    ObjectHandle source = vx::ui::NewPictureFromDib(bytes.data(), bytes.size());
    RuntimeGraphicsDrawPicture(g, source, 2, 1, 2, 2, 0, 0, 2, 2);
    RuntimeGraphicsDrawPicture(g, nullptr, 0, 0, 2, 2, 0, 0, 2, 2);
    DrawPicture(canvas.dc(), picture, RECT{0, 0, 4, 3}, 0, 0, 4, 3);
    EXPECT_EQ(canvas.At(2, 1), kRed);
    EXPECT_EQ(canvas.At(3, 2), kBlack);
    EXPECT_EQ(canvas.At(0, 0), kWhite);
    RuntimeUnlockObject(source);

    // A Graphics kept after its picture is gone draws nothing.
    RuntimeUnlockObject(picture);
    RuntimeGraphicsFillRect(g, 0, 0, 4, 3);
    RuntimeUnlockObject(g);
}

// A picture resource record inside the data block: kind, byte count, bytes.
TEST_F(PictureTest, ResourceRecordsWithinTheDataBlock) {
    const std::vector<uint8_t> bitmap = TwoByTwo();
    std::vector<uint8_t> block(8, 0);
    block[0] = 1;
    block[4] = uint8_t(bitmap.size());
    block.insert(block.end(), bitmap.begin(), bitmap.end());
    const vx::RelocatedData data{block.data(), uint32_t(block.size()), 0};
    ObjectHandle picture = vx::ui::ReadPictureResource(data, 0, 3);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Get(picture, "Width"), 2);
    RuntimeUnlockObject(picture);
    // A count reaching past the block, by one byte and by far.
    for (uint32_t length : {uint32_t(bitmap.size() + 1), 0xFFFFFFF0u}) {
        std::memcpy(&block[4], &length, sizeof length);
        EXPECT_EQ(vx::ui::ReadPictureResource(data, 0, 3), nullptr) << length;
    }
}

TEST_F(PictureTest, DamagedBytesAndImpossibleSizesGiveNil) {
    std::vector<uint8_t> bytes = TwoByTwo();
    EXPECT_EQ(vx::ui::NewPictureFromDib(bytes.data(), bytes.size() - 1), nullptr);
    bytes[28] = 3;  // three bits a pixel
    EXPECT_EQ(vx::ui::NewPictureFromDib(bytes.data(), bytes.size()), nullptr);
    EXPECT_EQ(vx::ui::NewPictureFromDib(nullptr, 0), nullptr);
    const struct { int32_t width, height; } sizes[] = {{0, 1}, {1, 0}, {-5, 5}, {40000, 1}, {20000, 20000}};
    for (const auto& s : sizes) EXPECT_EQ(newPicture(s.width, s.height, 32), nullptr) << s.width << "x" << s.height;
}

// Another application's bitmap, put under the bitmap format.
void PutDib(const std::vector<uint8_t>& bytes) { PutOnClipboard(CF_DIB, std::string(bytes.begin(), bytes.end())); }

TEST_F(PictureTest, ThroughTheClipboard) {
    ObjectHandle clipboard = CreateInstance(vx::ClipboardClass());
    ASSERT_NE(clipboard, nullptr);
    ObjectHandle picture = newPicture(3, 2, 32);
    ObjectHandle g = pictureGraphicsGetter(picture, 0);
    graphicsForeColorSetter(g, 0, int32_t(kRed));
    RuntimeGraphicsFillRect(g, 2, 1, 1, 1);
    RuntimeUnlockObject(g);

    // Text and a picture through one object both stay on the clipboard.
    StringHandle text = vx::NewString("caption", 7);
    clipboardSetText(clipboard, 0, text);
    RuntimeUnlockString(text);
    clipboardPictureSetter(clipboard, 0, picture);
    clipboardClose(clipboard);
    EXPECT_TRUE(clipboardTextAvailable(clipboard, 0));
    EXPECT_TRUE(clipboardPictureAvailable(clipboard, 0));

    // Another process sees both, the bitmap as a packed 32-bit one.
    std::string reader = VX_CLIPBOARD_READER;
    for (char& c : reader)
        if (c == '/') c = '\\';
    EXPECT_EQ(RunClipboardReader("Z:" + reader, "none"),
              "opened 1\ntext caption\nnamed \nbitmap 3 x 2, 32 bits\n");

    ObjectHandle back = clipboardPictureGetter(clipboard, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Get(back, "Width"), 3);
    EXPECT_EQ(Get(back, "Height"), 2);
    Canvas canvas(3, 2);
    DrawPicture(canvas.dc(), back, RECT{0, 0, 3, 2}, 0, 0, 3, 2);
    const struct {
        int x, y;
        uint32_t want;
    } pixels[] = {{0, 0, kWhite}, {2, 0, kWhite}, {1, 1, kWhite}, {2, 1, kRed}};
    for (const auto& c : pixels) EXPECT_EQ(canvas.At(c.x, c.y), c.want) << c.x << "," << c.y;
    RuntimeUnlockObject(back);

    // Another application's bitmap (packed, without the file header) reads
    // as a picture; a damaged one, or none, gives nil.
    const std::vector<uint8_t> file = TwoByTwo();
    PutDib(std::vector<uint8_t>(file.begin() + 14, file.end()));
    back = clipboardPictureGetter(clipboard, 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Get(back, "Depth"), 24);
    RuntimeUnlockObject(back);
    PutDib(std::vector<uint8_t>(file.begin() + 14, file.begin() + 40));
    EXPECT_EQ(clipboardPictureGetter(clipboard, 0), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(clipboardPictureAvailable(clipboard, 0));
    EXPECT_EQ(clipboardPictureGetter(clipboard, 0), nullptr);

    // A nil picture leaves the clipboard as it was.
    clipboardPictureSetter(clipboard, 0, nullptr);
    EXPECT_FALSE(clipboardPictureAvailable(clipboard, 0));
    RuntimeUnlockObject(picture);
    RuntimeUnlockObject(clipboard);
}

}  // namespace
