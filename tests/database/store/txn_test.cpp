// Transactions: commit, rollback and recovery keep every committed row and
// no uncommitted one, whatever the transaction did to the tree.
#include <gtest/gtest.h>

#include <functional>

#include "tests/database/store/dbtestutil.h"
#include "tests/database/store/faultvfs.h"
#include "runtime/database/store/journal.h"
#include "runtime/database/store/bytes.h"
#include "runtime/database/store/format.h"
#include "runtime/database/store/record.h"

namespace vx {
namespace db {
namespace {

using namespace testutil;

std::map<int, std::string> committedRows(int n) {
    std::map<int, std::string> m;
    for (int k = 0; k < n; ++k) m[k * 10] = "row" + std::to_string(k);
    return m;
}

void fill(Database& db, const std::string& table, const std::map<int, std::string>& rows) {
    for (auto& r : rows) ASSERT_TRUE(putKV(db, table, r.first, r.second).ok()) << r.first;
}

struct RollbackCase {
    const char* name;
    std::function<void(Database&)> change;  // run inside the transaction that is rolled back
};

TEST(DatabaseTransactions, RollbackRestoresTheCommittedState) {
    const std::string big(3000, 'b');
    const RollbackCase cases[] = {
        {"inserts that split leaves and the table's root",
         [&](Database& db) {
             for (int k = 1; k < 2000; k += 10) ASSERT_TRUE(putKV(db, "t", k, big).ok());
         }},
        {"a row inserted and deleted",
         [](Database& db) {
             bool found;
             ASSERT_TRUE(putKV(db, "t", 5, "new").ok());
             ASSERT_TRUE(db.remove("t", {Value::integer(5)}, found).ok() && found);
         }},
        {"a row updated twice",
         [](Database& db) {
             bool found;
             ASSERT_TRUE(db.update("t", {Value::integer(10)}, {Value::integer(10), Value::text("u1")}, found).ok());
             ASSERT_TRUE(found);
             ASSERT_TRUE(db.update("t", {Value::integer(10)}, {Value::integer(10), Value::text("u2")}, found).ok());
             ASSERT_TRUE(found);
         }},
        {"a row deleted, then its key inserted again",
         [](Database& db) {
             bool found;
             ASSERT_TRUE(db.remove("t", {Value::integer(20)}, found).ok() && found);
             ASSERT_TRUE(putKV(db, "t", 20, "other").ok());
         }},
        {"tables created until the catalog's root splits",
         [](Database& db) {
             for (int i = 0; i < 60; ++i) ASSERT_TRUE(makeKV(db, "n" + std::to_string(i) + std::string(200, 'x')).ok());
             ASSERT_NE(db.pager().catalogRoot(), 0u);
         }},
        {"rows deleted everywhere",
         [](Database& db) {
             bool found;
             for (int k = 0; k < 300; k += 3) ASSERT_TRUE(db.remove("t", {Value::integer(k * 10)}, found).ok());
         }},
    };
    for (const RollbackCase& c : cases) {
        for (size_t cachePages : {size_t(16), size_t(4096)}) {
            SCOPED_TRACE(std::string(c.name) + (cachePages == 16 ? ", small cache" : ", large cache"));
            MemoryVfs vfs;
            std::unique_ptr<Database> db;
            ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
            db->setCacheBytes(cachePages * kPageSize);
            ASSERT_TRUE(makeKV(*db, "t").ok());
            auto rows = committedRows(300);
            fill(*db, "t", rows);
            ASSERT_TRUE(db->commit().ok());
            uint32_t pages = db->pager().pageCount();
            c.change(*db);
            ASSERT_TRUE(db->inTransaction());
            ASSERT_TRUE(db->rollback().ok());
            EXPECT_EQ(readAll(*db, "t"), rows);
            EXPECT_EQ(db->tableNames(), std::vector<std::string>{"t"});
            EXPECT_EQ(db->pager().pageCount(), pages);
            EXPECT_TRUE(db->check().ok());
            ASSERT_TRUE(db->close().ok());
            EXPECT_EQ(vfs.data("t.db")->bytes.size(), kHeaderSize + pages * kPageSize);
            ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
            EXPECT_EQ(readAll(*db, "t"), rows);
            EXPECT_TRUE(db->check().ok());
        }
    }
}

TEST(DatabaseTransactions, RolledBackCreateTableLeavesNothingBehind) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(makeKV(*db, "gone").ok());
    ASSERT_TRUE(putKV(*db, "gone", 1, "x").ok());
    ASSERT_TRUE(db->rollback().ok());
    EXPECT_EQ(db->table("gone"), nullptr);
    EXPECT_TRUE(db->tableNames().empty());
    EXPECT_EQ(putKV(*db, "gone", 1, "x").code, Err::NoTable);
    ASSERT_TRUE(makeKV(*db, "gone").ok());
    ASSERT_TRUE(db->commit().ok());
}

// Record generations keep 24 bits of a 32-bit counter: commits, rollbacks
// and the clean-up of deleted records must work on both sides of a wrap.
TEST(DatabaseTransactions, GenerationsWrapWithoutLosingRows) {
    for (uint32_t start : {0x00FFFFFCu, 0xFFFFFFFCu, 0x01000000u}) {
        SCOPED_TRACE(start);
        MemoryVfs vfs;
        std::unique_ptr<Database> db;
        ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
        ASSERT_TRUE(makeKV(*db, "t").ok());
        auto rows = committedRows(50);
        fill(*db, "t", rows);
        ASSERT_TRUE(db->close().ok());
        put32(&vfs.data("t.db")->bytes[kHdrGeneration], start);
        for (int round = 0; round < 8; ++round) {
            ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
            bool found;
            ASSERT_TRUE(db->remove("t", {Value::integer(round * 10)}, found).ok() && found);
            rows.erase(round * 10);
            ASSERT_TRUE(db->commit().ok());
            ASSERT_TRUE(putKV(*db, "t", 1000 + round, "rolled back").ok());
            ASSERT_TRUE(db->remove("t", {Value::integer(490)}, found).ok() && found);
            ASSERT_TRUE(db->rollback().ok());
            EXPECT_EQ(readAll(*db, "t"), rows);
            ASSERT_TRUE(db->close().ok());
        }
        ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
        EXPECT_EQ(readAll(*db, "t"), rows);
        EXPECT_TRUE(db->check().ok());
    }
}

TEST(DatabaseTransactions, FailedCommitWriteReportsAndKeepsTheFlag) {
    for (long failAt = 1; failAt <= 12; ++failAt) {
        SCOPED_TRACE(failAt);
        FaultVfs vfs;
        std::unique_ptr<Database> db;
        ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
        ASSERT_TRUE(makeKV(*db, "t").ok());
        auto rows = committedRows(100);
        fill(*db, "t", rows);
        ASSERT_TRUE(db->commit().ok());
        ASSERT_TRUE(putKV(*db, "t", 5, "pending").ok());
        vfs.arm(FaultVfs::Mode::FailOnce, failAt);
        Status s = db->commit();
        if (s.ok()) {
            rows[5] = "pending";  // the failure came after the commit was done
        } else {
            EXPECT_EQ(s.code, Err::Io);
            EXPECT_TRUE(db->inTransaction());
            EXPECT_EQ(get32(&vfs.inner.data("t.db")->durable[kHdrTxnOpen]), 1u);
            ASSERT_TRUE(db->rollback().ok());
        }
        vfs.arm(FaultVfs::Mode::None, -1);
        EXPECT_EQ(readAll(*db, "t"), rows);
        ASSERT_TRUE(db->close().ok());
        ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
        EXPECT_EQ(readAll(*db, "t"), rows);
    }
}

// An update whose longer new version splits the leaf marks the old version
// deleted first: a write failing at any point of it must not let a commit
// keep the row without either version.
TEST(DatabaseTransactions, UpdateFailingHalfWayKeepsTheRow) {
    for (long failAt = 1; failAt <= 12; ++failAt) {
        SCOPED_TRACE(failAt);
        FaultVfs vfs;
        std::unique_ptr<Database> db;
        ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
        ASSERT_TRUE(makeKV(*db, "t").ok());
        auto rows = committedRows(100);
        fill(*db, "t", rows);
        ASSERT_TRUE(db->commit().ok());
        const std::string longer(7000, 'g');
        vfs.arm(FaultVfs::Mode::FailOnce, failAt);
        bool found = false;
        Status s = db->update("t", {Value::integer(50)}, {Value::integer(50), Value::text(longer)}, found);
        vfs.arm(FaultVfs::Mode::None, -1);
        if (s.ok()) {
            EXPECT_TRUE(found);
            rows[50] = longer;
        }
        if (!db->commit().ok()) {
            ASSERT_TRUE(db->rollback().ok());
        }
        EXPECT_EQ(readAll(*db, "t"), rows);
        ASSERT_TRUE(db->close().ok());
        ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
        EXPECT_EQ(readAll(*db, "t"), rows);
        EXPECT_TRUE(db->check().ok());
    }
}

TEST(DatabaseTransactions, ReadOnlyDatabasesRefuseChanges) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(makeKV(*db, "t").ok());
    ASSERT_TRUE(putKV(*db, "t", 1, "one").ok());
    ASSERT_TRUE(db->close().ok());
    auto before = vfs.data("t.db")->bytes;
    for (bool fileReadOnly : {false, true}) {
        SCOPED_TRACE(fileReadOnly ? "read-only file" : "opened read-only");
        vfs.data("t.db")->readOnly = fileReadOnly;
        ASSERT_TRUE(Database::open(vfs, "t.db", db, !fileReadOnly).ok());
        EXPECT_TRUE(db->readOnly());
        bool found;
        EXPECT_EQ(putKV(*db, "t", 2, "two").code, Err::ReadOnly);
        EXPECT_EQ(db->remove("t", {Value::integer(1)}, found).code, Err::ReadOnly);
        EXPECT_EQ(makeKV(*db, "u").code, Err::ReadOnly);
        EXPECT_EQ(readAll(*db, "t").size(), 1u);
        EXPECT_TRUE(db->commit().ok());
        EXPECT_TRUE(db->close().ok());
        EXPECT_EQ(vfs.data("t.db")->bytes, before);
    }
}

TEST(DatabaseTransactions, FailedCreateRemovesTheHalfWrittenFile) {
    for (long failAt = 1; failAt <= 6; ++failAt) {
        FaultVfs vfs;
        vfs.arm(FaultVfs::Mode::FailOnce, failAt);
        std::unique_ptr<Database> db;
        Status s = Database::create(vfs, "t.db", db);
        EXPECT_FALSE(s.ok()) << failAt;
        EXPECT_FALSE(db);
        vfs.arm(FaultVfs::Mode::None, -1);
        EXPECT_FALSE(vfs.exists("t.db")) << failAt;
    }
}

// A process that ends in the middle of a transaction (an unhandled
// exception, a kill) leaves the transaction flag set; the next open
// restores the committed state from the journal.
TEST(DatabaseTransactions, InterruptedTransactionIsRecoveredOnOpen) {
    FaultVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    db->setCacheBytes(16 * kPageSize);
    ASSERT_TRUE(makeKV(*db, "t").ok());
    auto rows = committedRows(500);
    fill(*db, "t", rows);
    ASSERT_TRUE(db->commit().ok());
    for (int k = 3; k < 5000; k += 10) {
        Status s = putKV(*db, "t", k, std::string(500, 'u'));
        ASSERT_TRUE(s.ok()) << k << ": " << s.message;
    }
    bool found;
    ASSERT_TRUE(db->remove("t", {Value::integer(0)}, found).ok());
    vfs.crashNow();
    auto after = vfs.afterCrash();
    EXPECT_EQ(get32(&after->data("t.db")->bytes[kHdrTxnOpen]), 1u);
    EXPECT_TRUE(after->exists("t.db-journal"));
    std::unique_ptr<Database> again;
    ASSERT_TRUE(Database::open(*after, "t.db", again).ok());
    EXPECT_EQ(again->recovery(), Pager::Recovery::Journal);
    EXPECT_FALSE(again->readOnly());
    EXPECT_EQ(readAll(*again, "t"), rows);
    EXPECT_TRUE(again->check().ok());
    EXPECT_FALSE(after->exists("t.db-journal"));
    ASSERT_TRUE(putKV(*again, "t", 1, "after").ok());
    ASSERT_TRUE(again->close().ok());
}

// A file left with the flag set and no journal (written by another program)
// is recovered by undoing the marks of the interrupted generation when the
// result checks out, and opened read-only otherwise.
TEST(DatabaseTransactions, FlagWithoutJournalIsUndoneOrOpenedReadOnly) {
    for (bool damage : {false, true}) {
        SCOPED_TRACE(damage ? "check fails" : "check passes");
        FaultVfs vfs;
        std::unique_ptr<Database> db;
        ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
        ASSERT_TRUE(makeKV(*db, "t").ok());
        auto rows = committedRows(100);
        fill(*db, "t", rows);
        ASSERT_TRUE(db->commit().ok());
        bool found;
        ASSERT_TRUE(putKV(*db, "t", 5, "uncommitted").ok());
        ASSERT_TRUE(db->remove("t", {Value::integer(10)}, found).ok() && found);
        // Stop at the header write of the commit: every page is in the file.
        // Pages: one table leaf (plus the journal entry, already written); the
        // commit writes the page, syncs, then writes the header: operation 3.
        vfs.arm(FaultVfs::Mode::Crash, 3);
        (void)db->commit();
        ASSERT_TRUE(vfs.crashed);
        auto after = vfs.afterCrash();
        after->remove("t.db-journal");
        auto& bytes = after->data("t.db")->bytes;
        ASSERT_EQ(get32(&bytes[kHdrTxnOpen]), 1u);
        // Damage: an unknown type code in the first row of table t (page 4).
        if (damage) bytes[kHeaderSize + 4 * kPageSize + kPageHeader + kRowFields + 1] = 99;
        auto original = bytes;
        std::unique_ptr<Database> again;
        Status opened = Database::open(*after, "t.db", again);
        ASSERT_TRUE(opened.ok()) << opened.message;
        if (damage) {
            EXPECT_EQ(again->recovery(), Pager::Recovery::ReadOnlyFallback);
            EXPECT_TRUE(again->readOnly());
            EXPECT_EQ(after->data("t.db")->bytes, original);
            continue;
        }
        EXPECT_EQ(again->recovery(), Pager::Recovery::Generation);
        EXPECT_FALSE(again->readOnly());
        EXPECT_EQ(readAll(*again, "t"), rows);
        ASSERT_TRUE(again->close().ok());
        EXPECT_EQ(get32(&after->data("t.db")->bytes[kHdrTxnOpen]), 0u);
    }
}

}  // namespace
}  // namespace db
}  // namespace vx

