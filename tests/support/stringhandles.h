// Runtime strings in C++ tests: `Text` makes an argument that is released
// after the call, `Take` reads a string a routine returned and releases it,
// `Read` reads one without releasing it (nil reads as ""), and `NewText`
// makes a string the caller owns.
#pragma once
#include <string>

#include "runtime/core/text/string.h"

struct Text {
    explicit Text(const std::string& s) : h(vx::NewString(s.data(), int32_t(s.size()))) {}
    ~Text() { RuntimeUnlockString(h); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    operator StringHandle() const { return h; }
    StringHandle h;
};

inline std::string Take(StringHandle s) {
    if (!s) return std::string();
    std::string t(vx::StringBytes(s), size_t(vx::StringLength(s)));
    RuntimeUnlockString(s);
    return t;
}

inline std::string Read(StringHandle s) { return std::string(vx::StringBytes(s), size_t(vx::StringLength(s))); }

inline StringHandle NewText(const std::string& s) { return vx::NewString(s.data(), int32_t(s.size())); }
