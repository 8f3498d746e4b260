// LIKE matching: `%` stands for any run of bytes, `_` for one byte, every
// other byte for itself (case-sensitive). The pattern is split at `%` and
// each piece is matched at its leftmost place, which is enough for these
// two wildcards, so matching takes at most text length x pattern length
// steps and never backtracks.
#pragma once
#include <string>

namespace vx {
namespace db {

bool likeMatch(const std::string& text, const std::string& pattern);

}  // namespace db
}  // namespace vx
