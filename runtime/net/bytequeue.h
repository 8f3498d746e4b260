// A connection's send or receive buffer: bytes appended at the back and
// taken from the front. Taking from the front moves an offset instead of
// the bytes, so a reader that takes a little at a time from a buffer of
// several megabytes costs time in proportion to what it takes; the bytes
// before the offset are dropped once they are the larger part.
#pragma once

#include <cstddef>
#include <string>

namespace vx::net {

class ByteQueue {
public:
    size_t size() const { return bytes_.size() - front_; }
    bool empty() const { return size() == 0; }
    const char* data() const { return bytes_.data() + front_; }

    void append(const char* bytes, size_t n);
    // Drops the first n bytes (all of them when n is at least size()).
    void drop(size_t n);
    // Removes and returns the first n bytes (all when n >= size(); none when n is 0).
    std::string take(size_t n);
    void clear();

private:
    std::string bytes_;
    size_t front_ = 0;
};

}  // namespace vx::net
