// Tree shapes: the three ways a full leaf splits, with exact record sizes,
// splits that climb into full parents and new roots, and lookups of keys
// equal to a separator.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/database/store/dbtestutil.h"
#include "runtime/database/store/bytes.h"
#include "runtime/database/store/format.h"
#include "runtime/database/store/record.h"

namespace vx {
namespace db {
namespace {

using namespace testutil;

// A (k integer, v char) row record is 22 bytes plus the text.
constexpr int kRowOverhead = 22;

// Text long enough that the whole (k, v) record is exactly recordSize bytes. For example,
// payload(822) is 800 'x' characters. recordSize must be at least 22.
std::string payload(int recordSize) { return std::string(size_t(recordSize - kRowOverhead), 'x'); }

// One decoded interior-page entry: a count, the child page number and the raw separator key bytes.
struct Entry {
    uint32_t count;
    uint32_t child;
    std::string key;
};

// Decodes each interior record at fixed offsets: a 16-bit record length at 0, a 16-bit count at 6,
// a 32-bit child at 8, and key bytes from 12 to the record's end. The page tag is checked with
// EXPECT, so decoding continues after a mismatch.
std::vector<Entry> interiorEntries(Database& db, uint32_t page) {
    PageRef p;
    EXPECT_TRUE(db.pager().get(page, p).ok());
    EXPECT_EQ(get32(p->data), kInterior);
    std::vector<uint16_t> offs;
    EXPECT_TRUE(parsePage(p->data, page, offs).ok());
    std::vector<Entry> out;
    for (uint16_t o : offs) {
        const uint8_t* r = p->data + o;
        out.push_back({get16(r + 6), get32(r + 8), std::string(reinterpret_cast<const char*>(r + 12), get16(r) - 12)});
    }
    return out;
}

// Decodes every leaf record as a two-column row and returns the integer first column, in the order
// parsePage lists the records.
std::vector<int> leafKeys(Database& db, uint32_t page) {
    PageRef p;
    EXPECT_TRUE(db.pager().get(page, p).ok());
    EXPECT_EQ(get32(p->data), kTableLeaf);
    std::vector<uint16_t> offs;
    EXPECT_TRUE(parsePage(p->data, page, offs).ok());
    std::vector<int> keys;
    for (uint16_t o : offs) {
        uint32_t id;
        Row r;
        EXPECT_TRUE(decodeRow(p->data + o, get16(p->data + o), 2, id, r).ok());
        keys.push_back(int(r[0].i));
    }
    return keys;
}

// Builds the encoded key bytes for one integer, the same form as the separator bytes returned by
// interiorEntries.
std::string intKey(int k) {
    std::string s;
    keyFromValues({Value::integer(k)}, s);
    return s;
}

// leaves and counts hold one element for each root entry, in tree order.
struct SplitCase {
    const char* name;
    std::vector<std::pair<int, int>> before;  // key, record size
    std::pair<int, int> added;
    std::vector<std::vector<int>> leaves;  // leaf keys in tree order
    std::vector<uint32_t> counts;          // root entry counts
};

// Nine 822-byte records fill one leaf. Each case then adds one record and checks which records
// land on which leaf after the root turns into an interior page. In these cases, each entry's
// count equals the number of rows in its child leaf.
TEST(DatabaseTree, LeafSplitsFollowTheThreeCases) {
    const std::vector<std::pair<int, int>> nine = {{10, 822}, {20, 822}, {30, 822}, {40, 822}, {50, 822},
                                                   {60, 822}, {70, 822}, {80, 822}, {90, 822}};
    const SplitCase cases[] = {
        {"record fits the old page: the tail moves",
         nine,
         {15, 800},
         {{10, 15}, {20, 30, 40, 50, 60, 70, 80, 90}},
         {2, 8}},
        {"record and tail move together", nine, {85, 1700}, {{10, 20, 30, 40, 50, 60, 70, 80}, {85, 90}}, {8, 2}},
        {"record at the end moves alone", nine, {95, 800}, {{10, 20, 30, 40, 50, 60, 70, 80, 90}, {95}}, {9, 1}},
        {"record and tail each take a new page", {{10, 4000}, {20, 4000}}, {15, 4500}, {{10}, {15}, {20}}, {1, 1, 1}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryVfs vfs;
        std::unique_ptr<Database> db;
        ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
        ASSERT_TRUE(makeKV(*db, "t").ok());
        for (auto& r : c.before) ASSERT_TRUE(putKV(*db, "t", r.first, payload(r.second)).ok());
        // The old root leaf keeps its page number and becomes the first child; the new root is on
        // another page.
        uint32_t oldRoot = db->table("t")->tree.root;
        ASSERT_TRUE(putKV(*db, "t", c.added.first, payload(c.added.second)).ok());
        uint32_t root = db->table("t")->tree.root;
        ASSERT_NE(root, oldRoot);
        auto entries = interiorEntries(*db, root);
        ASSERT_EQ(entries.size(), c.leaves.size());
        EXPECT_EQ(entries[0].child, oldRoot);
        // The first entry carries no separator; it covers every key below the second entry's
        // separator.
        EXPECT_EQ(entries[0].key, "");
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(leafKeys(*db, entries[i].child), c.leaves[i]) << "leaf " << i;
            EXPECT_EQ(entries[i].count, c.counts[i]) << "entry " << i;
            if (i > 0) {
                // Each separator after the first equals the first key on its child leaf.
                EXPECT_EQ(entries[i].key, intKey(c.leaves[i][0])) << "separator " << i;
            }
        }
        // Freed bytes are zero, and the tree checks out after a reopen.
        PageRef p;
        ASSERT_TRUE(db->pager().get(oldRoot, p).ok());
        uint32_t used = get16(p->data + kPgUsed);
        // Every byte from the end of the used area to the end of the page must be zero after the
        // tail moved out.
        for (uint32_t i = kPageHeader + used; i < kPageSize; ++i) ASSERT_EQ(p->data[i], 0) << i;
        p.reset();
        // Reopening reads the tree back from the file, so check() validates what was written
        // rather than state held in memory.
        ASSERT_TRUE(db->close().ok());
        ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
        EXPECT_TRUE(db->check().ok());
        auto rows = readAll(*db, "t");
        EXPECT_EQ(rows.size(), c.before.size() + 1);
    }
}

// Five 1000-byte records, plus one of kPageCapacity - 5000 bytes, total exactly kPageCapacity. For
// example, the sixth record's text is that size minus 22. The page reports full use and no page is
// allocated.
TEST(DatabaseTree, RecordExactlyFillingThePageDoesNotSplit) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(makeKV(*db, "t").ok());
    for (int k = 1; k <= 5; ++k) ASSERT_TRUE(putKV(*db, "t", k, payload(1000)).ok());
    uint32_t pages = db->pager().pageCount();
    ASSERT_TRUE(putKV(*db, "t", 6, payload(int(kPageCapacity) - 5000)).ok());
    EXPECT_EQ(db->pager().pageCount(), pages);
    PageRef p;
    ASSERT_TRUE(db->pager().get(db->table("t")->tree.root, p).ok());
    EXPECT_EQ(get32(p->data), kTableLeaf);
    EXPECT_EQ(get16(p->data + kPgUsed), kPageCapacity);
    p.reset();
    // One byte more would not fit: the next row splits.
    ASSERT_TRUE(putKV(*db, "t", 7, payload(kRowOverhead)).ok());
    EXPECT_GT(db->pager().pageCount(), pages);
}

// This uses the same setup as the first split case, so key 20 becomes the root's separator.
// Lookup, duplicate rejection, removal and reinsertion are then checked for that exact key.
TEST(DatabaseTree, KeyEqualToASeparatorIsFoundAndNotDuplicated) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(makeKV(*db, "t").ok());
    for (int k = 10; k <= 90; k += 10) ASSERT_TRUE(putKV(*db, "t", k, payload(822)).ok());
    ASSERT_TRUE(putKV(*db, "t", 15, payload(800)).ok());  // separator: key 20
    auto entries = interiorEntries(*db, db->table("t")->tree.root);
    ASSERT_EQ(entries.size(), 2u);
    ASSERT_EQ(entries[1].key, intKey(20));
    Row r;
    bool found;
    ASSERT_TRUE(db->find("t", {Value::integer(20)}, r, found).ok());
    EXPECT_TRUE(found);
    EXPECT_EQ(putKV(*db, "t", 20, "again").code, Err::Duplicate);
    ASSERT_TRUE(db->remove("t", {Value::integer(20)}, found).ok());
    EXPECT_TRUE(found);
    ASSERT_TRUE(db->find("t", {Value::integer(20)}, r, found).ok());
    EXPECT_FALSE(found);
    ASSERT_TRUE(putKV(*db, "t", 20, "back").ok());
    ASSERT_TRUE(db->find("t", {Value::integer(20)}, r, found).ok());
    ASSERT_TRUE(found);
    EXPECT_EQ(r[1].s, "back");
    // The count is ten: nine original keys plus 15, with 20 removed and added back.
    EXPECT_EQ(readAll(*db, "t").size(), 10u);
}

// Long text keys leave room for only four separators per interior page, so
// a few dozen rows split full parents and grow the tree several levels.
TEST(DatabaseTree, SplitsClimbThroughFullParents) {
    // The test runs twice, once in ascending order and once shuffled with a fixed seed.
    for (bool shuffled : {false, true}) {
        SCOPED_TRACE(shuffled ? "random order" : "ascending order");
        MemoryVfs vfs;
        std::unique_ptr<Database> db;
        ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
        ASSERT_TRUE(db->createTable("t", {column("name", ColType::Char), column("n", ColType::Integer)}, {0}).ok());
        std::vector<int> order(300);
        for (int i = 0; i < 300; ++i) order[size_t(i)] = i;
        if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(7));
        // A five-digit zero-padded prefix keeps keys distinct and makes text order match numeric
        // order. That is why the cursor walk below sees n rise by one each step.
        auto name = [](int i) {
            char buf[8];
            snprintf(buf, sizeof buf, "%05d", i);
            return std::string(buf) + std::string(2000, 'k');
        };
        for (int i : order) ASSERT_TRUE(db->insert("t", {Value::text(name(i)), Value::integer(i)}).ok()) << i;
        // Depth: walk the leftmost path.
        int depth = 1;
        // Follows the first child of each interior page down to a leaf. depth counts every level,
        // leaf included.
        for (uint32_t page = db->table("t")->tree.root;; ++depth) {
            PageRef p;
            ASSERT_TRUE(db->pager().get(page, p).ok());
            if (get32(p->data) != kInterior) break;
            page = get32(p->data + kPageHeader + kIntChild);
        }
        EXPECT_GE(depth, 4);
        ASSERT_TRUE(db->check().ok());
        for (int i = 0; i < 300; ++i) {
            Row r;
            bool found;
            ASSERT_TRUE(db->find("t", {Value::text(name(i))}, r, found).ok());
            ASSERT_TRUE(found) << i;
            EXPECT_EQ(r[1].i, i);
            // The same key with a different n is still rejected.
            EXPECT_EQ(db->insert("t", {Value::text(name(i)), Value::integer(0)}).code, Err::Duplicate) << i;
        }
        ASSERT_TRUE(db->close().ok());
        ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
        std::unique_ptr<Cursor> c;
        ASSERT_TRUE(db->openCursor("t", c).ok());
        int n = 0;
        for (Status s = c->first(); c->valid(); s = c->next()) {
            ASSERT_TRUE(s.ok());
            Row r;
            ASSERT_TRUE(c->row(r).ok());
            EXPECT_EQ(r[1].i, n);
            ++n;
        }
        EXPECT_EQ(n, 300);
    }
}

