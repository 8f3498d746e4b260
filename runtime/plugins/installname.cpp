/*
 * Checks that an embedded library's name is one plain file name before it is installed, and
 * derives a folder name from the library's content. IsPlainLibraryName refuses a name by its
 * length, its characters, its suffix and a device stem. ContentKey hashes the bytes with FNV-1a,
 * xoring in each byte and then multiplying, and appends the size.
 */
#include "runtime/plugins/installname.h"

#include <cctype>
#include <cstring>

namespace vx::plugins {
namespace {

constexpr char kLibrarySuffix[] = ".dll";
constexpr char kForbidden[] = "\\/:*?\"<>|";
constexpr size_t kMaxNameLength = 127;

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
}

bool IsDeviceName(const std::string& stem) {
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    std::string upper = Upper(stem);
    // Trailing blanks do not make a device name a file name.
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    for (const char* d : kDevices)
        if (upper == d) return true;
    // COM or LPT followed by a single digit is also a device, so "lpt1" (uppercased to "LPT1") is
    // refused.
    if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
        std::isdigit(uint8_t(upper[3])))
        return true;
    return false;
}

}  // namespace

bool IsPlainLibraryName(const std::string& name) {
    const size_t suffix = std::strlen(kLibrarySuffix);
    // A name needs at least one character before ".dll" and at most 127 characters in all.
    if (name.size() <= suffix || name.size() > kMaxNameLength) return false;
    for (char c : name)
        if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F || std::strchr(kForbidden, c)) return false;
    if (Upper(name.substr(name.size() - suffix)) != ".DLL") return false;
    // The stem ends at the first dot, so "con.x.dll" has the stem "con" and is refused.
    size_t dot = name.find('.');
    std::string stem = name.substr(0, dot);
    if (stem.empty() || stem.front() == ' ') return false;
    return !IsDeviceName(stem);
}

std::string ContentKey(const uint8_t* bytes, uint32_t size) {
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string key;
    for (int shift = 60; shift >= 0; shift -= 4) key += kDigits[(hash >> shift) & 0xF];
    key += '-';
    std::string sizeHex;
    // A do-while is used so that a size of zero still gives the digit "0". For example, size 4096
    // gives "1000".
    do {
        sizeHex.insert(sizeHex.begin(), kDigits[size & 0xF]);
        size >>= 4;
    } while (size);
    return key + sizeHex;
}

}  // namespace vx::plugins
