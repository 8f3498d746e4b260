// SQL text against SQLite, side by side in one run: 100,000 INSERT
// statements in one transaction, 10,000 SELECTs by key, an aggregate over a
// non-key column, an UPDATE of 10% of the rows (chosen by a non-key
// column) and an ORDER BY of a non-key column. SQLite gets the same SQL text
// (prepared, run and finalized per statement) and, printed beside, the same
// work through statements prepared once with bound values. File settings as
// in database_bench: 8192-byte pages, 16 MiB cache, rollback journal synced
// at commit, one process holding the file.
// Usage: database_sql_bench [folder for the files] [rows]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "runtime/database/sql/builtinengine.h"
#include "runtime/database/store/posix/posixvfs.h"
#include "runtime/database/sql/frontend.h"

using namespace vx::db;

namespace {

constexpr size_t kCacheBytes = 16u << 20;
// Number of key lookups, and of key probes drawn in makeWorkload.
constexpr int kSelects = 10000;
// The aggregate query is run this many times in each timed span.
constexpr int kAggregates = 5;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what.c_str());
        std::exit(1);
    }
}

double timed(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The SQL text and the matching raw values, index by index. This lets the prepared SQLite run bind
// exactly what the text statements spell out. probes[i] is the key inside selects[i].
struct Workload {
    std::vector<std::string> inserts, selects;
    std::vector<int> ids, qty, probes;
    std::vector<double> price;
    std::string aggregate = "select count(*), sum(qty), avg(price), max(qty) from items where qty >= 50";
    std::string update = "update items set name = 'changed', price = 0.5 where qty < 10";
    std::string orderBy = "select id, name, price from items order by price desc";
};

// The seed 4242 makes every run build the same rows. qty is in [0, 99] and price is a whole number
// of cents from 0 to 999.99.
Workload makeWorkload(int rows) {
    Workload w;
    std::mt19937 rng(4242);
    for (int i = 0; i < rows; ++i) {
        w.ids.push_back(i);
        w.qty.push_back(int(rng() % 100));
        w.price.push_back(double(rng() % 100000) / 100);
    }
    // Only the ids are shuffled, so ids[i] is paired with qty[i] and price[i] by position. The
    // values are no longer tied to the original index.
    std::shuffle(w.ids.begin(), w.ids.end(), rng);
    for (int i = 0; i < rows; ++i) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "insert into items (id, name, qty, price) values (%d, 'item number %d', %d, %.2f)",
                      w.ids[size_t(i)], w.ids[size_t(i)], w.qty[size_t(i)], w.price[size_t(i)]);
        w.inserts.push_back(buf);
    }
    for (int i = 0; i < kSelects; ++i) {
        // Each probe is an inserted id, so every SELECT must return a row.
        int k = int(rng() % unsigned(rows));
        w.probes.push_back(k);
        w.selects.push_back("select name, qty, price from items where id = " + std::to_string(k));
    }
    return w;
}

struct Times {
    double insert = 0, select = 0, aggregate = 0, update = 0, order = 0;
};

