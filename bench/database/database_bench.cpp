// Database engine benchmark against SQLite, side by side in one run:
// 1,000,000 rows inserted in one transaction with sequential and with
// random keys, 100,000 primary-key lookups and a full scan.
// Both use 8192-byte pages, a 16 MiB page cache and a rollback journal
// synced at commit (SQLite: journal_mode=DELETE, synchronous=FULL), and
// the file held by one process (SQLite: locking_mode=EXCLUSIVE; this engine
// takes no locks). SQLite runs the lookups and the scan inside one read
// transaction, as this engine reads without any per-statement work.
// Usage: database_bench [folder for the files] [rows] [cache MiB]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "runtime/database/store/database.h"
#include "runtime/database/store/posix/posixvfs.h"

using namespace vx::db;

namespace {

// Not constexpr because main may replace it from the third argument. Both engines read it: the
// engine in bytes, SQLite as a negative cache_size in KiB (16 MiB gives -16384).
size_t kCacheBytes = 16u << 20;
// Both engines get the same probe list of this length, so their lookup sums can be compared.
constexpr int kLookups = 100000;

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Both engines store this text for each key, so scan and lookup sums agree. Example: k = 3 gives 3
// * 7919 = 23757, so the value is "value-23757".
std::string payload(int k) { return "value-" + std::to_string(k * 7919 % 1000003); }

// Exits at once with status 1, so a failing run leaves its database file behind.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

struct Times {
    double insert = 0, lookup = 0, scan = 0;
    // Size of the database file right after the insert commit, in units of 2^20 bytes.
    double megabytes = 0;
};

// Gets the size by seeking to the end; a file that cannot be opened counts as 0.
double fileMegabytes(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    double mb = double(std::ftell(f)) / (1 << 20);
    std::fclose(f);
    return mb;
}

// Builds a fresh file and table, then times the inserts, probes and scan in turn. Each phase adds
// what it reads to `sum`, which main compares with SQLite's.
Times runEngine(const std::string& path, const std::vector<int>& keys, const std::vector<int>& probes, long& sum) {
    Times t;
    PosixVfs vfs;
    vfs.remove(path);
    std::unique_ptr<Database> db;
    check(Database::create(vfs, path, db).ok(), "create");
    db->setCacheBytes(kCacheBytes);
    Column k{"k", ColType::Integer, 0, false}, v{"v", ColType::Char, 0, false};
    // The single index in the last list is column 0, the integer k that find() later probes with
    // one value.
    check(db->createTable("t", {k, v}, {0}).ok(), "create table");
    // The schema is committed before the clock starts, so only row work is timed.
    check(db->commit().ok(), "commit");
    TableInfo* table = db->table("t");
    auto t0 = std::chrono::steady_clock::now();
    // One Row is refilled for every insert instead of being built per key.
    Row row(2);
    for (int key : keys) {
        row[0] = Value::integer(key);
        row[1] = Value::text(payload(key));
        Status s = db->insert(*table, row);
        if (!s) check(false, s.message.c_str());
    }
    // The commit, with its sync, falls inside the insert time, as SQLite's COMMIT does.
    check(db->commit().ok(), "commit");
    t.insert = seconds(t0);
    t.megabytes = fileMegabytes(path);

    t0 = std::chrono::steady_clock::now();
    Row out;
    std::vector<Value> probe(1);
    for (int key : probes) {
        bool found;
        probe[0] = Value::integer(key);
        // Every probe lies in [0, rows), so each must be found; a miss ends the run.
        check(db->find(*table, probe, out, found).ok() && found, "lookup");
        // Adds the payload length, as SQLite's lookup loop does.
        sum += long(out[1].s.size());
    }
    t.lookup = seconds(t0);

    t0 = std::chrono::steady_clock::now();
    std::unique_ptr<Cursor> c;
    check(db->openCursor("t", c).ok(), "cursor");
    long n = 0;
    // The loop runs until valid() turns false; only reading the row is checked.
    for (Status s = c->first(); c->valid(); s = c->next()) {
        check(c->row(out).ok(), "row");
        // Key plus payload length, matching SQLite's scan sum.
        sum += out[0].i + long(out[1].s.size());
        ++n;
    }
    t.scan = seconds(t0);
    // The scan must see exactly as many rows as were inserted.
    check(n == long(keys.size()), "scan count");
    check(db->close().ok(), "close");
    vfs.remove(path);
    return t;
}

void exec(sqlite3* db, const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK, sql); }

