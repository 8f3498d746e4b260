/*
 * Keeps the single codec the platform registers and routes all picture decoding and encoding
 * through it. A missing hook, empty input or empty output counts as no picture.
 */
#include "runtime/database/classes/picturecodec.h"

namespace vx {
namespace {

DatabasePictureCodec g_codec = {nullptr, nullptr};

}  // namespace

void SetDatabasePictureCodec(const DatabasePictureCodec& codec) { g_codec = codec; }

ObjectHandle DecodePicture(PictureForm form, const std::string& bytes) {
    if (!g_codec.decode || bytes.empty()) return nullptr;
    return g_codec.decode(form, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool EncodePicture(PictureForm form, ObjectHandle picture, std::string* bytes) {
    bytes->clear();
    // The output is cleared first, so on failure the caller never sees partial bytes.
    return picture && g_codec.encode && g_codec.encode(form, picture, bytes) && !bytes->empty();
}

}  // namespace vx
