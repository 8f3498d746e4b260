// Path rules of folder items, free of any file-system access: the split of a
// path into volume, directory and leaf, the parent and child paths, the
// resolution of a name against the application folder, renaming and the
// copy/move target. Paths use backslashes; a drive root is "C:" and a
// network path starts with two backslashes. Names compare without regard to
// case (the runtime's fold table).
#pragma once

#include <cstddef>
#include <string>

namespace vx::path {

struct PathParts {
    std::string volume;
    std::string directory;  // ends with a backslash when not empty
    std::string leaf;
    bool relative = false;  // no volume: directory and leaf hold the whole text
};

// The stored path as it is used: one trailing backslash removed.
std::string CurrentPath(const std::string& stored);

PathParts Split(const std::string& path);

// Volume + directory without its trailing backslash, or the volume alone.
std::string ParentPath(const std::string& path);

// Whether the name carries a volume by the split rule (":" anywhere, or a
// backslash as its second character).
bool HasVolume(const std::string& name);

// The full path that a name stands for, relative to `base` (the application
// folder) unless it carries a volume. A name that starts with a single
// backslash is taken on the base's volume.
std::string ResolveAgainst(const std::string& base, const std::string& name);

// current path + backslash + name; no backslash added after one.
std::string ChildPath(const std::string& path, const std::string& name);

// The path after renaming the leaf of `path` to `newName` (a new name with a
// volume is a whole path).
std::string RenamedPath(const std::string& path, const std::string& newName);

// The target of CopyFileTo/MoveFileTo.
std::string TransferTarget(const std::string& source, const std::string& destination, bool destinationIsDirectory);

// Whether a path names a bare drive ("C:"), which counts as a directory.
bool IsDriveRoot(const std::string& path);

bool SameName(const std::string& a, const std::string& b);

// Copies text into a fixed buffer of `size` bytes, cut so that it and its
// terminating NUL always fit. Returns the bytes copied.
size_t CopyToBuffer(const std::string& text, char* buffer, size_t size);

}  // namespace vx::path
