/*
 * Pending bytes are kept as a deque of pieces, and size_ is their total across all pieces. front
 * and frontSize expose only the unsent rest of the oldest piece, so a sender offers one contiguous
 * range at a time. drop then moves that piece's offset or pops whole pieces.
 */
#include "runtime/net/sendqueue.h"

#include <new>

namespace vx::net {
namespace {

// Strings shorter than this are copied; longer ones are kept by reference.
constexpr size_t kShareFrom = 16 << 10;
// A piece of copied bytes grows to at most this much before a new one starts.
constexpr size_t kCopiedPiece = 64 << 10;

}  // namespace

const char* SendQueue::front() const {
    if (pieces_.empty()) return nullptr;
    const Piece& p = pieces_.front();
    // The offset skips the bytes of this piece that were already sent.
    return (p.text ? StringBytes(p.text) : p.copied.data()) + p.offset;
}

size_t SendQueue::frontSize() const { return pieces_.empty() ? 0 : pieces_.front().size(); }

bool SendQueue::append(StringHandle s) {
    const size_t n = size_t(StringLength(s));
    if (n == 0) return true;
    try {
        if (n >= kShareFrom) {
            pieces_.emplace_back();
            pieces_.back().text = ShareString(s);
        } else {
            // A new piece starts when the last one is shared or when the copy would pass 64 KB.
            // For example, a 60 KB piece plus a 5 KB write starts a second piece.
            if (pieces_.empty() || pieces_.back().text || pieces_.back().copied.size() + n > kCopiedPiece)
                pieces_.emplace_back();
            pieces_.back().copied.append(StringBytes(s), n);
        }
    } catch (const std::bad_alloc&) {
        // A piece that was just added but got no bytes is removed, so no empty piece stays at the
        // back.
        if (!pieces_.empty() && pieces_.back().size() == 0) pieces_.pop_back();
        return false;
    }
    size_ += n;
    return true;
}

void SendQueue::drop(size_t n) {
    // An n larger than size_ stops once the pieces run out.
    while (n > 0 && !pieces_.empty()) {
        Piece& p = pieces_.front();
        const size_t left = p.size();
        if (n < left) {
            p.offset += n;
            size_ -= n;
            return;
        }
        n -= left;
        size_ -= left;
        // This lets go of the string a shared piece holds.
        RuntimeUnlockString(p.text);
        pieces_.pop_front();
    }
}

void SendQueue::clear() {
    for (Piece& p : pieces_) RuntimeUnlockString(p.text);
    pieces_.clear();
    size_ = 0;
}

}  // namespace vx::net
