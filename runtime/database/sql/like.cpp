/*
 * Matches text against a LIKE pattern by splitting the pattern at each % and placing the pieces
 * greedily from the left, with pieceAt accepting any single byte at a '_'.
 */
#include "runtime/database/sql/like.h"

#include <vector>

namespace vx {
namespace db {
namespace {

// Returns false when the piece would run past the end of the text, so callers may pass any start
// position.
bool pieceAt(const std::string& text, size_t at, const std::string& piece) {
    if (at + piece.size() > text.size()) return false;
    for (size_t i = 0; i < piece.size(); ++i)
        if (piece[i] != '_' && piece[i] != text[at + i]) return false;
    return true;
}

}  // namespace

bool likeMatch(const std::string& text, const std::string& pattern) {
    std::vector<std::string> pieces(1);
    for (char c : pattern) {
        if (c == '%')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    // With no % the pattern must cover the text exactly: "a_c" matches "abc" but not "abcd".
    if (pieces.size() == 1) return text.size() == pieces[0].size() && pieceAt(text, 0, pieces[0]);
    // First piece anchored at the start, last at the end, the others leftmost in between.
    const std::string& head = pieces.front();
    const std::string& tail = pieces.back();
    // Head and tail may not overlap, so "a%a" fails on "a" because 1 + 1 > 1. A pattern of only
    // "%" gives two empty pieces and matches any text.
    if (head.size() + tail.size() > text.size()) return false;
    if (!pieceAt(text, 0, head) || !pieceAt(text, text.size() - tail.size(), tail)) return false;
    size_t pos = head.size();
    const size_t end = text.size() - tail.size();
    for (size_t p = 1; p + 1 < pieces.size(); ++p) {
        const std::string& piece = pieces[p];
        bool found = false;
        // end keeps middle pieces clear of the tail's bytes. For "a%b%c" on "abc", the head is a
        // and the tail is c, so b is searched for only at position 1.
        for (; pos + piece.size() <= end; ++pos) {
            if (pieceAt(text, pos, piece)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
        pos += piece.size();
    }
    return true;
}

}  // namespace db
}  // namespace vx
