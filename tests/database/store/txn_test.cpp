// Transactions: commit, rollback and recovery keep every committed row and
// no uncommitted one, whatever the transaction did to the tree.
#include <gtest/gtest.h>

#include <functional>

#include "tests/database/store/dbtestutil.h"
#include "tests/database/store/faultvfs.h"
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

}  // namespace
}  // namespace db
}  // namespace vx

namespace vx {
namespace db {
namespace {

uint32_t journalChecksum(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) h = (h ^ get32(p + i)) * 16777619u;
    for (; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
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
    ASSERT_GE(j.size(), 88u);
    put32(&j[16], 0x7FFFFFF0);  // page count before the transaction
    put32(&j[84], journalChecksum(j.data(), 84));
    std::unique_ptr<Database> again;
    Status s = Database::open(*after, "t.db", again);
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_NE(again->recovery(), Pager::Recovery::Journal);
    EXPECT_LT(after->data("t.db")->bytes.size(), 64u + 100 * 8192u);
    auto rows = readAll(*again, "t");
    EXPECT_EQ(rows.size(), 50u);
}

}  // namespace
}  // namespace db
}  // namespace vx
