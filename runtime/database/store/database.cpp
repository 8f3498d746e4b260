#include "runtime/database/store/database.h"

#include <algorithm>
#include <map>

#include "runtime/database/store/bytes.h"
#include "runtime/database/store/collation.h"
#include "runtime/database/store/record.h"

namespace vx {
namespace db {
namespace {

constexpr size_t kBlobChunk = 4000;
const char* const kSysTables = "sys$tables";
const char* const kSysFields = "sys$fields";
const char* const kSysBlob = "sys$blob";

bool isLong(ColType t) { return t == ColType::LongVarchar || t == ColType::LongVarbinary; }

Column col(const char* name, ColType type) {
    Column c;
    c.name = name;
    c.type = type;
    return c;
}

// Decodes the record under `c` into `fields` values; its page is released on
// return, before the caller may change the tree.
Status decodeCurrent(TreeCursor& c, size_t fields, uint32_t& rowId, Row& out) {
    PageRef page;
    const uint8_t* rec;
    size_t len;
    Status s = c.record(page, rec, len);
    if (!s) return s;
    return decodeRow(rec, len, fields, rowId, out);
}

// Calls `each` with every live row of `tree` whose key starts with `prefix`
// (every row for an empty prefix), decoded into `fields` values; stops at
// the first failure.
template <class F>
Status eachRow(Tree& tree, const std::string& prefix, size_t fields, F&& each) {
    TreeCursor c(&tree);
    Status s = prefix.empty() ? c.first() : c.seek(prefix, TreeCursor::Seek::GE);
    while (s && c.valid() && keyHasPrefix(c.key(), prefix)) {
        uint32_t rowId;
        Row r;
        s = decodeCurrent(c, fields, rowId, r);
        if (!s) return s;
        s = each(r);
        if (!s) return s;
        s = c.next();
    }
    return s;
}

}  // namespace

void Database::systemTable(TableInfo& t, const std::string& name, std::vector<Column> cols, std::vector<int> key) {
    t.name = name;
    t.columns = std::move(cols);
    t.key = std::move(key);
    t.tree.pager = &pager_;
    t.tree.leafType = kTableLeaf;
    t.tree.keyColumns = t.key;
    t.tree.setRoot = [this, name](uint32_t root) { return setTableRoot(name, root); };
}

Status Database::bootstrap() {
    catalog_.pager = &pager_;
    catalog_.leafType = kCatalogLeaf;
    catalog_.root = pager_.catalogRoot();
    catalog_.setRoot = [this](uint32_t root) {
        pager_.setCatalogRoot(root);
        return Status();
    };
    systemTable(sysTables_, kSysTables, {col("id", ColType::Integer), col("name", ColType::Char)}, {0});
    systemTable(sysFields_, kSysFields,
                {col("table", ColType::Integer), col("position", ColType::Smallint), col("name", ColType::Char),
                 col("type", ColType::Smallint), col("length", ColType::Integer), col("notnull", ColType::Boolean),
                 col("keyposition", ColType::Smallint)},
                {0, 1});
    systemTable(sysBlob_, kSysBlob,
                {col("blob", ColType::Integer), col("sequence", ColType::Integer), col("data", ColType::Binary)},
                {0, 1});
    return Status();
}

Status Database::create(Vfs& vfs, const std::string& path, std::unique_ptr<Database>& out) {
    out.reset();
    std::unique_ptr<Database> db(new Database);
    Status s = db->pager_.create(vfs, path);
    if (!s) {
        if (s.code != Err::Exists) {
            db.reset();
            vfs.remove(path);
        }
        return s;
    }
    db->bootstrap();
    db->open_ = true;
    s = db->createTree(kSysTables, db->sysTables_);
    if (s) s = db->createTree(kSysFields, db->sysFields_);
    if (s) s = db->createTree(kSysBlob, db->sysBlob_);
    if (s) s = db->commit();
    if (!s) {
        db.reset();  // rolls back, closes the file
        vfs.remove(path);
        vfs.remove(path + "-journal");
        return s;
    }
    out = std::move(db);
    return Status();
}

Status Database::open(Vfs& vfs, const std::string& path, std::unique_ptr<Database>& out, bool readOnly) {
    out.reset();
    std::unique_ptr<Database> db(new Database);
    Status s = db->pager_.open(vfs, path, readOnly, db->recovery_);
    if (!s) return s;
    db->bootstrap();
    db->open_ = true;
    if (db->recovery_ == Pager::Recovery::Generation) {
        s = db->undoInterrupted();
        if (s) s = db->loadSchema();
        if (s) s = db->check();
        if (s) s = db->pager_.commit();
        if (!s) {
            // The undone transaction does not check out: leave the file as it
            // was and only read it.
            db->pager_.rollback();
            db.reset();
            s = open(vfs, path, out, true);
            if (s && out) out->recovery_ = Pager::Recovery::ReadOnlyFallback;
            return s;
        }
        out = std::move(db);
        return Status();
    }
    s = db->loadSchema();
    if (!s) return s;
    out = std::move(db);
    return Status();
}

Database::~Database() = default;

Status Database::undoInterrupted() {
    Status s = pager_.begin();
    if (!s) return s;
    uint32_t g = pager_.generation();
    for (uint32_t n = 0; n < pager_.pageCount(); ++n) {
        PageRef p;
        s = pager_.get(n, p);
        if (!s) return s;
        if (get32(p->data + kPgGeneration) != g) continue;
        const std::vector<uint16_t>* offs;
        s = pager_.records(p.get(), offs);
        if (!s) return s;
        for (uint16_t off : *offs) {
            uint8_t* rec = p->data + off;
            if (recordGeneration(rec) != (g & kGenMask)) continue;
            s = pager_.markModified(p.get());
            if (!s) return s;
            setRecordStatus(rec, recordLive(rec) ? kDeleted : kLive, 0);
        }
    }
    return Status();
}

Status Database::usable(bool writing) {
    if (!open_) return Status(Err::Closed, "the database is not open");
    if (broken_) return Status(Err::Closed, "the database failed to roll back and must be reopened");
    if (writing && pager_.readOnly()) return Status(Err::ReadOnly, "the database is read-only");
    if (writing && failed_) return Status(Err::Invalid, "a change failed half-way: roll the transaction back");
    return Status();
}

Status Database::writable(const TableInfo& t) {
    Status s = usable(true);
    if (!s) return s;
    if (&t == &sysTables_ || &t == &sysFields_ || &t == &sysBlob_)
        return Status(Err::ReadOnly, "the system table " + t.name + " is changed only through the schema");
    if (t.tree.root == kNoPage) return Status(Err::NoTable, "the table was rolled back");
    return Status();
}

Status Database::track(Status s) {
    if (!s.ok() && pager_.inTransaction() && (s.code == Err::Io || s.code == Err::Corrupt)) failed_ = true;
    return s;
}

Status Database::createTree(const std::string& name, TableInfo& info) {
    PageRef root;
    Status s = pager_.allocate(kTableLeaf, root);
    if (!s) return s;
    uint32_t id = pager_.takeObject();
    std::string rec = catalogRecord(id, root->no, name, pager_.generation());
    if (rec.size() > kMaxRecord || catalogKey(name).size() > kMaxKey)
        return Status(Err::TooLong, "table name too long");
    s = treeInsert(catalog_, catalogKey(name), rec);
    if (!s) return s;
    info.id = id;
    info.tree.root = root->no;
    return Status();
}

Status Database::setTableRoot(const std::string& name, uint32_t root) {
    PageRef page;
    uint16_t off;
    bool found;
    Status s = treeFind(catalog_, catalogKey(name), page, off, found);
    if (!s) return s;
    if (!found) return corrupt("table " + name + " missing from the catalog");
    s = pager_.markModified(page.get());
    if (!s) return s;
    put32(page->data + off + kCatRoot, root);
    return Status();
}

Status Database::loadSchema() {
    catalog_.root = pager_.catalogRoot();
    struct Entry {
        std::string name;
        uint32_t id, root;
    };
    std::vector<Entry> entries;
    TreeCursor c(&catalog_);
    Status s = c.first();
    while (s && c.valid()) {
        PageRef page;
        const uint8_t* rec;
        size_t len;
        s = c.record(page, rec, len);
        if (!s) return s;
        entries.push_back({std::string(reinterpret_cast<const char*>(rec + kCatName), len - kCatName),
                           get32(rec + kCatObject), get32(rec + kCatRoot)});
        s = c.next();
    }
    if (!s) return s;
    auto findEntry = [&](const std::string& name) -> const Entry* {
        for (const Entry& e : entries)
            if (namesEqual(e.name, name)) return &e;
        return nullptr;
    };
    for (TableInfo* t : {&sysTables_, &sysFields_, &sysBlob_}) {
        const Entry* e = findEntry(t->name);
        if (!e) return corrupt("missing system table " + t->name);
        t->id = e->id;
        t->tree.root = e->root;
    }

    std::vector<std::unique_ptr<TableInfo>> loaded;
    s = eachRow(sysTables_.tree, std::string(), 2, [&](const Row& r) {
        if (r[0].type != ColType::Integer || r[1].type != ColType::Char) return corrupt("bad sys$tables row");
        const Entry* e = findEntry(r[1].s);
        if (!e) return corrupt("table " + r[1].s + " has no catalog record");
        auto t = std::make_unique<TableInfo>();
        t->id = uint32_t(r[0].i);
        t->tree.root = e->root;
        t->name = e->name;
        loaded.push_back(std::move(t));
        return Status();
    });
    if (!s) return s;

    for (auto& t : loaded) {
        std::string prefix;
        keyFromValues({Value::integer(int32_t(t->id))}, prefix);
        std::vector<std::pair<int, int>> keyPos;
        s = eachRow(sysFields_.tree, prefix, 7, [&](const Row& r) {
            if (r[1].type != ColType::Smallint || r[2].type != ColType::Char || r[3].type != ColType::Smallint ||
                r[1].i != int64_t(t->columns.size()) || !storableType(uint8_t(r[3].i)) ||
                t->columns.size() >= kMaxColumns)
                return corrupt("bad sys$fields row for table " + t->name);
            Column c;
            c.name = r[2].s;
            c.type = ColType(r[3].i);
            c.length = r[4].type == ColType::Integer ? uint32_t(r[4].i) : 0;
            c.notNull = r[5].type == ColType::Boolean && r[5].i != 0;
            if (r[6].type == ColType::Smallint && r[6].i > 0) keyPos.emplace_back(int(r[6].i), int(t->columns.size()));
            t->columns.push_back(c);
            return Status();
        });
        if (!s) return s;
        if (t->columns.empty()) return corrupt("table " + t->name + " has no columns");
        std::sort(keyPos.begin(), keyPos.end());
        for (size_t i = 0; i < keyPos.size(); ++i) {
            if (keyPos[i].first != int(i) + 1) return corrupt("bad key positions for table " + t->name);
            t->key.push_back(keyPos[i].second);
        }
        t->tree.pager = &pager_;
        t->tree.leafType = kTableLeaf;
        t->tree.keyColumns = t->key;
        std::string name = t->name;
        t->tree.setRoot = [this, name](uint32_t root) { return setTableRoot(name, root); };
    }
    // Keep the objects of tables that stay, so open cursors remain valid.
    std::vector<std::unique_ptr<TableInfo>> next;
    for (auto& t : loaded) {
        auto it = std::find_if(tables_.begin(), tables_.end(), [&](const std::unique_ptr<TableInfo>& o) {
            return o && o->id == t->id && o->name == t->name;
        });
        if (it != tables_.end()) {
            **it = std::move(*t);
            next.push_back(std::move(*it));
        } else {
            next.push_back(std::move(t));
        }
    }
    for (auto& old : tables_)
        if (old) {
            old->tree.root = kNoPage;  // dropped by a rollback: cursors on it fail
            graveyard_.push_back(std::move(old));
        }
    tables_ = std::move(next);
    return Status();
}

TableInfo* Database::table(const std::string& name) {
    for (auto& t : tables_)
        if (namesEqual(t->name, name)) return t.get();
    for (TableInfo* t : {&sysTables_, &sysFields_, &sysBlob_})
        if (namesEqual(t->name, name)) return t;
    return nullptr;
}

std::vector<std::string> Database::tableNames() const {
    std::vector<std::string> names;
    for (auto& t : tables_) names.push_back(t->name);
    return names;
}

Status Database::createTable(const std::string& name, const std::vector<Column>& columns, const std::vector<int>& key) {
    Status s = usable(true);
    if (!s) return s;
    const std::string unable = "Unable to create table '" + name + "'";
    if (name.empty() || name.size() > 255) return Status(Err::Invalid, unable + ": invalid name");
    if (table(name)) return Status(Err::Exists, unable + " because it already exists");
    if (columns.empty()) return Status(Err::Invalid, unable + ": no columns");
    if (columns.size() > kMaxColumns) return Status(Err::TooManyColumns, unable + ": Too many columns");
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        if (c.name.empty() || c.name.size() > 255) return Status(Err::Invalid, unable + ": invalid column name");
        if (!storableType(uint8_t(c.type)))
            return Status(Err::Unsupported, unable + " because an unsupported column type was used");
        for (size_t j = 0; j < i; ++j)
            if (namesEqual(columns[j].name, c.name))
                return Status(Err::Invalid, unable + ": duplicate column " + c.name);
    }
    if (key.size() > 255) return Status(Err::TooManyColumns, unable + ": Too many columns");
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] < 0 || size_t(key[i]) >= columns.size()) return Status(Err::Invalid, unable + ": Invalid column");
        for (size_t j = 0; j < i; ++j)
            if (key[j] == key[i]) return Status(Err::Invalid, unable + ": duplicate key column");
    }
    auto t = std::make_unique<TableInfo>();
    systemTable(*t, name, columns, key);
    s = createTree(name, *t);
    if (s) s = insertPrepared(sysTables_, {Value::integer(int32_t(t->id)), Value::text(name)}, pager_.takeObject());
    for (size_t i = 0; s && i < columns.size(); ++i) {
        auto kp = std::find(key.begin(), key.end(), int(i));
        Row r{Value::integer(int32_t(t->id)),
              Value::smallint(int16_t(i)),
              Value::text(columns[i].name),
              Value::smallint(int16_t(columns[i].type)),
              Value::integer(int32_t(columns[i].length)),
              Value::boolean(columns[i].notNull),
              Value::smallint(int16_t(kp == key.end() ? 0 : kp - key.begin() + 1))};
        s = insertPrepared(sysFields_, r, pager_.takeObject());
    }
    if (!s) {
        // Nothing was registered; whatever reached the pages is undone by rollback.
        if (pager_.inTransaction()) failed_ = true;
        return s;
    }
    ++changes_;
    tables_.push_back(std::move(t));
    return Status();
}

