// Pictures as plug-ins reach them: a picture's port, pictures made from a
// packed device-independent bitmap, from a bitmap handle or from a plug-in's
// own pixels, a picture's pixels lent through a description, and drawing a
// picture into any device context, opaque or with white left out. Nil, an
// object of another class or a description that cannot be read gives nil, 0
// or nothing. Pictures handed out are references for the caller.
#pragma once

#include <cstdint>

#include "runtime/core/objects/objects.h"
#include "runtime/ui/picturedescription.h"

extern "C" {
ObjectHandle pluginPictureGraphicsGetter(ObjectHandle picture);
// `dib`: a packed bitmap (information header, colour table, rows) of `size` bytes.
ObjectHandle VEXABuildPictureFromDIB(const void* dib, int32_t size);
// A copy of the bitmap (HBITMAP) the plug-in owns, which no device context holds.
ObjectHandle VEXABuildPictureFromGWorld(void* bitmap);
ObjectHandle VEXABuildPictureFromPictureDescription(const struct PictureDescription* description);
// Fills the description and keeps the picture alive until the unlock; false
// (and an empty description) for anything but a picture.
uint8_t lockPictureDescription(ObjectHandle picture, struct PictureDescription* description);
// Lets the picture go and empties the description; an empty one is left alone.
void unlockPictureDescription(struct PictureDescription* description);
// Scales the whole picture into the rectangle of `dc` (an HDC); with
// `transparent` set, white pixels leave the destination as it was.
void drawPicturePrimitive(void* dc, ObjectHandle picture, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          int32_t transparent);
// Finishes drawing queued for the picture's port, so that its pixels are current.
void VEXAPictureClearCache(ObjectHandle picture);
}
