/*
 * Splits the tail into arguments, either quoted or delimited by blanks and tabs.
 */
#include "runtime/core/base/documentargs.h"

namespace vx {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitDocumentArguments(const char* tail) {
    std::vector<std::string> arguments;
    const char* p = tail ? tail : "";
    for (;;) {
        while (IsBlank(*p)) ++p;
        if (!*p) break;
        const char* start = p;
        if (*p == '"') {
            start = ++p;
            while (*p && *p != '"') ++p;
        } else {
            while (*p && !IsBlank(*p)) ++p;
        }
        // An empty quoted argument leaves p at start and is dropped.
        if (p > start) arguments.emplace_back(start, p);
        // Skips the closing quote; an unterminated quote simply runs to the end of the tail.
        if (*p == '"') ++p;
    }
    return arguments;
}

}  // namespace vx
