/*
 * These are the picture entries for plug-ins. They build pictures from DIB bytes, from a GDI
 * bitmap handle or from a caller's pixel description, expose a picture's pixels through a locked
 * description, and draw a picture into a plug-in's device context. Each pixel access goes through
 * GetPicturePixels, which checks that the handle is a picture and flushes queued GDI drawing.
 * Pixels copied in from outside have their top byte cleared, so only 0x00RRGGBB colours remain.
 * lockPictureDescription takes a reference that unlockPictureDescription must give back.
 */
#include "runtime/ui/win32/pluginpictures.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "runtime/ui/win32/picture.h"

namespace {

using vx::ui::GetPicturePixels;
using vx::ui::PicturePixels;

constexpr uint32_t kColourBits = 0x00FFFFFFu;
// The colour that transparent drawing leaves out.
constexpr COLORREF kTransparentColour = RGB(255, 255, 255);

// Also finishes queued drawing, as GetPicturePixels does for each picture it accepts.
bool IsPicture(ObjectHandle picture) {
    PicturePixels pixels;
    return GetPicturePixels(picture, &pixels);
}

// The alpha byte of bitmaps from elsewhere is not part of a picture's colours.
void KeepColours(uint32_t* bits, size_t count) {
    for (size_t i = 0; i < count; ++i) bits[i] &= kColourBits;
}

}  // namespace

extern "C" ObjectHandle pluginPictureGraphicsGetter(ObjectHandle picture) {
    return IsPicture(picture) ? pictureGraphicsGetter(picture, 0) : nullptr;
}

extern "C" ObjectHandle VEXABuildPictureFromDIB(const void* dib, int32_t size) {
    if (!dib || size <= 0) return nullptr;
    return vx::ui::NewPictureFromDib(static_cast<const uint8_t*>(dib), size_t(size));
}

extern "C" ObjectHandle VEXABuildPictureFromGWorld(void* bitmap) {
    BITMAP facts = {};
    // GetObjectA returns the number of bytes it filled, so anything other than a full BITMAP means
    // the handle is not a bitmap.
    if (!bitmap || GetObjectA(static_cast<HBITMAP>(bitmap), sizeof facts, &facts) != sizeof facts) return nullptr;
    const int32_t width = facts.bmWidth, height = std::abs(facts.bmHeight);
    // newPicture applies the same size limits and fills the picture white; the bitmap's rows then
    // replace every pixel.
    ObjectHandle picture = newPicture(width, height, facts.bmBitsPixel);
    PicturePixels pixels;
    if (!GetPicturePixels(picture, &pixels)) {
        RuntimeUnlockObject(picture);
        return nullptr;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, as the picture keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    // GetDIBits converts the bitmap, whatever its own depth, into 32-bit top-down rows, straight
    // into the picture.
    const int rows = GetDIBits(screen, static_cast<HBITMAP>(bitmap), 0, UINT(height), pixels.bits, &info,
                               DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partial copy is treated as failure, and the new picture is released.
    if (rows != height) {
        RuntimeUnlockObject(picture);
        return nullptr;
    }
    KeepColours(pixels.bits, size_t(width) * size_t(height));
    return picture;
}

extern "C" ObjectHandle VEXABuildPictureFromPictureDescription(const PictureDescription* d) {
    // Each source row must hold at least width 32-bit pixels; width 10 needs rowBytes of 40 or
    // more.
    if (!d || !d->pixels || d->width <= 0 || d->height <= 0 || int64_t(d->rowBytes) < int64_t(d->width) * 4)
        return nullptr;
    ObjectHandle picture = newPicture(d->width, d->height, d->depth);
    PicturePixels pixels;
    if (!GetPicturePixels(picture, &pixels)) {
        RuntimeUnlockObject(picture);
        return nullptr;
    }
    const size_t rowBytes = size_t(d->width) * sizeof(uint32_t);
    const uint8_t* from = reinterpret_cast<const uint8_t*>(d->pixels);
    for (int32_t y = 0; y < d->height; ++y)
        std::memcpy(pixels.bits + size_t(y) * size_t(d->width), from + size_t(y) * size_t(d->rowBytes), rowBytes);
    KeepColours(pixels.bits, size_t(d->width) * size_t(d->height));
    return picture;
}

extern "C" uint8_t lockPictureDescription(ObjectHandle picture, PictureDescription* d) {
    if (!d) return 0;
    *d = {};
    PicturePixels pixels;
    if (!GetPicturePixels(picture, &pixels)) return 0;
    d->width = pixels.width;
    d->height = pixels.height;
    d->depth = pixels.depth;
    // Rows are packed, so rowBytes is always width * 4.
    d->rowBytes = pixels.width * int32_t(sizeof(uint32_t));
    d->pixels = pixels.bits;
    d->bitmap = pixels.bitmap;
    // The reference keeps the pixels alive until unlockPictureDescription.
    d->picture = RuntimeLockObject(picture);
    return 1;
}

extern "C" void unlockPictureDescription(PictureDescription* d) {
    if (!d) return;
    ObjectHandle picture = d->picture;
    *d = {};
    RuntimeUnlockObject(picture);
}

extern "C" void drawPicturePrimitive(void* dc, ObjectHandle picture, int32_t left, int32_t top, int32_t right,
                                     int32_t bottom, int32_t transparent) {
    PicturePixels pixels;
    if (!dc || right <= left || bottom <= top || !GetPicturePixels(picture, &pixels)) return;
    HDC target = static_cast<HDC>(dc);
    if (!transparent) {
        // The opaque path scales the whole picture into the rectangle.
        vx::ui::DrawPicture(target, picture, RECT{left, top, right, bottom}, 0, 0, pixels.width, pixels.height);
        return;
    }
    // The transparent path stretches the whole picture as well, leaving out its white pixels.
    GdiTransparentBlt(target, left, top, right - left, bottom - top, pixels.dc, 0, 0, pixels.width, pixels.height,
                      kTransparentColour);
}

extern "C" void VEXAPictureClearCache(ObjectHandle picture) {
    PicturePixels pixels;
    // The only effect is the flush GetPicturePixels performs: drawing queued for the picture's
    // port is finished.
    GetPicturePixels(picture, &pixels);
}
