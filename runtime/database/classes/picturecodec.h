// How picture columns turn pictures into stored bytes and back. A picture
// column holds an encoded picture in a binary or text column: the bitmap
// form (MacPictValue, MacPictColumn) is a BMP file of 32-bit pixels, and
// reading it also takes a packed bitmap that starts at its information
// header; the JPEG form (JPEGValue, JPEGColumn) is a baseline JPEG file.
//
// The Picture class lives in the user-interface subsystem and the codecs
// are the system's, so the platform lends both through
// SetDatabasePictureCodec; until it has, every picture reads as nil and no
// picture can be written. Bytes that do not decode read as nil.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/objects/objects.h"

namespace vx {

enum class PictureForm { Bitmap, Jpeg };

struct DatabasePictureCodec {
    // A new picture (a reference the caller owns), or null for bytes that are
    // no picture of that form.
    ObjectHandle (*decode)(PictureForm form, const uint8_t* bytes, size_t size);
    // The picture's bytes in that form; false for an object that is no
    // picture with pixels, or when the system cannot encode it.
    bool (*encode)(PictureForm form, ObjectHandle picture, std::string* bytes);
};
void SetDatabasePictureCodec(const DatabasePictureCodec& codec);

ObjectHandle DecodePicture(PictureForm form, const std::string& bytes);
bool EncodePicture(PictureForm form, ObjectHandle picture, std::string* bytes);

}  // namespace vx
