// A connection's send buffer: the strings written, in order, until the
// network takes them. A large string is kept by reference (strings are
// immutable), so writing megabytes faster than the network takes them costs
// no copy and no fresh memory; small writes are copied together into one
// piece, so a chatty writer still sends in large pieces.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "runtime/core/text/string.h"

namespace vx::net {

class SendQueue {
public:
    SendQueue() = default;
    SendQueue(const SendQueue&) = delete;
    SendQueue& operator=(const SendQueue&) = delete;
    ~SendQueue() { clear(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The next bytes to send: the unsent rest of the oldest piece.
    const char* front() const;
    size_t frontSize() const;

    // Appends the string's bytes (null appends nothing). False, with
    // nothing appended, when memory is short.
    bool append(StringHandle s);
    // Drops the first n bytes (all of them when n is at least size()).
    void drop(size_t n);
    // Empties the queue, letting go of every string it holds.
    void clear();

private:
    // A shared string, or bytes copied from small writes (text null).
    struct Piece {
        StringHandle text = nullptr;
        std::string copied;
        size_t offset = 0;
        size_t size() const { return (text ? size_t(StringLength(text)) : copied.size()) - offset; }
    };
    std::deque<Piece> pieces_;
    size_t size_ = 0;
};

}  // namespace vx::net