// Eighty tables with names over 200 characters grow the catalog past one page. The catalog root in
// the pager and in the file header at kHdrCatalogRoot must both be nonzero.
TEST(DatabaseTree, CatalogRootSplitMovesTheHeaderRoot) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    auto name = [](int i) { return "table" + std::to_string(i) + std::string(200, 'n'); };
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(makeKV(*db, name(i)).ok()) << i;
    EXPECT_NE(db->pager().catalogRoot(), 0u);
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(putKV(*db, name(i), i, "row").ok());
    ASSERT_TRUE(db->close().ok());
    EXPECT_NE(get32(&vfs.data("t.db")->bytes[kHdrCatalogRoot]), 0u);
    ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
    ASSERT_EQ(db->tableNames().size(), 80u);
    for (int i = 0; i < 80; ++i) {
        auto rows = readAll(*db, name(i));
        ASSERT_EQ(rows.size(), 1u);
        // readAll is keyed by the integer key column, so the single row's key must be i.
        EXPECT_EQ(rows.begin()->first, i);
    }
    EXPECT_TRUE(db->check().ok());
}

// Keys are the even numbers 0 to 1998. The cases seek odd keys that fall between rows, keys before
// the first row and keys after the last, in each direction.
TEST(DatabaseTree, CursorsSeekRangesBothWays) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(makeKV(*db, "t").ok());
    for (int k = 0; k < 2000; k += 2) ASSERT_TRUE(putKV(*db, "t", k, payload(100)).ok());
    std::unique_ptr<Cursor> c;
    ASSERT_TRUE(db->openCursor("t", c).ok());
    struct Case {
        int key;
        Cursor::Seek op;
        int expected;  // -1: no row
    };
    const Case cases[] = {
        {500, Cursor::Seek::GE, 500}, {501, Cursor::Seek::GE, 502},   {500, Cursor::Seek::GT, 502},
        {500, Cursor::Seek::LE, 500}, {501, Cursor::Seek::LE, 500},   {500, Cursor::Seek::LT, 498},
        {-5, Cursor::Seek::GE, 0},    {-5, Cursor::Seek::LT, -1},     {0, Cursor::Seek::LT, -1},
        {1998, Cursor::Seek::GT, -1}, {5000, Cursor::Seek::LE, 1998},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(c->seek({Value::integer(k.key)}, k.op).ok());
        if (k.expected < 0) {
            EXPECT_FALSE(c->valid()) << k.key;
            continue;
        }
        ASSERT_TRUE(c->valid()) << k.key;
        Row r;
        ASSERT_TRUE(c->row(r).ok());
        EXPECT_EQ(r[0].i, k.expected) << k.key << " op " << int(k.op);
    }
    // Backwards over everything.
    int n = 0, expect = 1998;
    // Walks from last to first; expect starts at 1998 and drops by 2 for each row.
    for (Status s = c->last(); c->valid(); s = c->prev(), expect -= 2, ++n) {
        Row r;
        ASSERT_TRUE(c->row(r).ok());
        ASSERT_EQ(r[0].i, expect);
    }
    EXPECT_EQ(n, 1000);
    // Deleting under the cursor while walking forward visits every row once.
    ASSERT_TRUE(c->first().ok());
    int seen = 0;
    while (c->valid()) {
        Row r;
        ASSERT_TRUE(c->row(r).ok());
        if (r[0].i % 4 == 0) {
            ASSERT_TRUE(c->erase().ok());
        }
        ++seen;
        ASSERT_TRUE(c->next().ok());
    }
    EXPECT_EQ(seen, 1000);
    EXPECT_EQ(readAll(*db, "t").size(), 500u);
}