// Runs the same phases as the SQLite runs, through the engine's SQL front end. The Database is
// moved into the engine, and the front end keeps a pointer to the engine. fe is declared after
// engine, so it is destroyed first.
Times runEngine(const std::string& path, const Workload& w, long& sum) {
    Times t;
    PosixVfs vfs;
    vfs.remove(path);
    std::unique_ptr<Database> db;
    check(Database::create(vfs, path, db).ok(), "create");
    db->setCacheBytes(kCacheBytes);
    sql::BuiltinEngine engine(std::move(db));
    sql::FrontEnd fe(&engine);
    // Checks the front end's error flag after each statement and reports the statement with the
    // message.
    auto run = [&](const std::string& s) {
        fe.execute(s);
        check(!fe.error(), s + ": " + fe.errorMessage());
    };
    run("create table items (id integer, name varchar(40), qty integer, price double, primary key (id))");
    // Commits the schema outside the timing, so only the inserts and their commit are timed.
    run("commit");
    t.insert = timed([&] {
        for (const std::string& s : w.inserts) run(s);
        run("commit");
    });
    t.select = timed([&] {
        for (const std::string& s : w.selects) {
            std::unique_ptr<sql::RecordCursor> c = fe.select(s);
            // Only the first row is read. A missing key shows as eof and ends the run.
            check(c && !c->eof(), s);
            // Adds the name length and qty, columns 0 and 1 of the select list.
            sum += long(c->text(0).size()) + long(c->value(1).i);
        }
    });
    t.aggregate = timed([&] {
        for (int i = 0; i < kAggregates; ++i) {
            std::unique_ptr<sql::RecordCursor> c = fe.select(w.aggregate);
            check(c != nullptr, w.aggregate);
            // Column 1 of the aggregate is sum(qty).
            sum += long(c->value(1).i);
        }
    });
    t.update = timed([&] {
        // The commit, with its sync, is part of the update time.
        run(w.update);
        run("commit");
    });
    t.order = timed([&] {
        std::unique_ptr<sql::RecordCursor> c = fe.select(w.orderBy);
        check(c != nullptr, w.orderBy);
        // Reads every sorted row, adding its id.
        for (; !c->eof(); c->moveNext()) sum += long(c->value(0).i);
    });
    check(engine.close(), "close");
    vfs.remove(path);
    return t;
}

sqlite3* openSqlite(const std::string& path) {
    std::remove(path.c_str());
    sqlite3* db;
    check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
    for (const char* p : {"PRAGMA page_size=8192", "PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL",
                          "PRAGMA locking_mode=EXCLUSIVE"})
        check(sqlite3_exec(db, p, nullptr, nullptr, nullptr) == SQLITE_OK, p);
    std::string cache = "PRAGMA cache_size=-" + std::to_string(kCacheBytes / 1024);
    check(sqlite3_exec(db, cache.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, cache);
    check(sqlite3_exec(db, "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, qty INTEGER, price REAL)", nullptr,
                       nullptr, nullptr) == SQLITE_OK,
          "create");
    return db;
}

void exec(sqlite3* db, const std::string& s) {
    check(sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, s + ": " + sqlite3_errmsg(db));
}

// Steps a query to its end, adding what it reads to `sum`.
void drain(sqlite3_stmt* st, long& sum) {
    // Adds column 0 as an integer and, for multi-column results, the byte length of column 1. The
    // text and prepared runs share this, so their sums match.
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int(st, 0);
        if (sqlite3_column_count(st) > 1) sum += sqlite3_column_bytes(st, 1);
    }
}

// Prepares, steps and finalizes each statement, so its parse cost is timed along with it.
void runQuery(sqlite3* db, const std::string& s, long& sum) {
    sqlite3_stmt* st;
    check(sqlite3_prepare_v2(db, s.c_str(), -1, &st, nullptr) == SQLITE_OK, s);
    drain(st, sum);
    sqlite3_finalize(st);
}

// The SQL text, one statement at a time.
Times runSqliteText(const std::string& path, const Workload& w, long& sum) {
    Times t;
    sqlite3* db = openSqlite(path);
    t.insert = timed([&] {
        exec(db, "BEGIN");
        for (const std::string& s : w.inserts) exec(db, s);
        exec(db, "COMMIT");
    });
    t.select = timed([&] {
        for (const std::string& s : w.selects) runQuery(db, s, sum);
    });
    t.aggregate = timed([&] {
        for (int i = 0; i < kAggregates; ++i) runQuery(db, w.aggregate, sum);
    });
    t.update = timed([&] { exec(db, w.update); });
    t.order = timed([&] { runQuery(db, w.orderBy, sum); });
    sqlite3_close(db);
    std::remove(path.c_str());
    return t;
}

