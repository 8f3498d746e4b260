// A connection's send or receive buffer: bytes appended at the back and
// taken from the front. Taking from the front moves an offset instead of
// the bytes, so a reader that takes a little at a time from a buffer of
// several megabytes costs time in proportion to what it takes; the bytes
// before the offset are moved out once they are the larger part. An emptied
// queue keeps a modest allocation, so a stream of receives and reads does
// not allocate and free a large block each time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vx::net {

class ByteQueue {
public:
    size_t size() const { return back_ - front_; }
    bool empty() const { return size() == 0; }
    const char* data() const { return bytes_.get() + front_; }

    // False, with nothing appended, when memory is short.
    bool append(const char* bytes, size_t n);
    // Room for `n` bytes at the back, filled by the caller (a receive) and
    // then kept with commit(used); nothing is kept until then. Null when the
    // room cannot be had.
    char* reserve(size_t n);
    void commit(size_t used);
    // Drops the first n bytes (all of them when n is at least size()).
    void drop(size_t n);
    // Removes and returns the first n bytes (all when n >= size(); none when n is 0).
    std::string take(size_t n);
    // Empties the queue and gives its memory back.
    void clear();

private:
    std::unique_ptr<char[]> bytes_;
    size_t capacity_ = 0, front_ = 0, back_ = 0;
};

}  // namespace vx::net