// The commit sets the point that rollback returns to, so after rollback the tables still exist but
// the page count and contents are unchanged.
TEST(DatabaseTree, SizeLimitsAreRefusedBeforeAnythingIsWritten) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(makeKV(*db, "t").ok());
    ASSERT_TRUE(db->createTable("s", {column("name", ColType::Char)}, {0}).ok());
    ASSERT_TRUE(db->commit().ok());
    uint32_t pages = db->pager().pageCount();
    // A text of kPageCapacity bytes plus row overhead cannot fit in a page.
    EXPECT_EQ(putKV(*db, "t", 1, std::string(kPageCapacity, 'x')).code, Err::TooLong);
    EXPECT_EQ(db->insert("s", {Value::text(std::string(kMaxKey, 'k'))}).code, Err::TooLong);
    std::vector<Column> cols;
    // 257 columns are refused and 256 are accepted.
    for (int i = 0; i < 257; ++i) cols.push_back(column("c" + std::to_string(i), ColType::Integer));
    EXPECT_EQ(db->createTable("wide", cols, {}).code, Err::TooManyColumns);
    cols.pop_back();
    EXPECT_TRUE(db->createTable("wide", cols, {}).ok());
    EXPECT_EQ(db->createTable("ts", {column("t", ColType::Timestamp)}, {}).code, Err::Unsupported);
    EXPECT_TRUE(db->rollback().ok());
    EXPECT_EQ(db->pager().pageCount(), pages);
    EXPECT_TRUE(readAll(*db, "t").empty());
    EXPECT_TRUE(db->check().ok());
}

