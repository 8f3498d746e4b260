/*
 * Implements the store's file layer on Win32 handles. Win32Vfs::open picks access, sharing and
 * creation from the OpenMode and wraps the handle in a Win32File, which owns it and closes it when
 * destroyed. Each read and write names its absolute offset through an OVERLAPPED record, so no
 * call needs a prior seek. systemFileLayer hands out one process-wide Win32Vfs.
 */
#include "runtime/database/store/win32/win32vfs.h"

#include <windows.h>

namespace vx {
namespace db {
namespace {

class Win32File : public File {
public:
    explicit Win32File(HANDLE h) : h_(h) {}
    ~Win32File() override { CloseHandle(h_); }

    // Loops until n bytes arrive or the file ends, so a short count means end of file and -1 means
    // a failed call; reading 10 bytes at offset 95 of a 100-byte file returns 5.
    long long read(uint64_t offset, void* buf, size_t n) override {
        size_t done = 0;
        while (done < n) {
            OVERLAPPED ov = {};
            uint64_t at = offset + done;
            ov.Offset = DWORD(at);
            ov.OffsetHigh = DWORD(at >> 32);
            DWORD got = 0;
            if (!ReadFile(h_, static_cast<char*>(buf) + done, DWORD(n - done), &got, &ov)) {
                if (GetLastError() == ERROR_HANDLE_EOF) break;
                return -1;
            }
            if (got == 0) break;
            done += got;
        }
        return static_cast<long long>(done);
    }
    bool write(uint64_t offset, const void* buf, size_t n) override {
        size_t done = 0;
        while (done < n) {
            OVERLAPPED ov = {};
            uint64_t at = offset + done;
            ov.Offset = DWORD(at);
            ov.OffsetHigh = DWORD(at >> 32);
            DWORD put = 0;
            // A call that reports zero bytes written counts as a failure, which also keeps the
            // loop from spinning forever.
            if (!WriteFile(h_, static_cast<const char*>(buf) + done, DWORD(n - done), &put, &ov) || put == 0)
                return false;
            done += put;
        }
        return true;
    }
    bool sync() override { return FlushFileBuffers(h_) != 0; }
    bool size(uint64_t& out) override {
        DWORD high = 0;
        DWORD low = GetFileSize(h_, &high);
        // INVALID_FILE_SIZE can be the real low word of a large file, so failure is reported only
        // when the last error is also set.
        if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
        out = uint64_t(high) << 32 | low;
        return true;
    }
    bool truncate(uint64_t length) override {
        LONG high = LONG(length >> 32);
        if (SetFilePointer(h_, LONG(DWORD(length)), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
            GetLastError() != NO_ERROR)
            return false;
        return SetEndOfFile(h_) != 0;
    }

private:
    HANDLE h_;
};

}  // namespace

std::unique_ptr<File> Win32Vfs::open(const std::string& path, OpenMode mode) {
    // Writers share nothing, so they fail while anyone else has the file open; readers share only
    // reading. Create fails when the file already exists.
    DWORD access = GENERIC_READ, share = FILE_SHARE_READ, disposition = OPEN_EXISTING;
    switch (mode) {
        case OpenMode::ReadWrite:
            access |= GENERIC_WRITE;
            share = 0;
            break;
        case OpenMode::ReadOnly:
            break;
        case OpenMode::Create:
            access |= GENERIC_WRITE;
            share = 0;
            disposition = CREATE_NEW;
            break;
    }
    HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Win32File>(h);
}

bool Win32Vfs::exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Win32Vfs::remove(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

Vfs& systemFileLayer() {
    static Win32Vfs files;
    return files;
}

}  // namespace db
}  // namespace vx
