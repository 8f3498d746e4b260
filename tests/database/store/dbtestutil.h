// Helpers shared by the database tests: an in-memory file system, a table
// of integer keys with a text payload, and row reading.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "runtime/database/store/database.h"
#include "runtime/database/store/memoryvfs.h"

namespace vx {
namespace db {
namespace testutil {

inline Column column(const std::string& name, ColType type, uint32_t length = 0, bool notNull = false) {
    Column c;
    c.name = name;
    c.type = type;
    c.length = length;
    c.notNull = notNull;
    return c;
}

// Every row of a table as key -> payload, for tables (k integer key, v char).
inline std::map<int, std::string> readAll(Database& db, const std::string& table) {
    std::map<int, std::string> out;
    std::unique_ptr<Cursor> c;
    Status s = db.openCursor(table, c);
    EXPECT_TRUE(s.ok()) << s.message;
    if (!s) return out;
    s = c->first();
    int prev = 0;
    bool first = true;
    while (s && c->valid()) {
        Row r;
        s = c->row(r);
        if (!s) break;
        int k = int(r[0].i);
        EXPECT_TRUE(first || k > prev) << "rows out of order at " << k;
        EXPECT_EQ(out.count(k), 0u) << "row " << k << " seen twice";
        out[k] = r[1].isNull() ? std::string() : r[1].s;
        prev = k;
        first = false;
        s = c->next();
    }
    EXPECT_TRUE(s.ok()) << s.message;
    return out;
}

inline Status makeKV(Database& db, const std::string& table) {
    return db.createTable(table, {column("k", ColType::Integer), column("v", ColType::Char)}, {0});
}

inline Status putKV(Database& db, const std::string& table, int k, const std::string& v) {
    return db.insert(table, {Value::integer(k), Value::text(v)});
}

}  // namespace testutil
}  // namespace db
}  // namespace vx