TEST(DatabaseTree, LongValuesRoundTripThroughTheBlobTable) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(db->createTable("b",
                                {column("k", ColType::Integer), column("memo", ColType::LongVarchar),
                                 column("pic", ColType::LongVarbinary)},
                                {0})
                    .ok());
    // Each binary byte is char(i*7), so the value holds zeros and many different byte values, not
    // just text.
    std::string big(50000, 'm'), bin(9001, '\0');
    for (size_t i = 0; i < bin.size(); ++i) bin[i] = char(i * 7);
    ASSERT_TRUE(db->insert("b", {Value::integer(1), Value::longText(big), Value::longBinary(bin)}).ok());
    ASSERT_TRUE(db->insert("b", {Value::integer(2), Value::longText(""), Value::null()}).ok());
    ASSERT_TRUE(db->close().ok());
    ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
    Row r;
    bool found;
    ASSERT_TRUE(db->find("b", {Value::integer(1)}, r, found).ok());
    ASSERT_TRUE(found);
    EXPECT_EQ(r[1].s, big);
    EXPECT_EQ(r[2].s, bin);
    // The update supplies only two values, and the third column reads back as null afterwards.
    ASSERT_TRUE(db->update("b", {Value::integer(1)}, {Value::integer(1), Value::longText("short")}, found).ok());
    ASSERT_TRUE(db->find("b", {Value::integer(1)}, r, found).ok());
    EXPECT_EQ(r[1].s, "short");
    EXPECT_TRUE(r[2].isNull());
    // The old chunks are gone from sys$blob: only the new value's one chunk stays.
    std::unique_ptr<Cursor> c;
    ASSERT_TRUE(db->openCursor("sys$blob", c).ok());
    int chunks = 0;
    for (Status s = c->first(); c->valid(); s = c->next()) ++chunks;
    // The empty long text in row 2 leaves no chunk behind, since only one chunk remains in total.
    EXPECT_EQ(chunks, 1);
    // Key 2 is still taken, even though this row supplies fewer values.
    EXPECT_EQ(db->insert("b", {Value::integer(2), Value::longText("dup")}).code, Err::Duplicate);
}

