#include "runtime/files/textreader.h"

#include <cstring>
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

// Line strings are made with room for a typical line, so that the lines
// after it are written into the same string.
constexpr int32_t kLineRoom = 64;

StringHandle MakeLine(TextReaderState& state, const char* bytes, int32_t n) {
    if (n <= 0) return nullptr;
    if (StringHandle reused = RewriteUnsharedString(state.lastLine, bytes, n)) return reused;
    RuntimeUnlockString(state.lastLine);
    state.lastLine = AllocateString(n, kLineRoom);
    if (state.lastLine) std::memcpy(state.lastLine->text + 1, bytes, size_t(n));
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

// Moves past the terminator in the buffer, once the line's bytes are taken.
// A CR takes the LF that follows it, also from the next buffer fill.
void PassTerminator(TextReaderState& state, const uint8_t* terminator) {
    state.position = int32_t(terminator - state.buffer) + 1;
    if (*terminator != kCarriageReturn) return;
    if (state.position >= state.count) Refill(state);
    if (state.position < state.count && state.buffer[state.position] == kLineFeed) ++state.position;
}

// Ends the line whose last bytes run from `start` to `terminator` in the
// buffer, after what `pending` holds, taking its bytes before a refill for
// the terminator overwrites them.
StringHandle EndLine(TextReaderState& state, std::string& pending, const uint8_t* start, const uint8_t* terminator) {
    StringHandle line = Finish(state, pending, start, int32_t(terminator - start));
    PassTerminator(state, terminator);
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

// Any line: new strings, spanning lines, empty lines, a CR at the end of
// the buffer.
__attribute__((noinline)) StringHandle ReadLineInGeneral(TextReaderState& state) {
    const uint8_t* const start = state.buffer + state.position;
    const uint8_t* const end = state.buffer + state.count;
    const uint8_t* const terminator = FindTerminator(start, end);
    if (terminator == end) return ReadSpanningLine(state);
    std::string none;
    return EndLine(state, none, start, terminator);
}

}  // namespace

// Most lines end inside the buffer and go into the string of the line
// before, which its receiver has let go: that path copies the bytes as it
// looks for the line's end, and makes no calls.
StringHandle TextReadLine(TextReaderState& state) {
    if (!state.file) return nullptr;
    const StringHandle kept = state.lastLine;
    // A count of 1 is the reader's own reference: no other thread holds the
    // string, so none can look at it while it is rewritten. The acquire load
    // orders the rewrite after the last holder's release.
    if (kept && __atomic_load_n(&kept->refCount, __ATOMIC_ACQUIRE) == 1) {
        const uint8_t* const start = state.buffer + state.position;
        const uint8_t* const end = state.buffer + state.count;
        const int32_t room = kept->bufferSize - 2;
        // Only as many bytes as the string holds are copied.
        const uint8_t* const stop = end - start > room ? start + room : end;
        uint8_t* to = kept->text + 1;
        const uint8_t* p = start;
        while (p < stop && *p != kCarriageReturn && *p != kLineFeed) *to++ = *p++;
        // A line of one byte or more that ends inside the buffer, before a
        // CR that is not its last byte.
        if (p != start && p < end && (*p == kLineFeed || (*p == kCarriageReturn && p + 1 < end))) {
            const int32_t n = int32_t(p - start);
            int32_t next = int32_t(p - state.buffer) + 1;
            if (*p == kCarriageReturn && state.buffer[next] == kLineFeed) ++next;
            state.position = next;
            *to = 0;
            kept->text[0] = uint8_t(n < 256 ? n : 255);
            kept->length = n;
            kept->refCount = 2;
            return kept;
        }
    }
    return ReadLineInGeneral(state);
}

StringHandle TextReadAll(TextReaderState& state) {
    if (!state.file) return nullptr;
    std::string text;
    do {
        text.append(reinterpret_cast<const char*>(state.buffer + state.position), size_t(state.count - state.position));
    } while (Refill(state) > 0);
    return NewString(text.data(), int32_t(text.size()));
}

void TextReleaseLastLine(TextReaderState& state) {
    RuntimeUnlockString(state.lastLine);
    state.lastLine = nullptr;
}

// The end is where the file delivers no more bytes.
bool TextRefillFindsEnd(TextReaderState& state) { return Refill(state) == 0; }

}  // namespace vx
