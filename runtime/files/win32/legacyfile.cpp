#include <windows.h>

#include "runtime/files/legacyfile.h"

#include "runtime/core/base/lock.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace vx {

namespace {

constexpr HFILE kClosed = HFILE_ERROR;
constexpr int32_t kReadAheadBytes = 64 * 1024;
constexpr int32_t kWriteBehindBytes = 16 * 1024;

class LegacyFile;

// The thread whose writes are collected: it runs FlushPendingWrites between
// its messages. Another thread's writes would wait for that thread's next
// message, so they go to the system at once.
std::atomic<DWORD> g_flushingThread{0};

// The created files with a write buffer. The lock guards the list and every
// buffer: FlushPendingWrites may run on another thread than the writer's.
RuntimeLock g_pendingLock;
LegacyFile* g_pendingFiles = nullptr;

// The handle belongs to one stream, so the file pointer moves only through
// this object: it keeps the position itself and asks the system only for
// the length, which saves two seeks per end-of-file test on the line
// reading path.
//
// A file opened for reading only reads ahead in blocks of 64 KB: its
// streams ask for 1 KB at a time, and a system read costs far more than
// copying the bytes. The system's file pointer then runs ahead of the
// position; anything else done with the handle first puts it back.
//
// A created file collects writes of less than 16 KB, which a text output
// stream makes one per line, and a system write costs as much as copying
// kilobytes. Its position counts the collected bytes; anything else done
// with the handle first writes them.
class LegacyFile final : public FileHandle {
public:
    enum class Buffering { kNone, kReadAhead, kWriteBehind };

    LegacyFile(HFILE handle, Buffering buffering) : handle_(handle) {
        if (buffering == Buffering::kReadAhead) ahead_.reset(new (std::nothrow) uint8_t[kReadAheadBytes]);
        if (buffering == Buffering::kWriteBehind) {
            behind_.reset(new (std::nothrow) uint8_t[kWriteBehindBytes]);
            if (behind_) {
                LockGuard guard(g_pendingLock);
                nextPending_ = g_pendingFiles;
                g_pendingFiles = this;
            }
        }
    }
    ~LegacyFile() override {
        Close();
        if (behind_) {
            LockGuard guard(g_pendingLock);
            for (LegacyFile** link = &g_pendingFiles; *link; link = &(*link)->nextPending_) {
                if (*link == this) {
                    *link = nextPending_;
                    break;
                }
            }
        }
    }

    // Writes the collected bytes; the caller holds g_pendingLock.
    void FlushLocked() {
        if (pending_ == 0) return;
        const UINT written = _lwrite(handle_, reinterpret_cast<LPCCH>(behind_.get()), UINT(pending_));
        const int32_t lost = written == UINT(HFILE_ERROR) ? pending_ : pending_ - int32_t(written);
        position_ -= lost;
        pending_ = 0;
    }
    LegacyFile* NextPending() const { return nextPending_; }

