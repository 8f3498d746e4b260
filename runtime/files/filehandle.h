// The internal file-handle object under every stream: one open file, owned
// by the stream that opened it. Operations in slot order: destroy, read,
// write, close, at end, seek, length, set length, position. Offsets and
// sizes are 32-bit, as the streams' properties are. After Close the handle
// is -1 and every operation does nothing and reads as empty.
#pragma once

#include <cstdint>

namespace vx {

class FileHandle {
public:
    virtual ~FileHandle() = default;
    // False on failure; otherwise *bytesRead holds the count read (0 at end).
    virtual bool Read(void* buffer, int32_t count, int32_t* bytesRead) = 0;
    virtual void Write(const void* buffer, int32_t count) = 0;
    virtual void Close() = 0;
    virtual bool AtEnd() { return Position() >= Length(); }
    // Absolute offset from the start.
    virtual void Seek(int32_t offset) = 0;
    virtual int32_t Length() = 0;
    // Cuts or extends the file at n; the position stays where it was.
    virtual void SetLength(int32_t n) = 0;
    virtual int32_t Position() = 0;
};

}  // namespace vx
