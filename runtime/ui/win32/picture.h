// The Picture class: a 32-bit device-independent bitmap with Width, Height,
// Depth (as made or as stored in the bytes it was read from) and a Graphics
// port that draws into it. Pictures are made from a size and depth, or from
// the bytes of a device-independent bitmap; they are drawn into ports scaled
// and clipped, and as window and canvas backdrops.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/core/image/resourcetable.h"
#include "runtime/core/objects/objects.h"

namespace vx::ui {

struct UiClasses;
void DefinePictureClass(UiClasses* classes);

// Null for bytes that are no readable bitmap, and for sizes outside the
// reader's limits.
ObjectHandle NewPictureFromDib(const uint8_t* bytes, size_t size);

// The picture as a packed 32-bit bitmap (information header, then rows
// bottom-up); false for nil or a picture without pixels.
bool PictureToDib(ObjectHandle picture, std::vector<uint8_t>* dib);

// The project item of a picture resource record (kind, byte count, the
// bitmap's bytes), or null when the bytes are no readable bitmap.
ObjectHandle ReadPictureResource(const RelocatedData& data, uint32_t recordOffset, int32_t resourceIndex);

// Copies the source rectangle of the picture (clipped to the picture) to the
// destination rectangle of `dc`, scaled; nothing for a nil or empty picture.
void DrawPicture(HDC dc, ObjectHandle picture, const RECT& destination, int32_t sourceX, int32_t sourceY,
                 int32_t sourceWidth, int32_t sourceHeight);
// Draws the picture at the top-left corner, cut to at most width x height.
void DrawBackdrop(HDC dc, ObjectHandle picture, int32_t width, int32_t height);

// A picture's pixels as they are now (drawing still queued for its port is
// done first): false for nil, an object of another class or no pixels.
struct PicturePixels {
    uint32_t* bits;  // top row first, 0x00RRGGBB, width words a row
    int32_t width, height, depth;
    HBITMAP bitmap;
    HDC dc;  // holds the bitmap
};
bool GetPicturePixels(ObjectHandle picture, PicturePixels* pixels);

// A port onto a memory device context (a picture's): it draws until
// DetachGraphics.
ObjectHandle NewGraphicsForMemoryDC(HDC dc);
void DetachGraphics(ObjectHandle g);

}  // namespace vx::ui

extern "C" {
ObjectHandle newPicture(int32_t width, int32_t height, int32_t depth);
ObjectHandle pictureGraphicsGetter(ObjectHandle picture, int32_t parameter);
void RuntimeGraphicsDrawPicture(ObjectHandle g, ObjectHandle picture, int32_t x, int32_t y, int32_t width,
                                int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                                int32_t sourceHeight);
}
