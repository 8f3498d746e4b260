// Differential test: random inserts, deletes, updates, commits, rollbacks
// and range reads run side by side on this engine and on SQLite (the
// oracle); after every step both hold the same rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "tests/database/store/dbtestutil.h"
#include "runtime/database/store/collation.h"
#include "runtime/database/store/format.h"

namespace vx {
namespace db {
namespace {

using namespace testutil;

// SQLite in memory with the same two tables. The constructor begins a transaction, and every
// COMMIT or ROLLBACK below is followed by BEGIN, so changes stay pending until a commit step, as
// they do in the engine.
struct Oracle {
    sqlite3* db = nullptr;
    Oracle() {
        sqlite3_open(":memory:", &db);
        exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT, d REAL, n INTEGER)");
        exec("CREATE TABLE s(name TEXT PRIMARY KEY, k INTEGER)");
        exec("BEGIN");
    }
    ~Oracle() { sqlite3_close(db); }
    int exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    // Prepares one statement, lets bind fill its parameters, steps it once and returns that step's
    // code, which is SQLITE_DONE when an insert, update or delete finishes.
    int run(const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
        sqlite3_stmt* st;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        bind(st);
        int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        return rc;
    }
    // Counts the rows the last statement changed; this tells whether a delete or update matched a
    // key.
    int changes() { return sqlite3_changes(db); }
    // Renders each result row as one string with a '|' after every column: NULL as "null", floats
    // through std::to_string, and everything else as text. show uses the same format, so the
    // engine's rows can be compared as strings.
    std::vector<std::string> query(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row += "null|";
                    continue;
                }
                if (sqlite3_column_type(st, c) == SQLITE_FLOAT) {
                    row += std::to_string(sqlite3_column_double(st, c)) + "|";
                    continue;
                }
                row += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + "|";
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }
};

// Gives one value in query's format: 7 renders as "7|", and 2.5 renders as "2.500000|" on both
// sides because both use std::to_string.
std::string show(const Value& v) {
    switch (v.type) {
        case ColType::Null:
            return "null|";
        case ColType::Double:
            return std::to_string(v.d) + "|";
        case ColType::Integer:
            return std::to_string(v.i) + "|";
        default:
            return v.s + "|";
    }
}

// Walks the whole table in cursor order and renders each row with show.
std::vector<std::string> rowsOf(Database& db, const std::string& table) {
    std::vector<std::string> out;
    std::unique_ptr<Cursor> c;
    Status s = db.openCursor(table, c);
    EXPECT_TRUE(s.ok()) << s.message;
    if (!s) return out;
    s = c->first();
    while (s && c->valid()) {
        Row r;
        s = c->row(r);
        if (!s) break;
        std::string line;
        for (const Value& v : r) line += show(v);
        out.push_back(line);
        s = c->next();
    }
    EXPECT_TRUE(s.ok()) << s.message;
    return out;
}

// Text keys sort through the collation table here and byte-wise in SQLite.
bool collatedLess(const std::string& a, const std::string& b) {
    // Only the first column, up to the first '|', is compared, byte by byte through kCollation; on
    // a common prefix the shorter string comes first, so "ab|3|" sorts before "abc|1|".
    size_t ea = a.find('|'), eb = b.find('|');
    std::string x = a.substr(0, ea), y = b.substr(0, eb);
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        if (x[i] != y[i]) return kCollation[uint8_t(x[i])] < kCollation[uint8_t(y[i])];
    return x.size() < y.size();
}

TEST(DatabaseDifferential, RandomOperationsMatchSqlite) {
    // Fixed seeds make every run repeat the same 2000 steps.
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % unsigned(n)); };
        MemoryVfs vfs;
        std::unique_ptr<Database> db;
        ASSERT_TRUE(Database::create(vfs, "d.db", db).ok());
        db->setCacheBytes(24 * kPageSize);
        ASSERT_TRUE(db->createTable("t",
                                    {column("k", ColType::Integer), column("v", ColType::Char),
                                     column("d", ColType::Double), column("n", ColType::Integer)},
                                    {0})
                        .ok());
        ASSERT_TRUE(db->createTable("s", {column("name", ColType::Char), column("k", ColType::Integer)}, {0}).ok());
        ASSERT_TRUE(db->commit().ok());
        Oracle o;
        auto text = [&]() {
            static const char alphabet[] = "abcABC xyz\xe9\x8a-_09";
            std::string s;
            // Text has 0..11 characters; one draw in four also appends 0..899 'p' bytes, so some
            // rows are long.
            int n = pick(12);
            for (int i = 0; i < n; ++i) s += alphabet[pick(int(sizeof alphabet) - 1)];
            if (pick(4) == 0) s += std::string(size_t(pick(900)), 'p');
            return s;
        };
        for (int step = 0; step < 2000; ++step) {
            // op ranges: 0-39 insert into t, 40-49 insert into s, 50-64 delete, 65-79 update,
            // 80-87 range read, 88-93 commit, 94-99 rollback.
            int op = pick(100);
            // k runs from -100 to 699, a narrow range, so inserts often collide and deletes often
            // hit an existing key.
            int k = pick(800) - 100;
            if (op < 40) {
                std::string v = text();
                // d runs from -100 to 149.875 in steps of 0.125. Every such value is exact in
                // binary, so both sides print the same digits.
                double d = double(pick(2000)) / 8 - 100;
                bool nullN = pick(3) == 0;
                Row r{Value::integer(k), Value::text(v), Value::real(d), nullN ? Value::null() : Value::integer(k * 3)};
                Status s = db->insert("t", r);
                int rc = o.run("INSERT INTO t VALUES(?,?,?,?)", [&](sqlite3_stmt* st) {
                    sqlite3_bind_int(st, 1, k);
                    sqlite3_bind_text(st, 2, v.data(), int(v.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_double(st, 3, d);
                    if (nullN)
                        sqlite3_bind_null(st, 4);
                    else
                        sqlite3_bind_int(st, 4, k * 3);
                });
                // Both sides must agree on whether the insert worked, and an engine failure must
                // be a duplicate key.
                ASSERT_EQ(s.ok(), rc == SQLITE_DONE) << "insert " << k << ": " << s.message;
                if (!s) {
                    ASSERT_EQ(s.code, Err::Duplicate);
                }
            } else if (op < 50) {
                std::string name = text();
                Status s = db->insert("s", {Value::text(name), Value::integer(k)});
                int rc = o.run("INSERT INTO s VALUES(?,?)", [&](sqlite3_stmt* st) {
                    sqlite3_bind_text(st, 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int(st, 2, k);
                });
                ASSERT_EQ(s.ok(), rc == SQLITE_DONE) << "insert name: " << s.message;
            } else if (op < 65) {
                bool found;
                ASSERT_TRUE(db->remove("t", {Value::integer(k)}, found).ok());
                o.run("DELETE FROM t WHERE k=?", [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 1, k); });
                // found must be true exactly when SQLite deleted one row.
                ASSERT_EQ(found, o.changes() == 1);
            } else if (op < 80) {
                bool found;
                // One update in three moves the row to a new key nk, which may already be taken;
                // then both sides must refuse.
                int nk = pick(3) == 0 ? pick(800) - 100 : k;
                std::string v = text();
                Status s = db->update("t", {Value::integer(k)},
                                      {Value::integer(nk), Value::text(v), Value::real(1.5), Value::null()}, found);
                int rc = o.run("UPDATE t SET k=?, v=?, d=1.5, n=NULL WHERE k=?", [&](sqlite3_stmt* st) {
                    sqlite3_bind_int(st, 1, nk);
                    sqlite3_bind_text(st, 2, v.data(), int(v.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int(st, 3, k);
                });
                // When SQLite refuses the update, the engine must report Duplicate instead of any
                // other error.
                if (rc == SQLITE_DONE) {
                    ASSERT_TRUE(s.ok()) << s.message;
                    ASSERT_EQ(found, o.changes() == 1);
                } else {
                    ASSERT_EQ(s.code, Err::Duplicate) << s.message;
                }
            } else if (op < 88) {
                // A range read from k upwards, ten rows.
                std::unique_ptr<Cursor> c;
                ASSERT_TRUE(db->openCursor("t", c).ok());
                std::vector<std::string> mine;
                // GE positions the cursor at the first key not below k; up to ten keys are
                // compared against the query with LIMIT 10.
                Status s = c->seek({Value::integer(k)}, Cursor::Seek::GE);
                for (int i = 0; s && c->valid() && i < 10; ++i) {
                    Row r;
                    ASSERT_TRUE(c->row(r).ok());
                    mine.push_back(show(r[0]));
                    s = c->next();
                }
                ASSERT_TRUE(s.ok());
                auto theirs = o.query("SELECT k FROM t WHERE k >= " + std::to_string(k) + " ORDER BY k LIMIT 10");
                ASSERT_EQ(mine, theirs);
            } else if (op < 94) {
                ASSERT_TRUE(db->commit().ok());
                o.exec("COMMIT");
                o.exec("BEGIN");
                // One commit in three also closes and reopens the file, so later steps read what
                // was written to it. The cache size is set again on the new handle.
                if (pick(3) == 0) {
                    ASSERT_TRUE(db->close().ok());
                    ASSERT_TRUE(Database::open(vfs, "d.db", db).ok());
                    db->setCacheBytes(24 * kPageSize);
                }
            } else {
                ASSERT_TRUE(db->rollback().ok());
                o.exec("ROLLBACK");
                o.exec("BEGIN");
            }
            // After every step, table t must match row for row in key order.
            ASSERT_EQ(rowsOf(*db, "t"), o.query("SELECT k, v, d, n FROM t ORDER BY k")) << "step " << step;
            // Table s is compared only after steps that can change it: inserts into s, commits and
            // rollbacks.
            if ((op >= 40 && op < 50) || op >= 88) {
                auto mine = rowsOf(*db, "s");
                auto theirs = o.query("SELECT name, k FROM s");
                // The engine orders s by the collation table, and the SQLite query has no ORDER
                // BY. So the engine's order is checked with collatedLess, then both sides are
                // sorted bytewise to compare their contents.
                ASSERT_TRUE(std::is_sorted(mine.begin(), mine.end(), collatedLess));
                std::sort(mine.begin(), mine.end());
                std::sort(theirs.begin(), theirs.end());
                ASSERT_EQ(mine, theirs) << "step " << step;
            }
        }
        ASSERT_TRUE(db->check().ok());
    }
}

}  // namespace
}  // namespace db
}  // namespace vx