Status Database::addColumn(const std::string& tableName, const Column& column) {
    Status s = usable(true);
    if (!s) return s;
    TableInfo* t = table(tableName);
    if (!t || t->tree.leafType != kTableLeaf || t == &sysTables_ || t == &sysFields_ || t == &sysBlob_)
        return Status(Err::NoTable, "Unable to add column because table '" + tableName + "' doesn't exist");
    if (t->columns.size() >= kMaxColumns) return Status(Err::TooManyColumns, "Unable to add column: Too many columns");
    if (!storableType(uint8_t(column.type)))
        return Status(Err::Unsupported, "Unable to add column because an unsupported column type was used");
    for (const Column& c : t->columns)
        if (namesEqual(c.name, column.name))
            return Status(Err::Exists, "Unable to add column because it already exists");
    Row r{Value::integer(int32_t(t->id)),
          Value::smallint(int16_t(t->columns.size())),
          Value::text(column.name),
          Value::smallint(int16_t(column.type)),
          Value::integer(int32_t(column.length)),
          Value::boolean(column.notNull),
          Value::smallint(0)};
    s = track(insertPrepared(sysFields_, r, pager_.takeObject()));
    if (!s) return s;
    t->columns.push_back(column);
    ++changes_;
    return Status();
}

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

Status Database::insertPrepared(TableInfo& t, const Row& row, uint32_t rowId) {
    std::string rec, key;
    Status s = encodeRow(rowId, row, pager_.generation(), rec);
    if (!s) return s;
    s = rowKey(reinterpret_cast<const uint8_t*>(rec.data()), rec.size(), t.key, key);
    if (!s) return s;
    return treeInsert(t.tree, key, rec);
}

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
        for (int32_t seq = 0;; ++seq) {
            std::string key;
            keyFromValues({Value::integer(int32_t(v.i)), Value::integer(seq)}, key);
            PageRef page;
            uint16_t off;
            bool found;
            Status s = treeFind(sysBlob_.tree, key, page, off, found);
            if (!s) return s;
            if (!found) break;
            s = pager_.markModified(page.get());
            if (!s) return s;
            setRecordStatus(page->data + off, kDeleted, pager_.generation());
        }
    }
    return Status();
}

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
        Status s = usable(true);
        if (!s) return s;
        return Status(Err::NoTable, "Insert failed because table '" + tableName + "' doesn't exist");
    }
    return insert(*t, in, rowIdOut);
}