// Table names are matched without regard to case, and a name equal to a system table counts as
// existing. Not-null, length, missing-table and read-only errors are each checked. The schema,
// including key order {1, 0}, must survive a reopen.
TEST(DatabaseTree, SchemaIsListedAndReloaded) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    ASSERT_TRUE(db->createTable("People",
                                {column("id", ColType::Integer, 0, true), column("name", ColType::Char, 20),
                                 column("born", ColType::Date)},
                                {1, 0})
                    .ok());
    ASSERT_TRUE(db->createTable("log", {column("line", ColType::Char)}, {}).ok());
    EXPECT_EQ(db->createTable("PEOPLE", {column("x", ColType::Integer)}, {}).code, Err::Exists);
    EXPECT_EQ(db->createTable("Sys$Tables", {column("x", ColType::Integer)}, {}).code, Err::Exists);
    ASSERT_TRUE(db->addColumn("people", column("height", ColType::Double)).ok());
    EXPECT_EQ(db->insert("people", {Value::null(), Value::text("x")}).code, Err::NotNull);
    EXPECT_EQ(db->insert("people", {Value::integer(1), Value::text(std::string(21, 'x'))}).code, Err::TooLong);
    EXPECT_EQ(db->insert("nobody", {Value::integer(1)}).code, Err::NoTable);
    EXPECT_EQ(db->insert("sys$tables", {Value::integer(99), Value::text("ghost")}).code, Err::ReadOnly);
    ASSERT_TRUE(
        db->insert("people", {Value::integer(1), Value::text("Ann"), Value::date(1990, 5, 6), Value::real(1.7)}).ok());
    uint32_t rowId;
    ASSERT_TRUE(db->insert("log", {Value::text("hello")}, &rowId).ok());
    ASSERT_TRUE(db->close().ok());
    ASSERT_TRUE(Database::open(vfs, "t.db", db).ok());
    // Names keep their original case. System tables such as sys$tables are not listed.
    EXPECT_EQ(db->tableNames(), (std::vector<std::string>{"People", "log"}));
    TableInfo* t = db->table("PEOPLE");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->columns.size(), 4u);
    EXPECT_EQ(t->columns[1].length, 20u);
    EXPECT_TRUE(t->columns[0].notNull);
    EXPECT_EQ(t->columns[3].type, ColType::Double);
    EXPECT_EQ(t->key, (std::vector<int>{1, 0}));
    Row r;
    bool found;
    // The key is column 1 then column 0, so find takes the name first and the id second.
    ASSERT_TRUE(db->find("people", {Value::text("Ann"), Value::integer(1)}, r, found).ok());
    ASSERT_TRUE(found);
    EXPECT_EQ(r[2].dateYear(), 1990);
    // log has no key, so its rows are found by the rowId that insert returned.
    ASSERT_TRUE(db->find("log", {Value::integer(int32_t(rowId))}, r, found).ok());
    ASSERT_TRUE(found);
    EXPECT_EQ(r[0].s, "hello");
}

}  // namespace
}  // namespace db
}  // namespace vx
