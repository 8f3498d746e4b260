// File layer over POSIX descriptors (host builds: tests, fuzzing, benchmarks).
#pragma once
#include "runtime/database/store/file.h"

namespace vx {
namespace db {

class PosixVfs : public Vfs {
public:
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
    bool exists(const std::string& path) override;
    bool remove(const std::string& path) override;
};

}  // namespace db
}  // namespace vx