Times runSqlite(const std::string& path, const std::vector<int>& keys, const std::vector<int>& probes, long& sum) {
    Times t;
    // Deleting first lets page_size apply, since SQLite fixes the page size when the database is
    // created.
    std::remove(path.c_str());
    sqlite3* db;
    check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
    exec(db, "PRAGMA page_size=8192");
    // A negative cache_size is a size in KiB rather than a page count.
    exec(db, ("PRAGMA cache_size=-" + std::to_string(kCacheBytes / 1024)).c_str());
    exec(db, "PRAGMA journal_mode=DELETE");
    exec(db, "PRAGMA synchronous=FULL");
    exec(db, "PRAGMA locking_mode=EXCLUSIVE");
    exec(db, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT)");
    auto t0 = std::chrono::steady_clock::now();
    // BEGIN is inside the timed span, so the insert time covers the whole transaction.
    exec(db, "BEGIN");
    sqlite3_stmt* ins;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?)", -1, &ins, nullptr);
    for (int key : keys) {
        std::string v = payload(key);
        sqlite3_bind_int(ins, 1, key);
        // SQLITE_TRANSIENT makes SQLite take its own copy, because v is destroyed each iteration.
        sqlite3_bind_text(ins, 2, v.data(), int(v.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(ins) == SQLITE_DONE, "sqlite insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec(db, "COMMIT");
    t.insert = seconds(t0);
    t.megabytes = fileMegabytes(path);

    t0 = std::chrono::steady_clock::now();
    // This read transaction stays open through the scan and ends at the COMMIT below. The lookup
    // time therefore includes BEGIN, and the scan time includes COMMIT.
    exec(db, "BEGIN");
    sqlite3_stmt* sel;
    sqlite3_prepare_v2(db, "SELECT k, v FROM t WHERE k=?", -1, &sel, nullptr);
    for (int key : probes) {
        sqlite3_bind_int(sel, 1, key);
        check(sqlite3_step(sel) == SQLITE_ROW, "sqlite lookup");
        // The byte count from sqlite3_column_bytes taken after sqlite3_column_text gives the
        // text's length.
        std::string v(reinterpret_cast<const char*>(sqlite3_column_text(sel, 1)), size_t(sqlite3_column_bytes(sel, 1)));
        sum += long(v.size());
        sqlite3_reset(sel);
    }
    sqlite3_finalize(sel);
    t.lookup = seconds(t0);

    t0 = std::chrono::steady_clock::now();
    sqlite3_stmt* scan;
    sqlite3_prepare_v2(db, "SELECT k, v FROM t", -1, &scan, nullptr);
    long n = 0;
    while (sqlite3_step(scan) == SQLITE_ROW) {
        std::string v(reinterpret_cast<const char*>(sqlite3_column_text(scan, 1)),
                      size_t(sqlite3_column_bytes(scan, 1)));
        sum += sqlite3_column_int(scan, 0) + long(v.size());
        ++n;
    }
    sqlite3_finalize(scan);
    exec(db, "COMMIT");
    t.scan = seconds(t0);
    // Same row-count rule as the engine's scan.
    check(n == long(keys.size()), "sqlite scan count");
    sqlite3_close(db);
    std::remove(path.c_str());
    return t;
}

// Goals, as engine time / SQLite time.
constexpr double kInsertGoal = 1.5, kLookupGoal = 1.5, kScanGoal = 2.0;

// ratio = engine / SQLite; for example 1.2 s against 1.0 s gives 1.20, which meets a goal of 1.5.
void report(const char* what, double mine, double theirs, double goal) {
    double ratio = mine / theirs;
    std::printf("  %-28s engine %8.3f s   sqlite %8.3f s   ratio %5.2f   goal %4.2f %s\n", what, mine, theirs, ratio,
                goal, ratio <= goal ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    int rows = argc > 2 ? std::atoi(argv[2]) : 1000000;
    // The argument is in MiB, so 32 becomes 32 << 20 bytes.
    if (argc > 3) kCacheBytes = size_t(std::atoi(argv[3])) << 20;
    std::vector<int> sequential(size_t(rows), 0), shuffled;
    for (int i = 0; i < rows; ++i) sequential[size_t(i)] = i;
    shuffled = sequential;
    // A fixed seed gives the same shuffle and probes on every run.
    std::mt19937 rng(12345);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    std::vector<int> probes(kLookups);
    // Probes are drawn after the shuffle from the same generator, each in [0, rows).
    for (int& p : probes) p = int(rng() % unsigned(rows));

    std::printf("%d rows, 8192-byte pages, %zu MiB cache, rollback journal synced at commit\n", rows,
                kCacheBytes >> 20);
    long sumA = 0, sumB = 0;
    // VX_BENCH_ONLY=engine skips SQLite (for profiling).
    const char* only = std::getenv("VX_BENCH_ONLY");
    bool engineOnly = only && std::string(only) == "engine";
    for (const auto* keys : {&sequential, &shuffled}) {
        // Engine-only mode runs just the random-key case.
        if (engineOnly && keys == &sequential) continue;
        const char* name = keys == &sequential ? "sequential keys" : "random keys";
        Times a = runEngine(dir + "/bench_engine.db", *keys, probes, sumA);
        // Without SQLite, b copies a, so every ratio prints 1.00.
        Times b = engineOnly ? a : runSqlite(dir + "/bench_sqlite.db", *keys, probes, sumB);
        std::printf("%s:\n", name);
        report("insert, one transaction", a.insert, b.insert, kInsertGoal);
        report("100000 key lookups", a.lookup, b.lookup, kLookupGoal);
        report("full scan", a.scan, b.scan, kScanGoal);
        std::printf("  %-28s engine %8.1f MB  sqlite %8.1f MB\n", "file size", a.megabytes, b.megabytes);
    }
    // The sums add up over both key orders. They are compared only when SQLite also ran.
    check(engineOnly || sumA == sumB, "both engines read the same data");
    return 0;
}
