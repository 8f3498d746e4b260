// The file's bytes: header and page layout of a new file, what open
// accepts, and the order of encoded keys.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/database/store/dbtestutil.h"
#include "runtime/database/store/bytes.h"
#include "runtime/database/store/collation.h"
#include "runtime/database/store/format.h"
#include "runtime/database/store/record.h"

namespace vx {
namespace db {
namespace {

using namespace testutil;

// A new file is a 64-byte header followed by four pages of 8192 bytes: the catalog at page 0 and
// one leaf for each system table at pages 1 to 3.
TEST(DatabaseFormat, NewFileHoldsHeaderCatalogAndThreeSystemTables) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "a.db", db).ok());
    ASSERT_TRUE(db->close().ok());
    const auto& b = vfs.data("a.db")->bytes;
    ASSERT_EQ(b.size(), 64u + 4 * 8192u);
    // The next test changes the values at bytes 0 and 4, and open must then refuse the file with
    // NotDatabase.
    EXPECT_EQ(get32(&b[0]), 0xFEEDDBDBu);
    EXPECT_EQ(get32(&b[4]), 1u);
    EXPECT_EQ(get32(&b[12]), 0u);  // no transaction open
    EXPECT_EQ(get32(&b[20]), 0u);  // catalog root is page 0
    EXPECT_EQ(get32(&b[16]), 4u);  // three tables took identifiers 1..3
    // The rest of the header, bytes 24 to 63, must be zero.
    for (size_t i = 24; i < 64; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(get32(&b[64]), kCatalogLeaf);
    for (uint32_t n = 1; n <= 3; ++n) {
        // Each system table page stores its type at offset 0, its own page number at 4, and a
        // 16-bit used count at 16; a count of 0 means an empty leaf.
        const uint8_t* page = &b[64 + n * 8192];
        EXPECT_EQ(get32(page), kTableLeaf);
        EXPECT_EQ(get32(page + 4), n);
        EXPECT_EQ(get16(page + 16), 0u);
    }
    // The catalog lists the three system tables, in key order.
    std::vector<uint16_t> offs;
    // parsePage gives the offset of each record within page 0.
    ASSERT_TRUE(parsePage(&b[64], 0, offs).ok());
    ASSERT_EQ(offs.size(), 3u);
    std::vector<std::string> names;
    for (uint16_t o : offs) {
        // Each catalog record holds its length at 0, status 'A' at 2, the name length at 14 and
        // the name from 18; "sys$blob" therefore gives a length of 18 + 8 = 26.
        const uint8_t* r = &b[64 + o];
        EXPECT_EQ(r[2], 'A');
        EXPECT_EQ(get16(r), 18 + get32(r + 14));
        names.emplace_back(reinterpret_cast<const char*>(r + 18), get32(r + 14));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"sys$blob", "sys$fields", "sys$tables"}));
    // A clean close leaves no journal file behind.
    EXPECT_FALSE(vfs.exists("a.db-journal"));
}

TEST(DatabaseFormat, OpenRefusesForeignFiles) {
    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
        Err expected;
    };
    const Case cases[] = {
        {"magic", 0, 0xFEEDDBDC, Err::NotDatabase},
        {"version", 4, 2, Err::NotDatabase},
        {"catalog root past the file", 20, 99, Err::Corrupt},
    };
    // Each case changes one header field of a fresh file; a catalog root of 99 lies past the four
    // pages and must give Corrupt, and db must stay empty on failure.
    for (const Case& c : cases) {
        MemoryVfs vfs;
        std::unique_ptr<Database> db;
        ASSERT_TRUE(Database::create(vfs, "a.db", db).ok());
        db.reset();
        put32(&vfs.data("a.db")->bytes[c.offset], c.value);
        Status s = Database::open(vfs, "a.db", db);
        EXPECT_EQ(s.code, c.expected) << c.what << ": " << s.message;
        EXPECT_FALSE(db) << c.what;
    }
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    // Forty zero bytes are shorter than the 64-byte header and must give NotDatabase; a file that
    // does not exist only has to fail.
    vfs.put("short.db", std::vector<uint8_t>(40, 0));
    EXPECT_EQ(Database::open(vfs, "short.db", db).code, Err::NotDatabase);
    EXPECT_FALSE(Database::open(vfs, "missing.db", db).ok());
}

TEST(DatabaseFormat, CreateRefusesAnExistingFile) {
    MemoryVfs vfs;
    vfs.put("a.db", {1, 2, 3});
    std::unique_ptr<Database> db;
    EXPECT_EQ(Database::create(vfs, "a.db", db).code, Err::Exists);
    EXPECT_EQ(vfs.data("a.db")->bytes.size(), 3u);  // left alone
}

// Encodes one value as a key; an encoding failure is flagged, but the key is still returned.
std::string key(const Value& v) {
    std::string k;
    EXPECT_TRUE(keyFromValues({v}, k).ok());
    return k;
}

