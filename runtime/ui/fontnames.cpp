/*
 * Maps a language font name to a platform face by a case-insensitive lookup in a fixed table,
 * falling back to the name itself.
 */
#include "runtime/ui/fontnames.h"

#include <cstddef>

namespace vx::ui {
namespace {

struct FontMapping {
    const char* name;
    const char* platformName;
};

constexpr FontMapping kMappings[] = {
    {"System", "MS Sans Serif"}, {"Application", "MS Sans Serif"}, {"Geneva", "MS Sans Serif"},
    {"Helvetica", "Arial"},      {"Times", "Times New Roman"},     {"Courier", "Courier New"},
};

// Only ASCII letters are folded; other bytes compare as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    // Both names must end together: "Time" against "Times" is false.
    return i == a.size() && !b[i];
}

}  // namespace

std::string PlatformFontName(const std::string& name) {
    const std::string& wanted = name.empty() ? std::string("System") : name;
    for (const FontMapping& m : kMappings)
        if (SameName(wanted, m.name)) return m.platformName;
    return wanted;
}

}  // namespace vx::ui
