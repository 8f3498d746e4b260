#include "runtime/net/bytequeue.h"

namespace vx::net {

void ByteQueue::append(const char* bytes, size_t n) {
    if (n == 0) return;
    bytes_.append(bytes, n);
}

void ByteQueue::drop(size_t n) {
    if (n >= size()) {
        clear();
        return;
    }
    front_ += n;
    // Keep the dead prefix no larger than the live bytes: appends stay
    // amortised and memory stays within twice the content.
    if (front_ > bytes_.size() - front_) {
        bytes_.erase(0, front_);
        front_ = 0;
    }
}

std::string ByteQueue::take(size_t n) {
    if (n > size()) n = size();
    std::string out(data(), n);
    drop(n);
    return out;
}

void ByteQueue::clear() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    front_ = 0;
}

}  // namespace vx::net
