// The Clipboard class: the system clipboard for compiled code. Text uses the
// plain 8-bit text format; data under a type name uses the format
// registered under that name; the bitmap format is tested for pictures.
//
// Every operation opens the system clipboard with the runtime's hidden
// owner window and closes it before returning, so other applications never
// wait on it. The first write through an object empties the clipboard;
// further writes add formats until Close, after which the next write
// empties it again. Reads copy at most the size of the data block, up to
// its first zero byte. A read that finds nothing, or a clipboard that
// cannot be opened, gives nil or false; a write that fails frees its block.
//
// Pictures cross the clipboard as packed device-independent bitmaps. The
// picture class lives in the user-interface subsystem above this one, so it
// lends the two conversions through SetClipboardPictureCodec; until it has,
// reading a picture gives nil and writing one does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/core/objects/objects.h"

namespace vx {

struct ClipboardObject {
    ObjectHeader header;
    uint8_t open;     // a write session is running (until Close)
    uint8_t emptied;  // this session has emptied the clipboard
};

// The built-in class "Clipboard" (defined on first use).
ClassObject* ClipboardClass();

struct ClipboardPictureCodec {
    // A new picture from a packed bitmap's bytes, or null for bytes that are
    // no readable bitmap.
    ObjectHandle (*fromDib)(const uint8_t* bytes, size_t size);
    // The picture as a packed bitmap; false when it has no pixels.
    bool (*toDib)(ObjectHandle picture, std::vector<uint8_t>* dib);
};
void SetClipboardPictureCodec(const ClipboardPictureCodec& codec);

}  // namespace vx

extern "C" {
StringHandle clipboardTextGetter(ObjectHandle clipboard, int32_t parameter);
void clipboardSetText(ObjectHandle clipboard, int32_t parameter, StringHandle text);
uint8_t clipboardTextAvailable(ObjectHandle clipboard, int32_t parameter);
StringHandle clipboardMacData(ObjectHandle clipboard, StringHandle typeName);
void clipboardAddMacData(ObjectHandle clipboard, StringHandle data, StringHandle typeName);
uint8_t clipboardMacDataAvailable(ObjectHandle clipboard, StringHandle typeName);
uint8_t clipboardPictureAvailable(ObjectHandle clipboard, int32_t parameter);
ObjectHandle clipboardPictureGetter(ObjectHandle clipboard, int32_t parameter);
void clipboardPictureSetter(ObjectHandle clipboard, int32_t parameter, ObjectHandle picture);
void clipboardClose(ObjectHandle clipboard);
}
