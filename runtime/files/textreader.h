// Line reading over a file handle with a 1024-byte buffer. CR, LF and CR LF
// each end one line, also when the CR is the last byte of one buffer fill
// and the LF the first byte of the next; LF CR ends two lines. Lines may be
// of any length. The state is plain data so that it can live inside a
// TextInputStream instance.
#pragma once

#include <cstdint>

#include "runtime/core/text/string.h"
#include "runtime/files/filehandle.h"

namespace vx {

constexpr int32_t kTextBufferSize = 1024;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;

struct TextReaderState {
    FileHandle* file;  // null once closed
    uint8_t buffer[kTextBufferSize];
    int32_t position;  // next unread byte
    int32_t count;     // bytes in the buffer
    // A reference to the last line handed out: once its receiver has let it
    // go, the next line reuses it instead of allocating a new string.
    StringHandle lastLine;
};

// The next line without its terminator (null, the empty string, at the end
// of the file or when closed).
StringHandle TextReadLine(TextReaderState& state);
// The rest of the file.
StringHandle TextReadAll(TextReaderState& state);
// Drops the reader's reference to its last line (on close and destruction).
void TextReleaseLastLine(TextReaderState& state);
// Refills the used-up buffer; true when no more bytes came (the end).
bool TextRefillFindsEnd(TextReaderState& state);
// Open, buffer used up and no more bytes to read (an empty buffer is
// refilled). Asked after every line: the common answer takes no call.
inline bool TextAtEnd(TextReaderState& state) {
    return state.file && state.position >= state.count && TextRefillFindsEnd(state);
}

}  // namespace vx