// The same work through statements prepared once.
Times runSqlitePrepared(const std::string& path, const Workload& w, long& sum) {
    Times t;
    sqlite3* db = openSqlite(path);
    t.insert = timed([&] {
        exec(db, "BEGIN");
        sqlite3_stmt* st;
        sqlite3_prepare_v2(db, "INSERT INTO items (id, name, qty, price) VALUES (?, ?, ?, ?)", -1, &st, nullptr);
        for (size_t i = 0; i < w.ids.size(); ++i) {
            std::string name = "item number " + std::to_string(w.ids[i]);
            sqlite3_bind_int(st, 1, w.ids[i]);
            sqlite3_bind_text(st, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 3, w.qty[i]);
            sqlite3_bind_double(st, 4, w.price[i]);
            check(sqlite3_step(st) == SQLITE_DONE, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec(db, "COMMIT");
    });
    t.select = timed([&] {
        sqlite3_stmt* st;
        sqlite3_prepare_v2(db, "SELECT name, qty, price FROM items WHERE id = ?", -1, &st, nullptr);
        for (int k : w.probes) {
            sqlite3_bind_int(st, 1, k);
            drain(st, sum);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    });
    // Prepared outside the timing and reset after each pass, so each of the kAggregates passes
    // reruns the query.
    sqlite3_stmt* agg;
    sqlite3_prepare_v2(db, w.aggregate.c_str(), -1, &agg, nullptr);
    t.aggregate = timed([&] {
        for (int i = 0; i < kAggregates; ++i) {
            drain(agg, sum);
            sqlite3_reset(agg);
        }
    });
    sqlite3_finalize(agg);
    sqlite3_stmt* up;
    sqlite3_prepare_v2(db, w.update.c_str(), -1, &up, nullptr);
    // One step runs the whole UPDATE; with no open transaction it commits, and syncs, on its own.
    t.update = timed([&] { check(sqlite3_step(up) == SQLITE_DONE, "update"); });
    sqlite3_finalize(up);
    sqlite3_stmt* ord;
    sqlite3_prepare_v2(db, w.orderBy.c_str(), -1, &ord, nullptr);
    t.order = timed([&] { drain(ord, sum); });
    sqlite3_finalize(ord);
    sqlite3_close(db);
    std::remove(path.c_str());
    return t;
}

// Goals, as engine time / SQLite time on the SQL text.
constexpr double kInsertGoal = 2.0, kSelectGoal = 2.0, kAggregateGoal = 1.5, kUpdateGoal = 2.5, kOrderGoal = 2.0;

// Met or missed is judged against the SQL-text time. The ratio to the prepared time is printed
// only for comparison.
void report(const char* what, double mine, double text, double prepared, double goal) {
    double ratio = mine / text;
    std::printf(
        "  %-34s engine %7.3f s  sqlite text %7.3f s  ratio %5.2f  goal %4.2f %-6s (sqlite prepared %7.3f s, "
        "ratio %5.2f)\n",
        what, mine, text, ratio, goal, ratio <= goal ? "met" : "missed", prepared, mine / prepared);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "/tmp";
    int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
    Workload w = makeWorkload(rows);
    long a = 0, b = 0, c = 0;
    Times mine = runEngine(dir + "/sql_bench_engine.db", w, a);
    Times text = runSqliteText(dir + "/sql_bench_sqlite.db", w, b);
    // Uses the same path as the text run; openSqlite deletes the file first.
    Times prepared = runSqlitePrepared(dir + "/sql_bench_sqlite.db", w, c);
    std::printf("%d rows, 8192-byte pages, 16 MiB cache, rollback journal synced at commit\n", rows);
    report((std::to_string(rows) + " INSERTs, one transaction").c_str(), mine.insert, text.insert, prepared.insert,
           kInsertGoal);
    report((std::to_string(kSelects) + " SELECTs by key").c_str(), mine.select, text.select, prepared.select,
           kSelectGoal);
    report((std::to_string(kAggregates) + " aggregates, non-key column").c_str(), mine.aggregate, text.aggregate,
           prepared.aggregate, kAggregateGoal);
    report("UPDATE of 10% by a non-key column", mine.update, text.update, prepared.update, kUpdateGoal);
    report("ORDER BY a non-key column", mine.order, text.order, prepared.order, kOrderGoal);
    // Both SQLite runs read the same rows with drain, so their sums must match; the engine's sum
    // is not compared.
    check(b == c, "SQLite read the same data both ways");
    return 0;
}
