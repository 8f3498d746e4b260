// Shared by the database fuzz targets: runs every read and write path of
// the engine over a file held in memory. Errors are expected; crashes,
// hangs, leaks and undefined behaviour are what the fuzzer looks for.
#pragma once
#include "runtime/database/store/database.h"
#include "runtime/database/store/memoryvfs.h"

namespace vx {
namespace db {
namespace fuzz {

inline void exercise(MemoryVfs& vfs, const std::string& path) {
    std::unique_ptr<Database> db;
    if (!Database::open(vfs, path, db).ok()) return;
    db->setCacheBytes(16 * 8192);
    for (const std::string& name : db->tableNames()) {
        std::unique_ptr<Cursor> c;
        if (!db->openCursor(name, c).ok()) continue;
        int n = 0;
        for (Status s = c->first(); s && c->valid() && n < 5000; s = c->next(), ++n) {
            Row r;
            if (!c->row(r).ok()) break;
        }
        for (Status s = c->last(); s && c->valid() && n < 10000; s = c->prev(), ++n) {}
        TableInfo* t = db->table(name);
        if (!t) continue;
        // A row of nulls keyed by whatever the first key column takes.
        Row row(t->columns.size());
        for (size_t i = 0; i < t->columns.size(); ++i) {
            switch (t->columns[i].type) {
                case ColType::Integer:
                    row[i] = Value::integer(int32_t(i + 7));
                    break;
                case ColType::Char:
                    row[i] = Value::text("fuzz");
                    break;
                case ColType::Double:
                    row[i] = Value::real(0.5);
                    break;
                default:
                    break;
            }
        }
        Row out;
        bool found;
        if (!t->key.empty()) (void)db->find(name, {row[size_t(t->key[0])]}, out, found);
        (void)db->insert(name, row);
        (void)db->remove(name, {Value::integer(7)}, found);
    }
    (void)db->check();
    if (!db->commit().ok()) (void)db->rollback();
    (void)db->close();
}

}  // namespace fuzz
}  // namespace db
}  // namespace vx
