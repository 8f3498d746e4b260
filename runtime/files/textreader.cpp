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

// After a line's terminator: a CR takes the LF that follows it, also from
// the next buffer fill.
void SkipLineFeedAfter(TextReaderState& state, bool carriageReturn) {
    if (!carriageReturn) return;
    if (state.position >= state.count) Refill(state);
    if (state.position < state.count && state.buffer[state.position] == kLineFeed) ++state.position;
}

// A line that runs past the end of the buffer: its bytes collect in
// `pending` across fills.
StringHandle ReadSpanningLine(TextReaderState& state) {
    std::string pending;
    for (;;) {
        const uint8_t* const start = state.buffer + state.position;
        const uint8_t* const end = state.buffer + state.count;
        const uint8_t* p = start;
        while (p < end && *p != kCarriageReturn && *p != kLineFeed) ++p;
        const int32_t length = int32_t(p - start);
        if (p < end) {
            const bool carriageReturn = *p == kCarriageReturn;
            state.position += length + 1;
            // The line's bytes must be taken before a refill overwrites them.
            StringHandle line = Finish(state, pending, start, length);
            SkipLineFeedAfter(state, carriageReturn);
            return line;
        }
        pending.append(reinterpret_cast<const char*>(start), size_t(length));
        // The end of the file, or a file that stops delivering, ends the line.
        // Reading on instead of asking for the file's length saves a system
        // query per buffer fill.
        if (Refill(state) == 0) return Finish(state, pending, state.buffer, 0);
    }
}

}  // namespace

StringHandle TextReadLine(TextReaderState& state) {
    if (!state.file) return nullptr;
    // Most lines end inside the buffer.
    const uint8_t* const start = state.buffer + state.position;
    const uint8_t* const end = state.buffer + state.count;
    const uint8_t* p = start;
    while (p < end && *p != kCarriageReturn && *p != kLineFeed) ++p;
    if (p == end) return ReadSpanningLine(state);
    const int32_t length = int32_t(p - start);
    const bool carriageReturn = *p == kCarriageReturn;
    state.position += length + 1;
    StringHandle line = MakeLine(state, reinterpret_cast<const char*>(start), length);
    SkipLineFeedAfter(state, carriageReturn);
    return line;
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
