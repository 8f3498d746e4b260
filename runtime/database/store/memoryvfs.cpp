/*
 * Implements MemoryVfs: each name maps to a shared Data block, and every MemoryFile opened on that
 * name reads and writes the same bytes vector, so handles see each other's writes at once. sync
 * copies bytes into durable when keepDurable is on, leaving tests a snapshot of the last synced
 * state.
 */
#include "runtime/database/store/memoryvfs.h"

#include <cstring>

namespace vx {
namespace db {
namespace {

// A file larger than this is refused, so a hostile offset cannot exhaust memory.
constexpr uint64_t kMaxMemoryFile = uint64_t(1) << 31;

class MemoryFile : public File {
public:
    MemoryFile(std::shared_ptr<MemoryVfs::Data> d, bool writable, bool keepDurable)
        : d_(std::move(d)), writable_(writable), keepDurable_(keepDurable) {}

    long long read(uint64_t offset, void* buf, size_t n) override {
        // A read at or past the end returns 0; one crossing the end is shortened to the bytes
        // present.
        if (offset >= d_->bytes.size()) return 0;
        size_t k = std::min<uint64_t>(n, d_->bytes.size() - offset);
        std::memcpy(buf, d_->bytes.data() + offset, k);
        return static_cast<long long>(k);
    }
    bool write(uint64_t offset, const void* buf, size_t n) override {
        // Example: an 8192-byte write at offset 2^31 - 100 is refused, since it would end past the
        // size limit.
        if (!writable_ || offset + n > kMaxMemoryFile) return false;
        // Writing past the end grows the vector, zero-filling any gap.
        if (d_->bytes.size() < offset + n) d_->bytes.resize(offset + n);
        std::memcpy(d_->bytes.data() + offset, buf, n);
        return true;
    }
    bool sync() override {
        if (keepDurable_) d_->durable = d_->bytes;
        return true;
    }
    bool size(uint64_t& out) override {
        out = d_->bytes.size();
        return true;
    }
    bool truncate(uint64_t length) override {
        if (!writable_ || length > kMaxMemoryFile) return false;
        d_->bytes.resize(length);
        return true;
    }

private:
    std::shared_ptr<MemoryVfs::Data> d_;
    bool writable_;
    bool keepDurable_;
};

}  // namespace

std::unique_ptr<File> MemoryVfs::open(const std::string& path, OpenMode mode) {
    auto it = files_.find(path);
    if (mode == OpenMode::Create) {
        // Create fails on an existing name, as the Vfs contract states.
        if (it != files_.end()) return nullptr;
        auto d = std::make_shared<Data>();
        files_[path] = d;
        return std::make_unique<MemoryFile>(d, true, keepDurable);
    }
    if (it == files_.end()) return nullptr;
    // A readOnly file can still be opened ReadOnly, giving a handle whose writes and truncates
    // fail.
    if (mode == OpenMode::ReadWrite && it->second->readOnly) return nullptr;
    return std::make_unique<MemoryFile>(it->second, mode == OpenMode::ReadWrite, keepDurable);
}

bool MemoryVfs::exists(const std::string& path) { return files_.count(path) != 0; }

bool MemoryVfs::remove(const std::string& path) { return files_.erase(path) != 0; }

std::shared_ptr<MemoryVfs::Data> MemoryVfs::data(const std::string& path) {
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : it->second;
}

// The given bytes count as already synced: bytes and durable start equal.
void MemoryVfs::put(const std::string& path, std::vector<uint8_t> bytes) {
    auto d = std::make_shared<Data>();
    d->durable = bytes;
    d->bytes = std::move(bytes);
    files_[path] = d;
}

}  // namespace db
}  // namespace vx