TEST(DatabaseFormat, KeysOrderLikeTheirValues) {
    // Each row: values in ascending order, all of one type.
    const std::vector<std::vector<Value>> ascending = {
        {Value::null(), Value::integer(INT32_MIN), Value::integer(-1), Value::integer(0), Value::integer(1),
         Value::integer(INT32_MAX)},
        {Value::smallint(-32768), Value::smallint(-1), Value::smallint(0), Value::smallint(32767)},
        {Value::real(-INFINITY), Value::real(-1e300), Value::real(-1), Value::real(-0.0), Value::real(0.0),
         Value::real(1e-300), Value::real(1), Value::real(INFINITY)},
        {Value::single(-2.5f), Value::single(-1), Value::single(0), Value::single(0.5f)},
        {Value::null(), Value::text(""), Value::text("abc"), Value::text("abcd"), Value::text("abd")},
        {Value::text("A"), Value::text("a"), Value::text("B"), Value::text("b")},
        {Value::text(std::string("a\0", 2)), Value::text(std::string("a\0b", 3)), Value::text("a\x01"),
         Value::text("a\x02")},
        {Value::boolean(false), Value::boolean(true)},
        {Value::date(-44, 3, 15), Value::date(0, 1, 1), Value::date(1999, 12, 31), Value::date(2000, 1, 1),
         Value::date(2000, 1, 2), Value::date(2000, 2, 1)},
        {Value::time(0, 0, 0), Value::time(0, 0, 0, 1), Value::time(9, 59, 59, 999999), Value::time(10, 0, 0),
         Value::time(23, 59, 59)},
    };
    // Within each group every neighbouring pair must compare strictly less as keys; null sorts
    // below the smallest integer and below empty text.
    for (const auto& row : ascending)
        for (size_t i = 0; i + 1 < row.size(); ++i)
            EXPECT_LT(compareKeys(key(row[i]), key(row[i + 1])), 0)
                << describe(row[i]) << " vs " << describe(row[i + 1]);
}

TEST(DatabaseFormat, TextWithNulBytesNeverEncodesLikeTwoColumns) {
    // ("a", "b") and the single text "a\0\x01b" must stay different keys.
    std::string two, one;
    ASSERT_TRUE(keyFromValues({Value::text("a"), Value::text("b")}, two).ok());
    ASSERT_TRUE(keyFromValues({Value::text(std::string("a\0\x01"
                                                       "b",
                                                       4)),
                               Value::null()},
                              one)
                    .ok());
    EXPECT_NE(two, one);
    // one without its last byte must not be a prefix of two, so a prefix search for the single
    // text never matches the two-column key.
    EXPECT_FALSE(keyHasPrefix(two, one.substr(0, one.size() - 1)));
    // Text without those two bytes encodes through the collation table alone.
    std::string k = key(Value::text("Ab"));
    // "Ab" becomes a 0x01 byte, each character mapped through kCollation, then a 0 byte.
    EXPECT_EQ(k, std::string("\x01") + char(kCollation['A']) + char(kCollation['b']) + '\0');
}

TEST(DatabaseFormat, ValuesSurviveTheRowRecord) {
    Row row = {Value::smallint(-7),
               Value::integer(-123456),
               Value::text("hello"),
               Value::single(1.5f),
               Value::real(-2.25),
               Value::date(2024, 2, 29),
               Value::time(13, 14, 15, 16),
               Value::boolean(true),
               Value::binary(std::string("\0\xff", 2)),
               Value::null()};
    std::string rec;
    // The row is encoded with id 42 and the 24-bit value 0x123456; decoding must give back the id
    // and every value unchanged.
    ASSERT_TRUE(encodeRow(42, row, 0x123456, rec).ok());
    uint32_t id;
    Row back;
    ASSERT_TRUE(decodeRow(reinterpret_cast<const uint8_t*>(rec.data()), rec.size(), row.size(), id, back).ok());
    EXPECT_EQ(id, 42u);
    ASSERT_EQ(back.size(), row.size());
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(back[i], row[i]) << i;
    EXPECT_EQ(back[5].dateYear(), 2024);
    // Byte 2 holds the status 'A', and bytes 3 to 5 hold the 24-bit value given to encodeRow.
    EXPECT_EQ(rec[2], 'A');
    EXPECT_EQ(get24(reinterpret_cast<const uint8_t*>(rec.data()) + 3), 0x123456u);
}

TEST(DatabaseFormat, NamesCompareWithTheFoldTable) {
    // Names match ignoring case and through the fold table, so 0x8a equals 0x80; a different
    // length or different punctuation does not match.
    EXPECT_TRUE(namesEqual("Sys$Tables", "sys$tables"));
    EXPECT_TRUE(namesEqual("\x8a", "\x80"));
    EXPECT_FALSE(namesEqual("abc", "abcd"));
    EXPECT_FALSE(namesEqual("a_b", "a-b"));
}

}  // namespace
}  // namespace db
}  // namespace vx