namespace vx {
namespace db {
namespace {

// Committed deletes leave `D` records in the file; reading the page again in
// a later transaction cuts them out, while a delete of the transaction in
// progress stays in place (and is skipped) until it commits.
TEST(DatabaseTransactions, CommittedDeletesAreCutWhenAPageIsRead) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(makeKV(*db, "t").ok());
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(putKV(*db, "t", k, "v").ok());
    ASSERT_TRUE(db->commit().ok());
    bool found;
    for (int k = 0; k < 10; k += 2) ASSERT_TRUE(db->remove("t", {Value::integer(k)}, found).ok() && found);
    auto recordsOnRoot = [&](Database& d, int& deleted) {
        PageRef p;
        EXPECT_TRUE(d.pager().get(d.table("t")->tree.root, p).ok());
        std::vector<uint16_t> offs;
        EXPECT_TRUE(parsePage(p->data, p->no, offs).ok());
        deleted = 0;
        for (uint16_t o : offs) deleted += p->data[o + kRecStatus] == kDeleted;
        return int(offs.size());
    };
    int deleted;
    EXPECT_EQ(recordsOnRoot(*db, deleted), 10);
    EXPECT_EQ(deleted, 5);
    ASSERT_TRUE(db->close().ok());
    ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
    EXPECT_EQ(recordsOnRoot(*db, deleted), 5);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(readAll(*db, "t").size(), 5u);
}

// A long session whose pages never leave the cache: the deletes of earlier
// transactions are cut when the page is next changed, so the table's one
// leaf holds at most the versions of the open transaction and the file
// stays small. Rollback still restores the committed state.
TEST(DatabaseTransactions, LongSessionsCutCommittedDeletesFromCachedPages) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(makeKV(*db, "t").ok());
    ASSERT_TRUE(db->commit().ok());
    const size_t emptySize = vfs.data("t.db")->bytes.size();
    bool found;
    for (int cycle = 0; cycle < 20000; ++cycle) {
        ASSERT_TRUE(putKV(*db, "t", 7, "payload " + std::to_string(cycle)).ok());
        ASSERT_TRUE(db->remove("t", {Value::integer(7)}, found).ok() && found);
        ASSERT_TRUE(db->commit().ok());
    }
    PageRef leaf;
    ASSERT_TRUE(db->pager().get(db->table("t")->tree.root, leaf).ok());
    std::vector<uint16_t> offs;
    ASSERT_TRUE(parsePage(leaf->data, leaf->no, offs).ok());
    EXPECT_LE(offs.size(), 2u) << "records on the leaf";
    leaf.reset();
    EXPECT_EQ(vfs.data("t.db")->bytes.size(), emptySize);