    bool Read(void* buffer, int32_t count, int32_t* bytesRead) override {
        if (handle_ == kClosed) return false;
        Flush();
        if (!ahead_) {
            const UINT got = _lread(handle_, buffer, UINT(count));
            if (got == UINT(HFILE_ERROR)) return false;
            position_ += int32_t(got);
            *bytesRead = int32_t(got);
            return true;
        }
        auto* to = static_cast<uint8_t*>(buffer);
        int32_t done = 0;
        while (done < count) {
            if (aheadUsed_ == aheadCount_) {
                const UINT got = _lread(handle_, ahead_.get(), UINT(kReadAheadBytes));
                if (got == UINT(HFILE_ERROR)) {
                    if (done == 0) return false;
                    break;
                }
                aheadCount_ = int32_t(got);
                aheadUsed_ = 0;
                if (got == 0) break;
            }
            const int32_t n = count - done < aheadCount_ - aheadUsed_ ? count - done : aheadCount_ - aheadUsed_;
            std::memcpy(to + done, ahead_.get() + aheadUsed_, size_t(n));
            aheadUsed_ += n;
            done += n;
        }
        position_ += done;
        *bytesRead = done;
        return true;
    }
    void Write(const void* buffer, int32_t count) override {
        if (handle_ == kClosed) return;
        if (behind_ && count < kWriteBehindBytes && GetCurrentThreadId() == g_flushingThread.load()) {
            LockGuard guard(g_pendingLock);
            if (pending_ + count > kWriteBehindBytes) FlushLocked();
            std::memcpy(behind_.get() + pending_, buffer, size_t(count));
            pending_ += count;
            position_ += count;
            return;
        }
        Flush();
        DropReadAhead();
        const UINT written = _lwrite(handle_, static_cast<LPCCH>(buffer), UINT(count));
        if (written != UINT(HFILE_ERROR)) position_ += int32_t(written);
    }
    void Close() override {
        if (handle_ == kClosed) return;
        Flush();
        _lclose(handle_);
        handle_ = kClosed;
        position_ = 0;
        aheadCount_ = aheadUsed_ = 0;
    }
    void Seek(int32_t offset) override {
        if (handle_ == kClosed) return;
        Flush();
        aheadCount_ = aheadUsed_ = 0;
        const LONG at = _llseek(handle_, offset, FILE_BEGIN);
        if (at != HFILE_ERROR) position_ = at;
    }
    int32_t Length() override {
        if (handle_ == kClosed) return 0;
        Flush();
        const DWORD size = GetFileSize(LongToHandle(handle_), nullptr);
        return size == INVALID_FILE_SIZE ? 0 : int32_t(size);
    }
    void SetLength(int32_t n) override {
        if (handle_ == kClosed) return;
        Flush();
        DropReadAhead();
        _llseek(handle_, n, FILE_BEGIN);
        _lwrite(handle_, "", 0);
        _llseek(handle_, position_, FILE_BEGIN);
    }
    int32_t Position() override { return handle_ == kClosed ? 0 : position_; }

private:
    void Flush() {
        if (!behind_) return;
        LockGuard guard(g_pendingLock);
        FlushLocked();
    }
    // Puts the system's file pointer back at the position.
    void DropReadAhead() {
        if (aheadUsed_ < aheadCount_) _llseek(handle_, position_, FILE_BEGIN);
        aheadCount_ = aheadUsed_ = 0;
    }

    HFILE handle_;
    int32_t position_ = 0;
    std::unique_ptr<uint8_t[]> ahead_;  // null: every read goes to the system
    int32_t aheadCount_ = 0, aheadUsed_ = 0;
    std::unique_ptr<uint8_t[]> behind_;  // null: every write goes to the system
    int32_t pending_ = 0;                // collected bytes in behind_
    LegacyFile* nextPending_ = nullptr;
};

FileHandle* Wrap(HFILE h, LegacyFile::Buffering buffering) {
    if (h == HFILE_ERROR) return nullptr;
    FileHandle* file = new (std::nothrow) LegacyFile(h, buffering);
    if (!file) _lclose(h);
    return file;
}

}  // namespace

FileHandle* OpenFileHandle(const char* path, OpenMode mode) {
    // What this process wrote is in the file before it is read again.
    FlushPendingWrites();
    return Wrap(_lopen(path, mode == OpenMode::kReadWrite ? OF_READWRITE : OF_READ),
                mode == OpenMode::kRead ? LegacyFile::Buffering::kReadAhead : LegacyFile::Buffering::kNone);
}

FileHandle* CreateFileHandle(const char* path) { return Wrap(_lcreat(path, 0), LegacyFile::Buffering::kWriteBehind); }

void SetFlushingThread(unsigned long threadId) { g_flushingThread.store(DWORD(threadId)); }

void FlushPendingWrites() {
    LockGuard guard(g_pendingLock);
    for (LegacyFile* file = g_pendingFiles; file; file = file->NextPending()) file->FlushLocked();
}

}  // namespace vx