Status Database::insert(TableInfo& t, const Row& in, uint32_t* rowIdOut) {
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
        if (!t.key.empty()) {
            PageRef page;
            uint16_t off;
            bool found;
            s = track(treeFind(t.tree, key, page, off, found));
            if (!s) return s;
            if (found) return Status(Err::Duplicate, "Insert failed: primary key violation");
        }
        s = track(writeLongValues(row));
        if (!s) return s;
    }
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

Status Database::remove(const std::string& tableName, const std::vector<Value>& keyValues, bool& found) {
    found = false;
    TableInfo* t = nullptr;
    std::string key;
    Status s = writableRow(tableName, keyValues, t, key);
    if (!s) return s;
    PageRef page;
    uint16_t off;
    s = track(treeFind(t->tree, key, page, off, found));
    if (!s || !found) return s;
    return track(eraseAt(*t, page, off));
}

Status Database::update(const std::string& tableName, const std::vector<Value>& keyValues, const Row& in, bool& found) {
    found = false;
    TableInfo* t = nullptr;
    std::string key;
    Status s = writableRow(tableName, keyValues, t, key);
    if (!s) return s;
    Row row;
    s = prepareRow(*t, in, row);
    if (!s) return s;
    std::string rec, newKey;
    s = encodeRow(0, row, 0, rec);
    if (!s) return s;
    s = rowKey(reinterpret_cast<const uint8_t*>(rec.data()), rec.size(), t->key, newKey);
    if (!s) return s;
    if (newKey.size() > kMaxKey) return Status(Err::TooLong, "Update failed: key too long");
    PageRef page;
    uint16_t off;
    s = track(treeFind(t->tree, key, page, off, found));
    if (!s || !found) return s;
    uint32_t rowId = get32(page->data + off + kRowId);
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
    if (!s && pager_.inTransaction()) failed_ = true;
    return s;
}