    ASSERT_TRUE(putKV(*db, "t", 8, "kept").ok());
    ASSERT_TRUE(db->commit().ok());
    ASSERT_TRUE(putKV(*db, "t", 9, "undone").ok());
    ASSERT_TRUE(db->remove("t", {Value::integer(8)}, found).ok() && found);
    ASSERT_TRUE(db->rollback().ok());
    EXPECT_EQ(readAll(*db, "t"), (std::map<int, std::string>{{8, "kept"}}));
    EXPECT_TRUE(db->check().ok());
}

}  // namespace
}  // namespace db
}  // namespace vx

namespace vx {
namespace db {
namespace {

uint32_t journalChecksum(const uint8_t* p, size_t n, uint32_t seed = 0) {
    uint32_t h = seed ^ 2166136261u;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) h = (h ^ get32(p + i)) * 16777619u;
    for (; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Rewrites a journal header's checksums after a change to the header.
void resealJournal(std::vector<uint8_t>& j) {
    put32(&j[kJHChecksum], journalChecksum(j.data(), kJHChecksum));
    put32(&j[kJHSyncedChecksum], journalChecksum(&j[kJHSynced], 4, get32(&j[kJHChecksum])));
}

// Files as a process killed in the middle of a transaction leaves them:
// `rows` committed rows, then a transaction that has written pages of its
// own to the file (a small cache spills them).
std::unique_ptr<MemoryVfs> interrupted(int rows) {
    FaultVfs vfs;
    std::unique_ptr<Database> db;
    EXPECT_TRUE(Database::create(vfs, "t.db", db).ok());
    db->setCacheBytes(16 * kPageSize);
    EXPECT_TRUE(makeKV(*db, "t").ok());
    for (int k = 0; k < rows; ++k) EXPECT_TRUE(putKV(*db, "t", k, std::string(300, 'c')).ok());
    EXPECT_TRUE(db->commit().ok());
    for (int k = 0; k < rows; k += 2) EXPECT_TRUE(putKV(*db, "t", rows + k, std::string(300, 'p')).ok());
    vfs.crashNow();
    return vfs.afterCrash();
}

// A process stopped at any file operation while creating a database leaves
// either no file under the name (and the next create succeeds) or the
// complete empty database.
TEST(DatabaseTransactions, CreationIsAllOrNothing) {
    for (auto keep : {FaultVfs::Keep::AllWrites, FaultVfs::Keep::SyncedOnly}) {
        bool finished = false;
        for (long at = 1; !finished && at < 200; ++at) {
            SCOPED_TRACE("stopped at operation " + std::to_string(at));
            FaultVfs vfs;
            vfs.arm(FaultVfs::Mode::Crash, at, keep);
            std::unique_ptr<Database> db;
            finished = Database::create(vfs, "t.db", db).ok() && !vfs.crashed;
            db.reset();
            if (finished) break;
            std::unique_ptr<MemoryVfs> after = vfs.afterCrash();
            if (after->exists("t.db")) {
                Status s = Database::open(*after, "t.db", db);
                ASSERT_TRUE(s.ok()) << s.message;
                EXPECT_EQ(db->recovery(), Pager::Recovery::None);
                EXPECT_TRUE(db->check().ok());
                EXPECT_TRUE(makeKV(*db, "k").ok());
            } else {
                Status s = Database::create(*after, "t.db", db);
                ASSERT_TRUE(s.ok()) << s.message;
                EXPECT_TRUE(makeKV(*db, "k").ok());
            }
            db.reset();  // before the files it reads
        }
        EXPECT_TRUE(finished);
    }
}

// A journal that checks out but names more pages than the file holds is not
// this file's: following it would grow the file without bound.
TEST(DatabaseTransactions, ForeignJournalIsNotReplayed) {
    FaultVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(makeKV(*db, "t").ok());
    for (int k = 0; k < 50; ++k) ASSERT_TRUE(putKV(*db, "t", k, "committed").ok());
    ASSERT_TRUE(db->commit().ok());
    ASSERT_TRUE(putKV(*db, "t", 1000, "pending").ok());
    vfs.crashNow();
    auto after = vfs.afterCrash();
    auto& j = after->data("t.db-journal")->bytes;
    ASSERT_GE(j.size(), size_t(kJournalHeader));
    put32(&j[kJHPageCount], 0x7FFFFFF0);  // page count before the transaction
    resealJournal(j);
    std::unique_ptr<Database> again;
    Status s = Database::open(*after, "t.db", again);
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_NE(again->recovery(), Pager::Recovery::Journal);
    EXPECT_LT(after->data("t.db")->bytes.size(), 64u + 100 * 8192u);
    auto rows = readAll(*again, "t");
    EXPECT_EQ(rows.size(), 50u);
}

// A journal beside the file that is not its own (another database's, left
// by a copy or a restore from a backup), or its own cut short or damaged,
// is never applied: the file opens read-only, byte for byte as it was, and
// the journal stays for whoever can tell what to do with it.
TEST(DatabaseTransactions, JournalsThatDoNotCheckOutAreKeptAndNotApplied) {
    struct Case {
        const char* name;
        std::function<void(MemoryVfs&)> damage;
    } cases[] = {
        {"another database's journal",
         [](MemoryVfs& v) { v.put("t.db-journal", interrupted(3000)->data("t.db-journal")->bytes); }},
        {"cut after its header", [](MemoryVfs& v) { v.data("t.db-journal")->bytes.resize(kJournalHeader); }},
        {"cut inside an entry",
         [](MemoryVfs& v) { v.data("t.db-journal")->bytes.resize(kJournalHeader + kJEntry + kJEntry / 2); }},
        {"an entry's image damaged", [](MemoryVfs& v) { v.data("t.db-journal")->bytes[kJournalHeader + 100] ^= 1; }},
        {"the page count raised",
         [](MemoryVfs& v) {
             auto& j = v.data("t.db-journal")->bytes;
             put32(&j[kJHPageCount], get32(&j[kJHPageCount]) + 1);
             resealJournal(j);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MemoryVfs> v = interrupted(2000);
        ASSERT_GE(get32(&v->data("t.db-journal")->bytes[kJHSynced]), 2u) << "the transaction wrote pages";
        c.damage(*v);
        const std::vector<uint8_t> file = v->data("t.db")->bytes;
        const std::vector<uint8_t> journal = v->data("t.db-journal")->bytes;
        std::unique_ptr<Database> db;
        Status s = Database::open(*v, "t.db", db);
        if (s) {
            EXPECT_TRUE(db->readOnly());
            EXPECT_EQ(db->recovery(), Pager::Recovery::ReadOnlyFallback);
            EXPECT_FALSE(putKV(*db, "t", 9999, "x").ok());
            db.reset();
        }
        EXPECT_TRUE(v->data("t.db")->bytes == file) << "the file changed";
        ASSERT_TRUE(v->exists("t.db-journal"));
        EXPECT_TRUE(v->data("t.db-journal")->bytes == journal) << "the journal changed";
    }
    // The same journal undamaged restores the committed rows.
    std::unique_ptr<MemoryVfs> v = interrupted(2000);
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::open(*v, "t.db", db).ok());
    EXPECT_EQ(db->recovery(), Pager::Recovery::Journal);
    EXPECT_EQ(readAll(*db, "t").size(), 2000u);
    EXPECT_TRUE(db->check().ok());
}

}  // namespace
}  // namespace db
}  // namespace vx
