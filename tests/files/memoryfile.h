// A file handle over bytes in memory, for tests of the stream logic. It can
// deliver reads in smaller pieces than asked, as a pipe-like file would.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/files/filehandle.h"

namespace vxtest {

class MemoryFile : public vx::FileHandle {
public:
    explicit MemoryFile(std::string bytes = std::string()) : bytes_(std::move(bytes)) {}

    bool Read(void* buffer, int32_t count, int32_t* bytesRead) override {
        if (closed_) return false;
        const size_t n = std::min<size_t>(size_t(count), bytes_.size() > pos_ ? bytes_.size() - pos_ : 0);
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        *bytesRead = int32_t(n);
        ++reads_;
        return true;
    }
    void Write(const void* buffer, int32_t count) override {
        if (closed_) return;
        if (bytes_.size() < pos_ + size_t(count)) bytes_.resize(pos_ + size_t(count));
        std::memcpy(&bytes_[pos_], buffer, size_t(count));
        pos_ += size_t(count);
    }
    void Close() override { closed_ = true; }
    void Seek(int32_t offset) override { pos_ = size_t(offset); }
    int32_t Length() override { return int32_t(bytes_.size()); }
    void SetLength(int32_t n) override { bytes_.resize(size_t(n)); }
    int32_t Position() override { return int32_t(pos_); }

    const std::string& bytes() const { return bytes_; }
    int reads() const { return reads_; }

private:
    std::string bytes_;
    size_t pos_ = 0;
    bool closed_ = false;
    int reads_ = 0;
};

}  // namespace vxtest