Status Database::openCursor(const std::string& tableName, std::unique_ptr<Cursor>& out) {
    Status s = usable(false);
    if (!s) return s;
    TableInfo* t = table(tableName);
    if (!t) return Status(Err::NoTable, "table '" + tableName + "' doesn't exist");
    out.reset(new Cursor(this, t));
    return Status();
}

Status Database::commit() {
    Status s = usable(false);
    if (!s) return s;
    if (failed_) return Status(Err::Invalid, "a change failed half-way: roll the transaction back");
    return pager_.commit();
}

Status Database::rollback() {
    if (!open_) return Status(Err::Closed, "the database is not open");
    if (broken_) return Status(Err::Closed, "the database failed to roll back and must be reopened");
    Status s = pager_.rollback();
    ++changes_;
    if (!s) {
        broken_ = true;
        return s;
    }
    failed_ = false;
    return loadSchema();
}

Status Database::close() {
    if (!open_) return Status();
    if (!broken_ && !failed_) {
        Status s = pager_.close();
        if (!s) return s;
    } else {
        pager_.rollback();
        pager_.close();
    }
    open_ = false;
    return Status();
}

Status Database::check() {
    Status s = usable(false);
    if (!s) return s;
    std::vector<bool> visited(pager_.pageCount(), false);
    s = treeCheck(catalog_, visited, [](const uint8_t*, size_t) { return Status(); });
    if (!s) return s;
    std::vector<TableInfo*> all{&sysTables_, &sysFields_, &sysBlob_};
    for (auto& t : tables_) all.push_back(t.get());
    for (TableInfo* t : all) {
        size_t n = t->columns.size();
        s = treeCheck(t->tree, visited, [n](const uint8_t* rec, size_t len) {
            uint32_t rowId;
            Row r;
            return decodeRow(rec, len, n, rowId, r);
        });
        if (!s) return s;
    }
    return Status();
}

