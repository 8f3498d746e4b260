// An in-memory file layer: files are byte vectors shared by name. Used to
// fuzz and test the engine without a disk. Writes since a file's last sync
// are kept apart so a simulated crash can drop them (crash_vfs in tests).
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "runtime/database/store/file.h"

namespace vx {
namespace db {

class MemoryVfs : public Vfs {
public:
    struct Data {
        std::vector<uint8_t> bytes;    // current contents as readers see them
        std::vector<uint8_t> durable;  // contents at the last sync
        bool readOnly = false;
    };

    std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
    bool exists(const std::string& path) override;
    bool remove(const std::string& path) override;

    // Direct access for tests and fuzzers.
    std::shared_ptr<Data> data(const std::string& path);
    void put(const std::string& path, std::vector<uint8_t> bytes);
    std::map<std::string, std::shared_ptr<Data>>& files() { return files_; }
    // Off: sync keeps no copy of the synced state (faster, for fuzzing).
    bool keepDurable = true;

private:
    std::map<std::string, std::shared_ptr<Data>> files_;
};

}  // namespace db
}  // namespace vx
