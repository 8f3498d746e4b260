/*
 * Implements FileHandle over the system's handle-based file calls. LegacyFile tracks the file
 * position itself, updating it after each read, write and seek, and asks the system only for the
 * length. OpenFileHandle and CreateFileHandle wrap a new handle, or give null when the system call
 * or the allocation fails.
 */
#include <windows.h>

#include "runtime/files/legacyfile.h"

#include <new>

namespace vx {

namespace {

constexpr HFILE kClosed = HFILE_ERROR;

// The handle belongs to one stream, so the file pointer moves only through
// this object: it keeps the position itself and asks the system only for
// the length, which saves two seeks per end-of-file test on the line
// reading path.
class LegacyFile final : public FileHandle {
public:
    explicit LegacyFile(HFILE handle) : handle_(handle) {}
    ~LegacyFile() override { Close(); }

    bool Read(void* buffer, int32_t count, int32_t* bytesRead) override {
        if (handle_ == kClosed) return false;
        const UINT got = _lread(handle_, buffer, UINT(count));
        if (got == UINT(HFILE_ERROR)) return false;
        // The position advances by what arrived, so after a short read at the end it still equals
        // the system's pointer.
        position_ += int32_t(got);
        *bytesRead = int32_t(got);
        return true;
    }
    void Write(const void* buffer, int32_t count) override {
        if (handle_ == kClosed) return;
        const UINT written = _lwrite(handle_, static_cast<LPCCH>(buffer), UINT(count));
        if (written != UINT(HFILE_ERROR)) position_ += int32_t(written);
    }
    void Close() override {
        if (handle_ == kClosed) return;
        _lclose(handle_);
        handle_ = kClosed;
        position_ = 0;
    }
    void Seek(int32_t offset) override {
        if (handle_ == kClosed) return;
        const LONG at = _llseek(handle_, offset, FILE_BEGIN);
        if (at != HFILE_ERROR) position_ = at;
    }
    int32_t Length() override {
        if (handle_ == kClosed) return 0;
        const DWORD size = GetFileSize(LongToHandle(handle_), nullptr);
        return size == INVALID_FILE_SIZE ? 0 : int32_t(size);
    }
    void SetLength(int32_t n) override {
        if (handle_ == kClosed) return;
        // Moves the system pointer to n, cuts or extends the file there with a zero-length write,
        // then returns to the tracked position, which SetLength leaves unchanged.
        _llseek(handle_, n, FILE_BEGIN);
        _lwrite(handle_, "", 0);
        _llseek(handle_, position_, FILE_BEGIN);
    }
    int32_t Position() override { return handle_ == kClosed ? 0 : position_; }

private:
    HFILE handle_;
    int32_t position_ = 0;
};

FileHandle* Wrap(HFILE h) {
    if (h == HFILE_ERROR) return nullptr;
    FileHandle* file = new (std::nothrow) LegacyFile(h);
    // When the object cannot be allocated, the system handle is closed so that it is not left
    // open.
    if (!file) _lclose(h);
    return file;
}

}  // namespace

FileHandle* OpenFileHandle(const char* path, OpenMode mode) {
    return Wrap(_lopen(path, mode == OpenMode::kReadWrite ? OF_READWRITE : OF_READ));
}

FileHandle* CreateFileHandle(const char* path) {
    return Wrap(_lcreat(path, 0));
}

}  // namespace vx
