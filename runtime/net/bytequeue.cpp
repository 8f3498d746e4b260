#include "runtime/net/bytequeue.h"

#include <algorithm>
#include <cstring>

namespace vx::net {
namespace {

// An emptied queue keeps up to this much of its buffer.
constexpr size_t kKeptCapacity = size_t(4) << 20;
// The smallest buffer a queue allocates.
constexpr size_t kFirstCapacity = 4096;

}  // namespace

bool ByteQueue::unshared() const {
    // A count of 1 is the queue's own reference: no receiver holds the
    // string any more, so none can see it change. The acquire load orders
    // the rewrite after the last holder's release.
    return block_ && __atomic_load_n(&block_->refCount, __ATOMIC_ACQUIRE) == 1;
}

char* ByteQueue::reserve(size_t n) {
    // A buffer that was handed over (empty since) and is still held stays
    // the receiver's.
    if (block_ && !unshared()) {
        RuntimeUnlockString(block_);
        block_ = nullptr;
        front_ = back_ = 0;
    }
    const size_t live = size();
    if (capacity() - back_ >= n) return bytes() + back_;
    // Moving the live bytes to the front makes room when the dead prefix is
    // the larger part; otherwise the buffer doubles.
    if (front_ >= live && capacity() - live >= n) {
        std::memmove(bytes(), data(), live);
    } else {
        const size_t grown = std::max({capacity() * 2, live + n, kFirstCapacity});
        if (grown > size_t(kMaxStringLength)) return nullptr;
        StringHandle bigger = AllocateString(1, int32_t(grown));
        if (!bigger) return nullptr;
        if (live) std::memcpy(bigger->text + 1, data(), live);
        RuntimeUnlockString(block_);
        block_ = bigger;
    }
    front_ = 0;
    back_ = live;
    return bytes() + back_;
}

void ByteQueue::commit(size_t used) { back_ = std::min(back_ + used, capacity()); }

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
        if (capacity() > kKeptCapacity) clear();
        return;
    }
    front_ += n;
}

StringHandle ByteQueue::take(size_t n) {
    n = std::min({n, size(), size_t(kMaxStringLength)});
    if (n == 0) return nullptr;
    // The whole content, from the buffer's start, filling at least half of
    // it: the string itself goes (a small piece is copied instead, so that
    // a kept string does not hold on to a large buffer).
    if (front_ == 0 && n == size() && n * 2 >= capacity() && unshared()) {
        uint8_t* text = block_->text;
        text[0] = uint8_t(n < 256 ? n : 255);
        text[n + 1] = 0;
        block_->length = int32_t(n);
        StringHandle whole = ShareString(block_);
        front_ = back_ = 0;
        if (capacity() > kKeptCapacity) clear();
        return whole;
    }
    StringHandle part = NewString(data(), int32_t(n));
    if (part) drop(n);
    return part;
}

void ByteQueue::clear() {
    RuntimeUnlockString(block_);
    block_ = nullptr;
    front_ = back_ = 0;
}

}  // namespace vx::net
