// Untrusted bytes: every kind of damage to a page gives a "corrupt
// database" error from open, lookups, scans, inserts or the check, and
// never a crash, a hang or an out-of-bounds read.
#include <gtest/gtest.h>

#include <functional>

#include "tests/database/store/dbtestutil.h"
#include "runtime/database/store/bytes.h"
#include "runtime/database/store/format.h"

namespace vx {
namespace db {
namespace {

using namespace testutil;

// Page numbers read from the intact file, so each case can aim at the interior root of t or at the
// leaf that the root's first entry points to.
struct Layout {
    uint32_t root;  // interior root of table t
    uint32_t leaf;  // its first leaf
};

// Pages sit back to back after the file header, so page n starts at kHeaderSize + n * kPageSize;
// page 2, for example, starts two whole pages past the header.
uint8_t* page(std::vector<uint8_t>& b, uint32_t n) { return &b[kHeaderSize + size_t(n) * kPageSize]; }

// A named kind of damage; apply edits the closed file's raw bytes in place, using the page numbers
// in the Layout.
struct Damage {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const Layout&)> apply;
};

// Each case builds a fresh file, damages it, and then runs open, both scan directions, lookups,
// inserts and check. Any failure must be Corrupt, and at least one operation must fail.
TEST(DatabaseCorruption, DamagedPagesGiveErrorsNotCrashes) {
    const Damage cases[] = {
        {"record length 0", [](auto& b, auto& l) { put16(page(b, l.leaf) + kPageHeader, 0); }},
        {"record length past the used bytes", [](auto& b, auto& l) { put16(page(b, l.leaf) + kPageHeader, 9000); }},
        {"used length past the page", [](auto& b, auto& l) { put16(page(b, l.leaf) + kPgUsed, 8175); }},
        {"child page beyond the file",
         [](auto& b, auto& l) { put32(page(b, l.root) + kPageHeader + kIntChild, 99999); }},
        {"child is its own parent", [](auto& b, auto& l) { put32(page(b, l.root) + kPageHeader + kIntChild, l.root); }},
        {"every child is the same leaf",
         [](auto& b, auto& l) {
             uint8_t* p = page(b, l.root);
             // Each interior record starts with its 16-bit length, so o steps from record to
             // record until it reaches the page's used byte count, pointing every entry's child at
             // the same leaf.
             for (uint32_t o = kPageHeader; o < kPageHeader + get16(p + kPgUsed); o += get16(p + o))
                 put32(p + o + kIntChild, l.leaf);
         }},
        {"unknown type code in a row", [](auto& b, auto& l) { page(b, l.leaf)[kPageHeader + kRowFields + 1] = 4; }},
        {"text length past the record",
         [](auto& b, auto& l) { put32(page(b, l.leaf) + kPageHeader + kRowFields + 6 + 2, 0x7FFFFFFF); }},
        {"unknown page type", [](auto& b, auto& l) { put32(page(b, l.leaf) + kPgType, 0xBEEF0009); }},
        {"catalog page type on a table leaf", [](auto& b, auto& l) { put32(page(b, l.leaf) + kPgType, kCatalogLeaf); }},
        {"page holds another number", [](auto& b, auto& l) { put32(page(b, l.leaf) + kPgNumber, 7); }},
        {"bad status byte", [](auto& b, auto& l) { page(b, l.leaf)[kPageHeader + kRecStatus] = 'X'; }},
        {"interior page without entries", [](auto& b, auto& l) { put16(page(b, l.root) + kPgUsed, 0); }},
        {"catalog name length mismatch", [](auto& b, auto&) { put32(page(b, 0) + kPageHeader + kCatNameLength, 3); }},
        {"catalog record with length 0", [](auto& b, auto&) { put16(page(b, 0) + kPageHeader, 0); }},
        {"catalog root is a table leaf", [](auto& b, auto& l) { put32(&b[kHdrCatalogRoot], l.leaf); }},
        {"keys out of order",
         [](auto& b, auto& l) {
             // Records begin right after the page header, so r is the leaf's first row.
             uint8_t* r = page(b, l.leaf) + kPageHeader;
             put32(r + kRowFields + 2, 0x7FFFFFF0);  // first row's integer key becomes huge
         }},
        {"file cut inside the last page", [](auto& b, auto&) { b.resize(b.size() - kPageSize / 2); }},
    };
    // Each case gets its own in-memory file, so damage from one case never reaches the next.
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        MemoryVfs vfs;
        std::unique_ptr<Database> db;
        ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
        ASSERT_TRUE(makeKV(*db, "t").ok());
        for (int k = 0; k < 400; ++k) ASSERT_TRUE(putKV(*db, "t", k, std::string(100, 'v')).ok());
        Layout l;
        l.root = db->table("t")->tree.root;
        {
            PageRef p;
            ASSERT_TRUE(db->pager().get(l.root, p).ok());
            ASSERT_EQ(get32(p->data), kInterior);
            // The leaf is taken from the child field of the root's first entry before any damage
            // is applied.
            l.leaf = get32(p->data + kPageHeader + kIntChild);
        }
        // The file is closed before it is damaged, so the edit is made to the bytes the database
        // finished writing.
        ASSERT_TRUE(db->close().ok());
        d.apply(vfs.data("t.db")->bytes, l);

        Status s = Database::open(vfs, "t.db", db);
        // Open may reject the file itself; then the only demand is that the code is Corrupt, and
        // the remaining operations are skipped.
        if (!s) {
            EXPECT_EQ(s.code, Err::Corrupt) << s.message;
            continue;
        }
        bool sawCorrupt = false;
        // Success is accepted. Any failure must be Corrupt and carry "corrupt database" in its
        // message, and it marks the damage as seen.
        auto note = [&](const Status& st) {
            if (st.ok()) return;
            EXPECT_EQ(st.code, Err::Corrupt) << st.message;
            EXPECT_NE(st.message.find("corrupt database"), std::string::npos);
            sawCorrupt = true;
        };
        std::unique_ptr<Cursor> c;
        ASSERT_TRUE(db->openCursor("t", c).ok());
        int rows = 0;
        for (s = c->first(); s && c->valid() && rows < 10000; s = c->next()) {
            Row r;
            Status rs = c->row(r);
            note(rs);
            if (!rs) break;
            ++rows;
        }
        note(s);
        EXPECT_LT(rows, 10000) << "the scan does not end";
        // The backward scan keeps counting in the same variable, so its cap of 20000 allows it
        // another 10000 steps.
        for (s = c->last(); s && c->valid() && rows < 20000; s = c->prev()) ++rows;
        note(s);
        Row r;
        bool found;
        // Lookups at both ends and in the middle of the keys 0..399 that were written.
        for (int k : {0, 1, 200, 399}) note(db->find("t", {Value::integer(k)}, r, found));
        // Keys 1000 and -5 lie above and below every stored key, so the inserts reach both ends of
        // the tree.
        note(putKV(*db, "t", 1000, "new"));
        note(putKV(*db, "t", -5, "new"));
        note(db->check());
        // Every kind of damage must be reported by at least one operation; if all of them succeed,
        // the case fails.
        EXPECT_TRUE(sawCorrupt);
        (void)db->rollback();
    }
}

}  // namespace
}  // namespace db
}  // namespace vx
