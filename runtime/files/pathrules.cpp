/*
 * String rules for Windows paths that never touch the file system. Split cuts a path into volume,
 * directory and leaf, and ParentPath and RenamedPath rebuild paths from those parts. The other
 * helpers join paths, compare names case-folded or copy text out.
 */
#include "runtime/files/pathrules.h"

#include <cstring>

#include "runtime/core/text/foldtable.h"

namespace vx::path {

namespace {
constexpr char kSeparator = '\\';
}

std::string CurrentPath(const std::string& stored) {
    // Only one trailing backslash goes: "C:\dir\" becomes "C:\dir", and "C:\" becomes "C:".
    if (!stored.empty() && stored.back() == kSeparator) return stored.substr(0, stored.size() - 1);
    return stored;
}

PathParts Split(const std::string& path) {
    PathParts parts;
    const size_t colon = path.find(':');
    const bool hasColon = colon != std::string::npos;
    const bool network = path.size() > 1 && path[1] == kSeparator;
    // A path with no colon whose second character is not a backslash is relative, and its whole
    // text serves as both directory and leaf.
    if (!hasColon && !network) {
        parts.relative = true;
        parts.directory = path;
        parts.leaf = path;
        return parts;
    }
    // i = position of the colon, -1 when there is none.
    const long i = hasColon ? long(colon) : -1;
    // "C:\" and "C:" end here, with "C:" as both volume and leaf.
    if (long(path.size()) <= i + 2) {
        parts.volume = hasColon ? path.substr(0, size_t(i + 1)) : path.substr(0, 1);
        parts.leaf = parts.volume;
        return parts;
    }
    const size_t volumeLength = hasColon ? size_t(i + 2) : 2;
    parts.volume = path.substr(0, volumeLength);
    const std::string rest = path.substr(volumeLength);
    const size_t slash = rest.rfind(kSeparator);
    // "C:\x" gives volume "C:" and leaf "x"; "\\srv" gives volume "\" and leaf "srv".
    if (slash == std::string::npos) {
        parts.leaf = rest;
        parts.volume = hasColon ? path.substr(0, size_t(i + 1)) : std::string(1, kSeparator);
        return parts;
    }
    // "C:\a\b.txt" gives volume "C:\", directory "a\" and leaf "b.txt".
    parts.directory = rest.substr(0, slash + 1);
    parts.leaf = rest.substr(slash + 1);
    return parts;
}

std::string ParentPath(const std::string& path) {
    const PathParts parts = Split(path);
    if (parts.relative) return path;
    if (parts.directory.empty()) return parts.volume;
    // "C:\a\b.txt" gives "C:\a" and "C:\x" gives "C:"; relative paths come back unchanged.
    return parts.volume + parts.directory.substr(0, parts.directory.size() - 1);
}

bool HasVolume(const std::string& name) {
    return name.find(':') != std::string::npos || (name.size() > 1 && name[1] == kSeparator);
}

std::string ResolveAgainst(const std::string& base, const std::string& name) {
    if (HasVolume(name)) return name;
    // "\dir\x" means dir\x on the base's drive, not a repetition of the name.
    if (!name.empty() && name[0] == kSeparator) {
        const size_t colon = base.find(':');
        if (colon != std::string::npos) return base.substr(0, colon + 1) + name;
    }
    // Base "C:\dir" with name "y" gives "C:\dir\y".
    return base + kSeparator + name;
}

std::string ChildPath(const std::string& path, const std::string& name) {
    if (!path.empty() && path.back() == kSeparator) return path + name;
    return path + kSeparator + name;
}

std::string RenamedPath(const std::string& path, const std::string& newName) {
    if (HasVolume(newName)) return newName;
    const PathParts parts = Split(path);
    if (parts.relative) return newName;
    // An item directly in a drive root keeps its root: "C:" + "\" + name.
    if (parts.directory.empty() && !parts.volume.empty() && parts.volume.back() == ':')
        return parts.volume + kSeparator + newName;
    // An item such as "\\srv", whose volume is one backslash, becomes two backslashes plus the new
    // name.
    if (parts.directory.empty() && parts.volume == std::string(1, kSeparator))
        return std::string(2, kSeparator) + newName;
    return parts.volume + parts.directory + newName;
}

std::string TransferTarget(const std::string& source, const std::string& destination, bool destinationIsDirectory) {
    if (!destinationIsDirectory) return destination;
    // Source "C:\a\f.txt" moved into folder "D:\out" gives "D:\out\f.txt".
    return ChildPath(destination, Split(source).leaf);
}

bool IsDriveRoot(const std::string& path) { return path.size() == 2 && path[1] == ':'; }

bool SameName(const std::string& a, const std::string& b) {
    return FoldEqual(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
}

size_t CopyToBuffer(const std::string& text, char* buffer, size_t size) {
    if (size == 0) return 0;
    // At most size-1 bytes are copied and the buffer is always terminated: "abcdef" into 4 bytes
    // gives "abc" and returns 3.
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

}  // namespace vx::path
