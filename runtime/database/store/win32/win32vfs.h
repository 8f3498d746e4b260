// File layer over Win32 file handles (the runtime). A database opened for
// writing is not shared with any other opener; read-only opens share
// reading with each other, so a second writer falls back to read-only only
// while no one writes.
#pragma once
#include "runtime/database/store/file.h"

namespace vx {
namespace db {

class Win32Vfs : public Vfs {
public:
    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
    bool exists(const std::string& path) override;
    bool remove(const std::string& path) override;
};

}  // namespace db
}  // namespace vx