// ---- cursor ----

Status Cursor::sync() {
    Status s = db_->usable(false);
    if (!s) return s;
    if (table_->tree.root == kNoPage) return Status(Err::NoTable, "the table was rolled back");
    if (generation_ != db_->changes_) {
        tc_.treeChanged();
        generation_ = db_->changes_;
    }
    return Status();
}

Status Cursor::move(Status (TreeCursor::*step)()) {
    Status s = sync();
    if (s) s = (tc_.*step)();
    return s;
}

Status Cursor::first() { return move(&TreeCursor::first); }
Status Cursor::last() { return move(&TreeCursor::last); }
Status Cursor::next() { return move(&TreeCursor::next); }
Status Cursor::prev() { return move(&TreeCursor::prev); }

Status Cursor::seek(const std::vector<Value>& key, Seek op) {
    Status s = sync();
    if (!s) return s;
    std::string k;
    s = db_->keyFor(*table_, key, k);
    if (!s) return s;
    return tc_.seek(k, op);
}

Status Cursor::row(Row& out, uint32_t* rowId) {
    Status s = sync();
    if (!s) return s;
    uint32_t id;
    s = decodeCurrent(tc_, table_->columns.size(), id, out);
    if (!s) return s;
    if (rowId) *rowId = id;
    return db_->readLongValues(out);
}

Status Cursor::erase() {
    Status s = sync();
    if (s) s = db_->writable(*table_);
    if (!s) return s;
    PageRef page;
    const uint8_t* rec;
    size_t len;
    s = tc_.record(page, rec, len);
    if (!s) return s;
    uint16_t off = uint16_t(rec - page->data);
    return db_->track(db_->eraseAt(*table_, page, off));
}

Status Cursor::update(const Row& row) {
    Status s = sync();
    if (!s) return s;
    uint32_t id;
    Row old;
    s = decodeCurrent(tc_, table_->columns.size(), id, old);
    if (!s) return s;
    std::vector<Value> key;
    if (table_->key.empty()) {
        key.push_back(Value::integer(int32_t(id)));
    } else {
        for (int k : table_->key) key.push_back(old[size_t(k)]);
    }
    bool found;
    s = db_->update(table_->name, key, row, found);
    if (s && !found) return Status(Err::Invalid, "the record under the cursor was deleted");
    return s;
}

}  // namespace db
}  // namespace vx
