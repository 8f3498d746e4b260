#include "runtime/net/bytequeue.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vx::net {
namespace {

// An emptied queue keeps up to this much of its allocation.
constexpr size_t kKeptCapacity = size_t(4) << 20;

}  // namespace

char* ByteQueue::reserve(size_t n) {
    if (capacity_ - back_ >= n) return bytes_.get() + back_;
    const size_t live = size();
    // Moving the live bytes to the front makes room when the dead prefix is
    // the larger part; otherwise the buffer doubles.
    if (front_ >= live && capacity_ - live >= n) {
        std::memmove(bytes_.get(), data(), live);
    } else {
        const size_t grown = std::max(capacity_ * 2, live + n);
        std::unique_ptr<char[]> bigger(new (std::nothrow) char[grown]);
        if (!bigger) return nullptr;
        if (live) std::memcpy(bigger.get(), data(), live);
        bytes_ = std::move(bigger);
        capacity_ = grown;
    }
    front_ = 0;
    back_ = live;
    return bytes_.get() + back_;
}

void ByteQueue::commit(size_t used) { back_ = std::min(back_ + used, capacity_); }

bool ByteQueue::append(const char* bytes, size_t n) {
    if (n == 0) return true;
    char* room = reserve(n);
    if (!room) return false;
    std::memcpy(room, bytes, n);
    back_ += n;
    return true;
}

void ByteQueue::drop(size_t n) {
    if (n >= size()) {
        front_ = back_ = 0;
        if (capacity_ > kKeptCapacity) clear();
        return;
    }
    front_ += n;
}

std::string ByteQueue::take(size_t n) {
    if (n > size()) n = size();
    std::string out(data(), n);
    drop(n);
    return out;
}

void ByteQueue::clear() {
    bytes_.reset();
    capacity_ = front_ = back_ = 0;
}

}  // namespace vx::net
