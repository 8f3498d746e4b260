/*
 * Implements the store's file layer over POSIX descriptors. PosixVfs opens, tests and removes
 * paths, and wraps each opened descriptor in a PosixFile that does positioned reads and writes,
 * syncs, sizing and truncation, and closes the descriptor when destroyed.
 */
#include "runtime/database/store/posix/posixvfs.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace db {
namespace {

class PosixFile : public File {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }

    // Loops until n bytes arrive and retries calls interrupted by a signal. End of file stops
    // early and returns the short count, so a caller must compare it with n.
    long long read(uint64_t offset, void* buf, size_t n) override {
        size_t done = 0;
        while (done < n) {
            ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, off_t(offset + done));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return -1;
            if (r == 0) break;
            done += size_t(r);
        }
        return static_cast<long long>(done);
    }
    bool write(uint64_t offset, const void* buf, size_t n) override {
        size_t done = 0;
        while (done < n) {
            ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, off_t(offset + done));
            if (r < 0 && errno == EINTR) continue;
            // A write that makes no progress counts as failure rather than looping forever.
            if (r <= 0) return false;
            done += size_t(r);
        }
        return true;
    }
    // fdatasync flushes the data and any metadata needed to read it back, such as the file size.
    bool sync() override { return ::fdatasync(fd_) == 0; }
    bool size(uint64_t& out) override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return false;
        out = uint64_t(st.st_size);
        return true;
    }
    bool truncate(uint64_t length) override { return ::ftruncate(fd_, off_t(length)) == 0; }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<File> PosixVfs::open(const std::string& path, OpenMode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::ReadWrite:
            flags |= O_RDWR;
            break;
        case OpenMode::ReadOnly:
            flags |= O_RDONLY;
            break;
        case OpenMode::Create:
            // O_EXCL makes Create fail when the path already exists; the 0644 mode applies only to
            // a created file.
            flags |= O_RDWR | O_CREAT | O_EXCL;
            break;
    }
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixFile>(fd);
}

bool PosixVfs::exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool PosixVfs::remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// Function-local static, built on the first call and shared by every caller.
Vfs& systemFileLayer() {
    static PosixVfs files;
    return files;
}

}  // namespace db
}  // namespace vx
