// A file layer for fault injection over MemoryVfs. Every write, sync,
// truncate, create and remove counts as one operation. Two modes:
//  - fail: operation number `at` fails (once, or from then on);
//  - crash: at operation number `at` the process "stops": the state of the
//    files is frozen into a snapshot and every later operation fails. The
//    snapshot keeps either all writes so far (a killed process: the system
//    still holds them) or only synced ones (power loss).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/database/store/memoryvfs.h"

namespace vx {
namespace db {
namespace testutil {

class FaultVfs : public Vfs {
public:
    enum class Mode { None, FailOnce, FailFromThen, Crash };
    enum class Keep { AllWrites, SyncedOnly };

    MemoryVfs inner;
    Mode mode = Mode::None;
    Keep keep = Keep::AllWrites;
    long at = -1;  // 1-based operation number
    long ops = 0;
    bool crashed = false;
    std::map<std::string, std::vector<uint8_t>> snapshot;

    void arm(Mode m, long atOp, Keep k = Keep::AllWrites) {
        mode = m;
        at = atOp;
        keep = k;
        ops = 0;
        crashed = false;
        snapshot.clear();
    }

    // False when this operation must fail.
    bool allow() {
        if (crashed) return false;
        ++ops;
        if (mode == Mode::None || ops < at) return true;
        if (mode == Mode::FailOnce) return ops != at;
        if (mode == Mode::FailFromThen) return false;
        crashed = true;
        for (auto& f : inner.files()) snapshot[f.first] = keep == Keep::AllWrites ? f.second->bytes : f.second->durable;
        return false;
    }

    // The process stops here.
    void crashNow() {
        arm(Mode::Crash, 1, keep);
        allow();
    }

    // A MemoryVfs holding what a restarted process would find.
    std::unique_ptr<MemoryVfs> afterCrash() const {
        auto v = std::make_unique<MemoryVfs>();
        for (auto& f : snapshot) v->put(f.first, f.second);
        return v;
    }

    std::unique_ptr<File> open(const std::string& path, OpenMode m) override {
        if (crashed) return nullptr;
        if (m == OpenMode::Create && !allow()) return nullptr;
        auto f = inner.open(path, m);
        if (!f) return nullptr;
        return std::make_unique<FaultFile>(this, std::move(f));
    }
    bool exists(const std::string& path) override { return !crashed && inner.exists(path); }
    bool remove(const std::string& path) override { return allow() && inner.remove(path); }

private:
    class FaultFile : public File {
    public:
        FaultFile(FaultVfs* v, std::unique_ptr<File> f) : v_(v), f_(std::move(f)) {}
        long long read(uint64_t o, void* b, size_t n) override { return v_->crashed ? -1 : f_->read(o, b, n); }
        bool write(uint64_t o, const void* b, size_t n) override { return v_->allow() && f_->write(o, b, n); }
        bool sync() override { return v_->allow() && f_->sync(); }
        bool size(uint64_t& out) override { return !v_->crashed && f_->size(out); }
        bool truncate(uint64_t n) override { return v_->allow() && f_->truncate(n); }

    private:
        FaultVfs* v_;
        std::unique_ptr<File> f_;
    };
};

}  // namespace testutil
}  // namespace db
}  // namespace vx
