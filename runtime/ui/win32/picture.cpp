/*
 * Each picture owns a top-down 32-bit DIB section selected into its own memory device context, so
 * the runtime reads and writes pixels through bits while GDI draws through the same context.
 * Pictures come from newPicture, which makes them white at a given size, from DIB bytes decoded by
 * ReadDib, or from resource records. The Graphics port is made the first time it is asked for and
 * is detached when the picture is destroyed. Code that reads bits calls GdiFlush first, so drawing
 * still queued on the context has landed. DrawPicture cuts the source to the picture and scales it
 * with StretchBlt.
 */
#include "runtime/ui/win32/picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <iterator>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/win32/imagelink.h"
#include "runtime/ui/dibimage.h"
#include "runtime/ui/win32/uiinternal.h"
#include "runtime/ui/win32/uiobjects.h"

namespace vx::ui {
namespace {

// The bit count of every picture's pixels, and the depth a new picture reports when none is given.
constexpr int32_t kPictureBits = 32;
// Picture resource record: kind word, byte count, the bitmap's bytes.
constexpr uint32_t kPictureLengthOffset = 4;

// Instance layout; the header comes first, so an ObjectHandle is cast straight to this struct.
// depth is only the depth reported to callers, and the pixels are always 32-bit.
struct PictureObject {
    ObjectHeader header;
    HDC dc;  // holds the bitmap while the picture lives
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
    uint32_t* bits;  // top row first, 0x00RRGGBB
    int32_t width, height, depth;
    // Made on the first Graphics read; the picture holds one reference to it until it is
    // destroyed.
    ObjectHandle graphics;
    int32_t resourceIndex;  // 0 unless made from a picture resource
};

// Stays null until DefinePictureClass runs, and NewEmptyPicture answers null until then.
ClassObject* g_pictureClass = nullptr;

PictureObject* AsPicture(ObjectHandle o) { return reinterpret_cast<PictureObject*>(o); }

// A negative biHeight makes the section top-down, so row y starts at bits + y * width. On failure,
// whatever was made is left in the fields for DestroyPicture.
bool Allocate(PictureObject* p, int32_t width, int32_t height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = kPictureBits;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    p->bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    p->dc = p->bitmap ? CreateCompatibleDC(screen) : nullptr;
    ReleaseDC(nullptr, screen);
    if (!p->bitmap || !p->dc) return false;
    p->oldBitmap = SelectObject(p->dc, p->bitmap);
    p->bits = static_cast<uint32_t*>(bits);
    p->width = width;
    p->height = height;
    return true;
}

// The port is detached first so it stops drawing before its context goes. The original bitmap is
// selected back before DeleteDC, because a bitmap still selected into a context cannot be deleted.
void DestroyPicture(ObjectHandle o, ClassObject*) {
    PictureObject* p = AsPicture(o);
    if (p->graphics) {
        DetachGraphics(p->graphics);
        RuntimeUnlockObject(p->graphics);
        p->graphics = nullptr;
    }
    if (p->dc) {
        SelectObject(p->dc, p->oldBitmap);
        DeleteDC(p->dc);
    }
    if (p->bitmap) DeleteObject(p->bitmap);
    p->dc = nullptr;
    p->bitmap = nullptr;
    p->bits = nullptr;
}

// Each getter answers 0 for nil.
int32_t PictureWidthGetter(ObjectHandle o, int32_t) { return o ? AsPicture(o)->width : 0; }
int32_t PictureHeightGetter(ObjectHandle o, int32_t) { return o ? AsPicture(o)->height : 0; }
int32_t PictureDepthGetter(ObjectHandle o, int32_t) { return o ? AsPicture(o)->depth : 0; }

ObjectHandle NewEmptyPicture() { return g_pictureClass ? CreateInstance(g_pictureClass) : nullptr; }

}  // namespace

void DetachGraphics(ObjectHandle g) { EndPaintGraphics(g); }

ObjectHandle ReadPictureResource(const RelocatedData& data, uint32_t recordOffset, int32_t resourceIndex) {
    // A length reaching past the data block is a damaged image: no picture.
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!ResourceStream(data, recordOffset, kPictureLengthOffset, &bytes, &length)) return nullptr;
    ObjectHandle picture = NewPictureFromDib(bytes, length);
    // Only pictures read from resources get a nonzero index.
    if (picture) AsPicture(picture)->resourceIndex = resourceIndex;
    return picture;
}

void DefinePictureClass(UiClasses*) {
    const BuiltinPropertyDefinition properties[] = {
        ReadOnlyProperty("Width", PictureWidthGetter),
        ReadOnlyProperty("Height", PictureHeightGetter),
        ReadOnlyProperty("Depth", PictureDepthGetter),
        ReadOnlyProperty("Graphics", pictureGraphicsGetter, 0, "Graphics"),
    };
    g_pictureClass = ClassKit("Picture")
                         .InstanceSize(sizeof(PictureObject))
                         .Destructor(DestroyPicture)
                         .Properties(properties)
                         .Define();
}

ObjectHandle NewPictureFromDib(const uint8_t* bytes, size_t size) {
    DibImage image;
    std::string error;
    // Null bytes are refused before the decoder sees them.
    if (!bytes || !ReadDib(bytes, size, &image, &error)) return nullptr;
    ObjectHandle o = NewEmptyPicture();
    if (!o) return nullptr;
    PictureObject* p = AsPicture(o);
    if (!Allocate(p, image.width, image.height)) {
        RuntimeUnlockObject(o);
        return nullptr;
    }
    // The decoded pixels are copied into the section, and the bytes' own depth is kept for Depth.
    std::copy(image.pixels.begin(), image.pixels.end(), p->bits);
    p->depth = image.depth;
    return o;
}

