// The file layer under the engine: a random-access file and the few
// operations on names the engine needs (its database file and the rollback
// journal beside it). Back ends: posix/, win32/, and memoryvfs.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vx {
namespace db {

class File {
public:
    virtual ~File() = default;
    // Reads up to n bytes at offset; returns the count read (short at end of
    // file) or -1 on error.
    virtual long long read(uint64_t offset, void* buf, size_t n) = 0;
    virtual bool write(uint64_t offset, const void* buf, size_t n) = 0;
    virtual bool sync() = 0;
    virtual bool size(uint64_t& out) = 0;
    virtual bool truncate(uint64_t length) = 0;
};

enum class OpenMode { ReadWrite, ReadOnly, Create };

class Vfs {
public:
    virtual ~Vfs() = default;
    // Create makes a new file and fails when one exists already.
    virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual bool remove(const std::string& path) = 0;
};

// The platform's own file layer (POSIX in host builds, Win32 in target
// builds); lives as long as the process.
Vfs& systemFileLayer();

}  // namespace db
}  // namespace vx
