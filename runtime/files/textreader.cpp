#include "runtime/files/textreader.h"

#include <string>

namespace vx {

namespace {

// Reads the next fill; returns the bytes delivered (0 at the end or on a
// read failure).
int32_t Refill(TextReaderState& state) {
    int32_t got = 0;
    if (!state.file->Read(state.buffer, kTextBufferSize, &got) || got < 0) got = 0;
    state.position = 0;
    state.count = got;
    return got;
}

StringHandle MakeLine(TextReaderState& state, const char* bytes, int32_t n) {
    if (n <= 0) return nullptr;
    if (StringHandle reused = RewriteUnsharedString(state.lastLine, bytes, n)) return reused;
    RuntimeUnlockString(state.lastLine);
    state.lastLine = NewString(bytes, n);
    return ShareString(state.lastLine);
}

StringHandle Finish(TextReaderState& state, std::string& pending, const uint8_t* tail, int32_t tailLength) {
    if (pending.empty()) return MakeLine(state, reinterpret_cast<const char*>(tail), tailLength);
    pending.append(reinterpret_cast<const char*>(tail), size_t(tailLength));
    return MakeLine(state, pending.data(), int32_t(pending.size()));
}

const uint8_t* FindTerminator(const uint8_t* p, const uint8_t* end) {
    while (p < end && *p != kCarriageReturn && *p != kLineFeed) ++p;
    return p;
}

// Ends the line whose last bytes run from `start` to `terminator` in the
// buffer, after what `pending` holds. A CR takes the LF that follows it,
// also from the next buffer fill; the line's bytes are taken before that
// refill overwrites them.
StringHandle EndLine(TextReaderState& state, std::string& pending, const uint8_t* start, const uint8_t* terminator) {
    const bool carriageReturn = *terminator == kCarriageReturn;
    state.position = int32_t(terminator - state.buffer) + 1;
    StringHandle line = Finish(state, pending, start, int32_t(terminator - start));
    if (carriageReturn) {
        if (state.position >= state.count) Refill(state);
        if (state.position < state.count && state.buffer[state.position] == kLineFeed) ++state.position;
    }
    return line;
}

// A line that runs past the end of the buffer: its bytes collect in
// `pending` across fills. The end of the file, or a file that stops
// delivering, ends the line; reading on instead of asking for the file's
// length saves a system query per buffer fill.
StringHandle ReadSpanningLine(TextReaderState& state) {
    std::string pending;
    for (;;) {
        pending.append(reinterpret_cast<const char*>(state.buffer + state.position),
                       size_t(state.count - state.position));
        if (Refill(state) == 0) return Finish(state, pending, state.buffer, 0);
        const uint8_t* const end = state.buffer + state.count;
        const uint8_t* const terminator = FindTerminator(state.buffer, end);
        if (terminator < end) return EndLine(state, pending, state.buffer, terminator);
    }
}

}  // namespace

StringHandle TextReadLine(TextReaderState& state) {
    if (!state.file) return nullptr;
    // Most lines end inside the buffer: they need no pending bytes.
    const uint8_t* const start = state.buffer + state.position;
    const uint8_t* const end = state.buffer + state.count;
    const uint8_t* const terminator = FindTerminator(start, end);
    if (terminator == end) return ReadSpanningLine(state);
    std::string none;
    return EndLine(state, none, start, terminator);
}

StringHandle TextReadAll(TextReaderState& state) {
    if (!state.file) return nullptr;
    std::string text;
    do {
        text.append(reinterpret_cast<const char*>(state.buffer + state.position), size_t(state.count - state.position));
    } while (Refill(state) > 0);
    return NewString(text.data(), int32_t(text.size()));
}

// An empty buffer is refilled to find out: the end is where the file
// delivers no more bytes.
void TextReleaseLastLine(TextReaderState& state) {
    RuntimeUnlockString(state.lastLine);
    state.lastLine = nullptr;
}

bool TextAtEnd(TextReaderState& state) {
    if (!state.file) return false;
    return state.position >= state.count && Refill(state) == 0;
}

}  // namespace vx
