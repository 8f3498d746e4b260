// Crash injection: a scripted series of transactions is stopped after its
// k-th file operation, for every k; reopening the files that remain gives
// exactly the last committed state (or the one whose commit was under way),
// with or without the writes that were not yet synced.
#include <gtest/gtest.h>

#include "tests/database/store/dbtestutil.h"
#include "tests/database/store/faultvfs.h"
#include "runtime/database/store/format.h"

namespace vx {
namespace db {
namespace {

using namespace testutil;

using State = std::map<std::string, std::map<int, std::string>>;

struct ScriptRun {
    State committed;  // last state whose commit returned success
    State inFlight;   // state a commit under way would make durable
    bool committing = false;
};

// Returns false as soon as an operation fails (the "process" stopped).
bool script(Database& db, ScriptRun& run) {
    State cur = run.committed;
    auto commit = [&]() {
        run.inFlight = cur;
        run.committing = true;
        bool ok = db.commit().ok();
        if (ok) {
            run.committing = false;
            run.committed = cur;
        }
        return ok;
    };
    auto put = [&](const std::string& t, int k, const std::string& v) {
        if (!putKV(db, t, k, v).ok()) return false;
        cur[t][k] = v;
        return true;
    };
    // 1: enough rows to split leaves and the root.
    for (int k = 0; k < 120; ++k)
        if (!put("t", k * 2, std::string(150, char('a' + k % 26)))) return false;
    if (!commit()) return false;
    // 2: deletes and updates.
    for (int k = 0; k < 120; k += 5) {
        bool found;
        if (!db.remove("t", {Value::integer(k * 2)}, found).ok()) return false;
        cur["t"].erase(k * 2);
    }
    for (int k = 1; k < 120; k += 7) {
        bool found;
        std::string v = "updated" + std::to_string(k);
        if (!db.update("t", {Value::integer(k * 2)}, {Value::integer(k * 2), Value::text(v)}, found).ok()) return false;
        if (found) cur["t"][k * 2] = v;
    }
    // Rows that grow: the new version's insert splits the leaf the old
    // version was just marked deleted on.
    for (int k = 3; k < 120; k += 11) {
        bool found;
        std::string v(900, char('A' + k % 26));
        if (!db.update("t", {Value::integer(k * 2)}, {Value::integer(k * 2), Value::text(v)}, found).ok()) return false;
        if (found) cur["t"][k * 2] = v;
    }
    if (!commit()) return false;
    // 3: a transaction that is rolled back.
    State before = cur;
    for (int k = 0; k < 60; ++k)
        if (!put("t", k * 2 + 1, std::string(300, 'r'))) return false;
    if (!db.rollback().ok()) return false;
    cur = before;
    // 4: a new table, then a large transaction that spills pages to the file.
    if (!makeKV(db, "u").ok()) return false;
    cur["u"];
    for (int k = 0; k < 700; ++k)
        if (!put("u", 1000 - k, std::string(200, 'u'))) return false;
    for (int k = 0; k < 40; ++k)
        if (!put("t", k * 2 + 1, "odd")) return false;
    if (!commit()) return false;
    return true;
}

State readState(Database& db) {
    State s;
    for (const std::string& t : db.tableNames()) s[t] = readAll(db, t);
    return s;
}

TEST(DatabaseCrash, EveryStopPointRecoversTheCommittedState) {
    // The baseline: a file with table t, committed before the script runs.
    auto prepare = [](FaultVfs& vfs, std::unique_ptr<Database>& db, ScriptRun& run) {
        ASSERT_TRUE(Database::create(vfs, "c.db", db).ok());
        db->setCacheBytes(16 * kPageSize);
        ASSERT_TRUE(makeKV(*db, "t").ok());
        ASSERT_TRUE(putKV(*db, "t", -1, "base").ok());
        ASSERT_TRUE(db->commit().ok());
        run.committed["t"][-1] = "base";
    };
    long total;
    {
        FaultVfs vfs;
        std::unique_ptr<Database> db;
        ScriptRun run;
        prepare(vfs, db, run);
        vfs.arm(FaultVfs::Mode::None, -1);
        ASSERT_TRUE(script(*db, run));
        total = vfs.ops;
        ASSERT_TRUE(db->close().ok());
        ASSERT_TRUE(Database::open(vfs, "c.db", db).ok());
        ASSERT_TRUE(readState(*db) == run.committed);
    }
    ASSERT_GT(total, 50);
    for (auto keep : {FaultVfs::Keep::AllWrites, FaultVfs::Keep::SyncedOnly}) {
        for (long k = 1; k <= total; ++k) {
            SCOPED_TRACE("stop at operation " + std::to_string(k) +
                         (keep == FaultVfs::Keep::AllWrites ? " keeping all writes" : " keeping synced writes"));
            FaultVfs vfs;
            std::unique_ptr<Database> db;
            ScriptRun run;
            prepare(vfs, db, run);
            vfs.arm(FaultVfs::Mode::Crash, k, keep);
            bool finished = script(*db, run);
            ASSERT_TRUE(vfs.crashed);
            // Only the last operation, removing the spent journal, may fail unseen.
            if (finished) {
                EXPECT_EQ(k, total);
            }
            bool wasCommitting = run.committing;
            db.reset();  // the process is gone: nothing more reaches the files
            auto after = vfs.afterCrash();
            {
                // Opened read-only first (no recovery can be written): the
                // reader sees the committed rows all the same.
                std::unique_ptr<Database> reader;
                Status r = Database::open(*after, "c.db", reader, true);
                ASSERT_TRUE(r.ok()) << r.message;
                State seen = readState(*reader);
                if (!(wasCommitting && seen == run.inFlight)) {
                    EXPECT_TRUE(seen == run.committed) << "read-only: rows in t: " << seen["t"].size();
                }
            }
            std::unique_ptr<Database> again;
            Status s = Database::open(*after, "c.db", again);
            ASSERT_TRUE(s.ok()) << s.message;
            EXPECT_FALSE(again->readOnly());
            ASSERT_TRUE(again->check().ok());
            State got = readState(*again);
            if (wasCommitting && got == run.inFlight) continue;
            EXPECT_TRUE(got == run.committed)
                << "rows in t: " << got["t"].size() << " expected " << run.committed["t"].size();
            ASSERT_TRUE(putKV(*again, "t", 99999, "later").ok());
            ASSERT_TRUE(again->close().ok());
        }
    }
}

}  // namespace
}  // namespace db
}  // namespace vx
