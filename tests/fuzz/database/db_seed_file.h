// The sound file both fuzz targets start from: two tables, one with enough
// rows for an interior root, one keyed by text, with a long value.
#pragma once
#include <vector>

#include "runtime/database/store/database.h"
#include "runtime/database/store/memoryvfs.h"

namespace vx {
namespace db {
namespace fuzz {

inline Column col(const char* name, ColType type) {
    Column c;
    c.name = name;
    c.type = type;
    return c;
}

// rows: rows of table t, each with a text of up to `text` bytes; interrupted:
// leave a transaction open and return the journal in `journal`.
inline std::vector<uint8_t> seedFile(int rows = 250, int text = 40, bool interrupted = false,
                                     std::vector<uint8_t>* journal = nullptr) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    Database::create(vfs, "s.db", db);
    db->createTable("t", {col("k", ColType::Integer), col("v", ColType::Char), col("d", ColType::Double)}, {0});
    db->createTable("names", {col("name", ColType::Char), col("memo", ColType::LongVarchar)}, {0});
    for (int k = 0; k < rows; ++k)
        db->insert("t", {Value::integer(k * 3), Value::text(std::string(size_t(k % 40 * text / 40), 'v')),
                         Value::real(k / 4.0)});
    db->insert("names", {Value::text("alpha"), Value::longText(std::string(5000, 'm'))});
    db->insert("names", {Value::text("beta"), Value::null()});
    db->commit();
    if (interrupted) {
        // Stop in the middle of a large transaction: pages already evicted to
        // the file, their before-images in the journal.
        db->setCacheBytes(16 * 8192);
        for (int k = 0; k < 40; ++k) db->insert("t", {Value::integer(k * 3 + 1), Value::text(std::string(300, 'n'))});
        bool found;
        db->remove("t", {Value::integer(0)}, found);
        if (journal) *journal = vfs.data("s.db-journal")->bytes;
        return vfs.data("s.db")->bytes;
    }
    db->close();
    return vfs.data("s.db")->bytes;
}

}  // namespace fuzz
}  // namespace db
}  // namespace vx
