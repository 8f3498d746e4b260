// A connection's receive buffer: bytes received at the back and taken from
// the front. The bytes live in a runtime string's buffer, so taking all of
// them hands that string over without a copy; once its receiver lets it go,
// the queue receives into it again, so a stream of receives and reads keeps
// using the same warm memory instead of fresh blocks. Taking part of the
// bytes moves an offset, so a reader that takes a little at a time from a
// buffer of several megabytes costs time in proportion to what it takes.
// An emptied queue keeps a modest buffer.
#pragma once

#include <cstddef>

#include "runtime/core/text/string.h"

namespace vx::net {

class ByteQueue {
public:
    ByteQueue() = default;
    ByteQueue(const ByteQueue&) = delete;
    ByteQueue& operator=(const ByteQueue&) = delete;
    ~ByteQueue() { clear(); }

    size_t size() const { return back_ - front_; }
    bool empty() const { return size() == 0; }
    const char* data() const { return bytes() + front_; }

    // False, with nothing appended, when memory is short.
    bool append(const char* bytes, size_t n);
    // Room for `n` bytes at the back, filled by the caller (a receive) and
    // then kept with commit(used); nothing is kept until then. Null when the
    // room cannot be had.
    char* reserve(size_t n);
    void commit(size_t used);
    // Room reserve() can give without moving or growing the buffer.
    size_t spare() const { return unshared() ? capacity() - back_ : 0; }
    // Drops the first n bytes (all of them when n is at least size()).
    void drop(size_t n);
    // Removes the first n bytes (all when n >= size()) and returns them as a
    // string owned by the caller; null, with nothing removed, when n is 0 or
    // memory is short.
    StringHandle take(size_t n);
    // Empties the queue and gives its memory back.
    void clear();

private:
    char* bytes() const { return block_ ? reinterpret_cast<char*>(block_->text + 1) : nullptr; }
    size_t capacity() const { return block_ ? size_t(block_->bufferSize) - 2 : 0; }
    // True when the queue holds the only reference to its buffer.
    bool unshared() const;

    StringHandle block_ = nullptr;
    size_t front_ = 0, back_ = 0;
};

}  // namespace vx::net