bool GetPicturePixels(ObjectHandle picture, PicturePixels* pixels) {
    if (!picture || !IsA(picture, g_pictureClass)) return false;
    const PictureObject* p = AsPicture(picture);
    if (!p->bits || p->width <= 0 || p->height <= 0) return false;
    // Queued GDI drawing is finished before the caller touches the pixels.
    GdiFlush();
    *pixels = {p->bits, p->width, p->height, p->depth, p->bitmap, p->dc};
    return true;
}

bool PictureToDib(ObjectHandle picture, std::vector<uint8_t>* dib) {
    if (!picture || !IsA(picture, g_pictureClass)) return false;
    const PictureObject* p = AsPicture(picture);
    if (!p->bits || p->width <= 0 || p->height <= 0) return false;
    GdiFlush();  // drawing through the picture's port may still be queued
    // For a 3 x 2 picture a row is 12 bytes and the image is 24, so the result is a 40-byte header
    // plus 24 bytes, 64 in all.
    const size_t rowBytes = size_t(p->width) * sizeof(uint32_t);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = p->width;
    header.biHeight = p->height;
    header.biPlanes = 1;
    header.biBitCount = kPictureBits;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(rowBytes * size_t(p->height));
    dib->resize(sizeof header + header.biSizeImage);
    std::memcpy(dib->data(), &header, sizeof header);
    uint8_t* row = dib->data() + sizeof header;
    // A positive biHeight means bottom-up rows, so the picture's last row is copied first.
    for (int32_t y = p->height - 1; y >= 0; --y, row += rowBytes)
        std::memcpy(row, p->bits + size_t(y) * size_t(p->width), rowBytes);
    return true;
}

void DrawPicture(HDC dc, ObjectHandle picture, const RECT& destination, int32_t sourceX, int32_t sourceY,
                 int32_t sourceWidth, int32_t sourceHeight) {
    PictureObject* p = picture ? AsPicture(picture) : nullptr;
    if (!dc || !p || !p->dc || sourceWidth <= 0 || sourceHeight <= 0) return;
    GdiFlush();
    // The part of the source inside the picture, and the destination it maps to.
    const double scaleX = double(destination.right - destination.left) / sourceWidth;
    const double scaleY = double(destination.bottom - destination.top) / sourceHeight;
    const int32_t left = std::max(sourceX, 0), top = std::max(sourceY, 0);
    const int32_t right = std::min(sourceX + sourceWidth, p->width),
                  bottom = std::min(sourceY + sourceHeight, p->height);
    // A source that lies wholly outside the picture draws nothing.
    if (right <= left || bottom <= top) return;
    const int destLeft = destination.left + int(std::lround((left - sourceX) * scaleX));
    const int destTop = destination.top + int(std::lround((top - sourceY) * scaleY));
    const int destRight = destination.left + int(std::lround((right - sourceX) * scaleX));
    const int destBottom = destination.top + int(std::lround((bottom - sourceY) * scaleY));
    // COLORONCOLOR drops rows and columns when shrinking instead of blending them; the caller's
    // mode is put back afterwards.
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, destLeft, destTop, destRight - destLeft, destBottom - destTop, p->dc, left, top, right - left,
               bottom - top, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

void DrawBackdrop(HDC dc, ObjectHandle picture, int32_t width, int32_t height) {
    if (!picture) return;
    const PictureObject* p = AsPicture(picture);
    // The backdrop is drawn one to one, cut to the smaller of the area and the picture.
    const int32_t w = std::min(width, p->width), h = std::min(height, p->height);
    if (w <= 0 || h <= 0) return;
    DrawPicture(dc, picture, RECT{0, 0, w, h}, 0, 0, w, h);
}

}  // namespace vx::ui

using namespace vx::ui;

extern "C" ObjectHandle newPicture(int32_t width, int32_t height, int32_t depth) {
    // The product is formed in 64 bits, so a check like 50000 x 50000 cannot overflow int32 before
    // it is compared with kMaxDibPixels.
    if (width <= 0 || height <= 0 || width > kMaxDibSide || height > kMaxDibSide ||
        int64_t(width) * height > kMaxDibPixels)
        return nullptr;
    ObjectHandle o = NewEmptyPicture();
    if (!o) return nullptr;
    PictureObject* p = AsPicture(o);
    if (!Allocate(p, width, height)) {
        RuntimeUnlockObject(o);
        return nullptr;
    }
    // A new picture is white, as a new page is.
    std::fill(p->bits, p->bits + size_t(width) * size_t(height), 0xFFFFFFu);
    // A depth of zero or less reports 32.
    p->depth = depth > 0 ? depth : kPictureBits;
    return o;
}

extern "C" ObjectHandle pictureGraphicsGetter(ObjectHandle picture, int32_t) {
    if (!picture) return nullptr;
    PictureObject* p = AsPicture(picture);
    // The port is made only once, and only while the picture has a context.
    if (!p->graphics && p->dc) p->graphics = NewGraphicsForMemoryDC(p->dc);
    // The caller gets its own reference, and the picture keeps the one it stored.
    return RuntimeLockObject(p->graphics);
}
