// Rows by key: inserting, finding, updating and deleting them, with their
// long values in sys$blob.
#include "runtime/database/store/database.h"

#include <algorithm>

#include "runtime/database/store/bytes.h"
#include "runtime/database/store/record.h"
#include "runtime/database/store/tablewalk.h"

namespace vx {
namespace db {
namespace {

// Each sys$blob row holds at most this many bytes of a long value. For example, a 9000-byte value
// becomes chunks of 4000, 4000 and 1000 bytes with sequence 0, 1 and 2.
constexpr size_t kBlobChunk = 4000;

}  // namespace

// Refuses a change when the database won't take writes, when the table is one of the three system
// tables, or when a rollback has cleared the table's root. Every change path calls it before
// touching pages.
Status Database::writable(const TableInfo& t) {
    Status s = usable(true);
    if (!s) return s;
    if (&t == &sysTables_ || &t == &sysFields_ || &t == &sysBlob_)
        return Status(Err::ReadOnly, "the system table " + t.name + " is changed only through the schema");
    if (t.tree.root == kNoPage) return Status(Err::NoTable, "the table was rolled back");
    return Status();
}

// Returns the status unchanged. Only an Io or Corrupt failure inside a transaction sets failed_;
// other errors, such as a duplicate key, leave the transaction usable.
Status Database::track(Status s) {
    if (!s.ok() && pager_.inTransaction() && (s.code == Err::Io || s.code == Err::Corrupt)) failed_ = true;
    return s;
}

// Turns caller values into the stored key form. A table without a primary key takes exactly one
// Integer, the row identifier. A keyed table takes up to as many values as it has key columns, in
// key order, so fewer values give a prefix; null values skip the type check.
Status Database::keyFor(const TableInfo& t, const std::vector<Value>& values, std::string& out) {
    if (t.key.empty()) {
        if (values.size() != 1 || values[0].type != ColType::Integer)
            return Status(Err::Invalid, "a table without a primary key is reached by its row identifier");
        out = rowIdKey(uint32_t(values[0].i));
        return Status();
    }
    if (values.size() > t.key.size()) return Status(Err::Invalid, "more key values than key columns");
    for (size_t i = 0; i < values.size(); ++i)
        if (!values[i].isNull() && values[i].type != t.columns[size_t(t.key[i])].type)
            return Status(Err::Invalid, "key value of the wrong type for column " + t.columns[size_t(t.key[i])].name);
    return keyFromValues(values, out);
}

// Copies the input into out and pads missing trailing columns with nulls. It then checks each
// column: a null only where notNull is clear, an exact type match, and for Char a byte limit when
// length is above zero (zero means no limit).
Status Database::prepareRow(const TableInfo& t, const Row& in, Row& out) {
    if (in.size() > t.columns.size()) return Status(Err::NoColumn, "Unknown column");
    out = in;
    out.resize(t.columns.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const Column& c = t.columns[i];
        const Value& v = out[i];
        if (v.isNull()) {
            if (c.notNull) return Status(Err::NotNull, "NotNull column violation");
            continue;
        }
        if (v.type != c.type) return Status(Err::Invalid, "value of the wrong type for column " + c.name);
        if (c.type == ColType::Char && c.length > 0 && v.s.size() > c.length)
            return Status(Err::TooLong, "Insert failed: data too long");
    }
    return Status();
}

// Derives the key from the encoded record itself, so key and record always agree. The record
// carries the pager's current generation.
Status Database::insertPrepared(TableInfo& t, const Row& row, uint32_t rowId) {
    std::string rec, key;
    Status s = encodeRow(rowId, row, pager_.generation(), rec);
    if (!s) return s;
    s = rowKey(reinterpret_cast<const uint8_t*>(rec.data()), rec.size(), t.key, key);
    if (!s) return s;
    return treeInsert(t.tree, key, rec);
}

// Stores each long value as chunks in sys$blob under a fresh object id and leaves that id in v.i,
// where the row encoding keeps the reference. An empty value writes no chunks but still gets an
// id. Each chunk row takes its own identifier from takeObject.
Status Database::writeLongValues(Row& row) {
    for (Value& v : row) {
        if (!isLong(v.type)) continue;
        uint32_t id = pager_.takeObject();
        for (size_t off = 0, seq = 0; off < v.s.size(); off += kBlobChunk, ++seq) {
            Status s = insertPrepared(
                sysBlob_,
                {Value::integer(int32_t(id)), Value::integer(int32_t(seq)), Value::binary(v.s.substr(off, kBlobChunk))},
                pager_.takeObject());
            if (!s) return Status(s.code, "Error writing BLOB: " + s.message);
        }
        v.i = id;
    }
    return Status();
}

Status Database::readLongValues(Row& row) {
    for (Value& v : row) {
        if (!isLong(v.type)) continue;
        std::string prefix;
        // Prefix of one blob id. sys$blob is keyed by (blob, sequence), so the walk meets the
        // chunks in sequence order and appending them rebuilds the value.
        keyFromValues({Value::integer(int32_t(v.i))}, prefix);
        v.s.clear();
        Status s = eachRow(sysBlob_.tree, prefix, 3, [&](const Row& r) {
            if (r[2].type != ColType::Binary) return corrupt("bad sys$blob row");
            v.s += r[2].s;
            return Status();
        });
        if (!s) return s;
    }
    return Status();
}

Status Database::deleteLongValues(const Row& row) {
    for (const Value& v : row) {
        if (!isLong(v.type)) continue;
        // Probes sequence 0, 1, 2 and so on, marking each chunk found as deleted. The first
        // missing sequence ends the value, which matches the gap-free numbering that
        // writeLongValues produces.
        for (int32_t seq = 0;; ++seq) {
            std::string key;
            keyFromValues({Value::integer(int32_t(v.i)), Value::integer(seq)}, key);
            PageRef page;
            uint16_t off;
            bool found;
            Status s = treeFind(sysBlob_.tree, key, page, off, found, true);
            if (!s) return s;
            if (!found) break;
            s = pager_.markModified(page.get());
            if (!s) return s;
            setRecordStatus(page->data + off, kDeleted, pager_.generation());
        }
    }
    return Status();
}

// Decodes the old row first, because the blob ids of its long values are needed after the record
// is marked deleted. The page reference is dropped before deleteLongValues searches and changes
// the sys$blob tree.
Status Database::eraseAt(TableInfo& t, PageRef& page, uint16_t offset) {
    const uint8_t* rec = page->data + offset;
    uint32_t rowId;
    Row old;
    Status s = decodeRow(rec, get16(rec), t.columns.size(), rowId, old);
    if (!s) return s;
    s = pager_.markModified(page.get());
    if (!s) return s;
    setRecordStatus(page->data + offset, kDeleted, pager_.generation());
    page.reset();
    ++changes_;
    return deleteLongValues(old);
}

Status Database::insert(const std::string& tableName, const Row& in, uint32_t* rowIdOut) {
    TableInfo* t = table(tableName);
    if (!t) {
        // For an unknown name, a database that can't take writes reports that condition instead of
        // the missing table.
        Status s = usable(true);
        if (!s) return s;
        return Status(Err::NoTable, "Insert failed because table '" + tableName + "' doesn't exist");
    }
    return insert(*t, in, rowIdOut);
}

Status Database::insert(TableInfo& t, const Row& in, uint32_t* rowIdOut) {
    ChangeGuard guard(*this);
    Status s = writable(t);
    if (!s) return s;
    s = prepareRow(t, in, scratchRow_);
    if (!s) return s;
    Row& row = scratchRow_;
    bool hasLong = std::any_of(row.begin(), row.end(), [](const Value& v) { return isLong(v.type); });
    std::string& rec = scratchRecord_;
    std::string& key = scratchKey_;
    if (hasLong) {
        // Size, key and duplicate checks come before the long values are written.
        s = encodeRow(0, row, 0, rec);
        if (!s) return s;
        s = rowKey(reinterpret_cast<const uint8_t*>(rec.data()), rec.size(), t.key, key);
        if (!s) return s;
        if (key.size() > kMaxKey) return Status(Err::TooLong, "Insert failed: key too long");
        // The duplicate probe runs only for keyed tables; an unkeyed table's real key comes from a
        // fresh row identifier.
        if (!t.key.empty()) {
            PageRef page;
            uint16_t off;
            bool found;
            s = track(treeFind(t.tree, key, page, off, found));
            if (!s) return s;
            if (found) return Status(Err::Duplicate, "Insert failed: primary key violation");
        }
        // Long values are written only after every rejection above, so a refused row leaves no
        // chunks. After this call each long value carries its blob id in i, which the second
        // encoding stores.
        s = track(writeLongValues(row));
        if (!s) return s;
    }
    // The record is encoded again with the real identifier and generation. For a table without a
    // primary key, the final key also comes from this identifier.
    uint32_t rowId = pager_.takeObject();
    s = encodeRow(rowId, row, pager_.generation(), rec);
    if (!s) return s;
    s = rowKey(reinterpret_cast<const uint8_t*>(rec.data()), rec.size(), t.key, key);
    if (!s) return s;
    s = track(treeInsert(t.tree, key, rec));
    if (!s) return s;
    ++changes_;
    if (rowIdOut) *rowIdOut = rowId;
    return Status();
}

Status Database::find(const std::string& tableName, const std::vector<Value>& keyValues, Row& out, bool& found) {
    found = false;
    TableInfo* t = table(tableName);
    if (!t) {
        Status s = usable(false);
        if (!s) return s;
        return Status(Err::NoTable, "table '" + tableName + "' doesn't exist");
    }
    return find(*t, keyValues, out, found);
}

Status Database::find(TableInfo& t, const std::vector<Value>& keyValues, Row& out, bool& found) {
    found = false;
    Status s = usable(false);
    if (!s) return s;
    if (t.tree.root == kNoPage) return Status(Err::NoTable, "the table was rolled back");
    std::string& key = scratchKey_;
    s = keyFor(t, keyValues, key);
    if (!s) return s;
    PageRef page;
    uint16_t off;
    s = treeFind(t.tree, key, page, off, found);
    if (!s || !found) return s;
    uint32_t rowId;
    const uint8_t* rec = page->data + off;
    // The page reference is dropped after decoding and before readLongValues walks sys$blob to
    // fill in the long values.
    s = decodeRow(rec, get16(rec), t.columns.size(), rowId, out);
    page.reset();
    if (!s) return s;
    return readLongValues(out);
}

// The table a change by key goes to and the key's stored form, once the
// database takes changes and the table may be written.
Status Database::writableRow(const std::string& tableName, const std::vector<Value>& keyValues, TableInfo*& t,
                             std::string& key) {
    Status s = usable(true);
    if (!s) return s;
    t = table(tableName);
    if (!t) return Status(Err::NoTable, "table '" + tableName + "' doesn't exist");
    s = writable(*t);
    if (!s) return s;
    return keyFor(*t, keyValues, key);
}

// A key that matches no row returns success with found false.
Status Database::remove(const std::string& tableName, const std::vector<Value>& keyValues, bool& found) {
    ChangeGuard guard(*this);
    found = false;
    TableInfo* t = nullptr;
    std::string key;
    Status s = writableRow(tableName, keyValues, t, key);
    if (!s) return s;
    PageRef page;
    uint16_t off;
    s = track(treeFind(t->tree, key, page, off, found, true));
    if (!s || !found) return s;
    return track(eraseAt(*t, page, off));
}

Status Database::update(const std::string& tableName, const std::vector<Value>& keyValues, const Row& in, bool& found) {
    ChangeGuard guard(*this);
    found = false;
    TableInfo* t = nullptr;
    std::string key;
    Status s = writableRow(tableName, keyValues, t, key);
    if (!s) return s;
    Row row;
    s = prepareRow(*t, in, row);
    if (!s) return s;
    std::string rec, newKey;
    // A trial encoding with identifier and generation zero yields the new key and rejects an
    // oversized row before anything changes.
    s = encodeRow(0, row, 0, rec);
    if (!s) return s;
    s = rowKey(reinterpret_cast<const uint8_t*>(rec.data()), rec.size(), t->key, newKey);
    if (!s) return s;
    if (newKey.size() > kMaxKey) return Status(Err::TooLong, "Update failed: key too long");
    // An unkeyed table is addressed by row identifier, which the update keeps, so its key can't
    // change. hasLong checks the table's column types, not the values, so any table with a long
    // column takes the slow path.
    bool sameKey = t->key.empty() || newKey == key;
    bool hasLong = std::any_of(t->columns.begin(), t->columns.end(), [](const Column& c) { return isLong(c.type); });
    if (sameKey && !hasLong) {
        // The new version replaces the old in the same leaf with one descent:
        // it takes the old record's identifier and the open generation.
        const uint32_t generation = pager_.generation();
        uint8_t* r = reinterpret_cast<uint8_t*>(&rec[0]);
        setRecordStatus(r, kLive, generation);
        const size_t columns = t->columns.size();
        // The callback receives the old record. It copies the old row identifier into the new
        // record and returns the result of checking the old record.
        s = track(treeReplace(t->tree, key, rec, generation, found, [&](const uint8_t* old, size_t len) {
            put32(r + kRowId, get32(old + kRowId));
            return checkRow(old, len, columns);
        }));
        if (found) ++changes_;
        // Once a row was found, a failure fails the transaction for any error code, not only the
        // Io and Corrupt codes that track catches.
        if (!s && found && pager_.inTransaction()) failed_ = true;
        return s;
    }
    PageRef page;
    uint16_t off;
    s = track(treeFind(t->tree, key, page, off, found, true));
    if (!s || !found) return s;
    // The new version keeps the old row identifier across the delete and insert.
    uint32_t rowId = get32(page->data + off + kRowId);
    // A changed primary key must not land on another row's key. The probe runs before the old
    // version is erased.
    if (!t->key.empty() && newKey != key) {
        PageRef other;
        uint16_t o;
        bool clash;
        s = track(treeFind(t->tree, newKey, other, o, clash));
        if (!s) return s;
        if (clash) return Status(Err::Duplicate, "Update failed: primary key violation");
    }
    // An update deletes the old version and inserts the new one.
    s = track(eraseAt(*t, page, off));
    if (s) s = track(writeLongValues(row));
    if (s) s = track(insertPrepared(*t, row, rowId));
    // A failure at any of the three steps can leave the old version gone without the new one, so
    // any error inside a transaction marks the transaction failed.
    if (!s && pager_.inTransaction()) failed_ = true;
    return s;
}

// Allows system tables too. The cursor holds a pointer to the TableInfo, and loadSchema keeps or
// retires such objects instead of freeing them.
Status Database::openCursor(const std::string& tableName, std::unique_ptr<Cursor>& out) {
    Status s = usable(false);
    if (!s) return s;
    TableInfo* t = table(tableName);
    if (!t) return Status(Err::NoTable, "table '" + tableName + "' doesn't exist");
    out.reset(new Cursor(this, t));
    return Status();
}

}  // namespace db
}  // namespace vx
