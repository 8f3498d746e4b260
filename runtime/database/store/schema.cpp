// The schema: the system tables, loading the tables and columns of a file,
// creating tables and adding columns.
#include "runtime/database/store/database.h"

#include <algorithm>
#include <map>

#include "runtime/database/store/btreenode.h"
#include "runtime/database/store/bytes.h"
#include "runtime/database/store/record.h"
#include "runtime/database/store/tablewalk.h"

namespace vx {
namespace db {
namespace {

// Names under which the system tables are stored in the catalog and matched by loadSchema.
const char* const kSysTables = "sys$tables";
const char* const kSysFields = "sys$fields";
const char* const kSysBlob = "sys$blob";

// Sets only name and type; length, notNull and the rest keep their defaults.
Column col(const char* name, ColType type) {
    Column c;
    c.name = name;
    c.type = type;
    return c;
}

}  // namespace

// Fills a TableInfo whose tree is a table leaf over the pager, ordered by the given key columns;
// createTable uses it for user tables as well. The root callback captures the name and writes a
// new root back into that table's catalog record.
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
    // Every page loaded passes through cleanLeaf with the pager's generation at load time.
    pager_.setLoadHook([this](Page* p) { cleanLeaf(p, pager_.generation()); });
    catalog_.pager = &pager_;
    catalog_.leafType = kCatalogLeaf;
    catalog_.root = pager_.catalogRoot();
    // The catalog's own root is kept by the pager, not in a catalog record.
    catalog_.setRoot = [this](uint32_t root) {
        pager_.setCatalogRoot(root);
        return Status();
    };
    // sys$tables is keyed by id. sys$fields is keyed by (table, position), so a prefix of one
    // table id lists its columns in position order. sys$blob is keyed by (blob, sequence).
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

// Allocates an empty table-leaf root and registers it in the catalog under a fresh object id, with
// the name as key. Only after the catalog insert succeeds are id and root set in info.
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

// Finds the table's catalog record by name and overwrites its root field in place. A table missing
// from the catalog counts as corruption.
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

// Rebuilds every table description from the file. Catalog records give names, ids and roots;
// sys$tables lists the user tables; sys$fields gives their columns and key order.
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
        // The name is the record's tail, from kCatName to the record's end.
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
    // All three system tables must be in the catalog. Their ids and roots come from it, while
    // their columns were fixed by bootstrap.
    for (TableInfo* t : {&sysTables_, &sysFields_, &sysBlob_}) {
        const Entry* e = findEntry(t->name);
        if (!e) return corrupt("missing system table " + t->name);
        t->id = e->id;
        t->tree.root = e->root;
    }

    std::vector<std::unique_ptr<TableInfo>> loaded;
    s = eachRow(sysTables_.tree, std::string(), 2, [&](const Row& r) {
        if (r[0].type != ColType::Integer || r[1].type != ColType::Char) return corrupt("bad sys$tables row");
        // The catalog entry found by name supplies the root and stored name; the id comes from the
        // sys$tables row.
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
            // Each position must equal the count of columns read so far, so positions run 0, 1, 2
            // with no gap or repeat. The count also stays under kMaxColumns.
            if (r[1].type != ColType::Smallint || r[2].type != ColType::Char || r[3].type != ColType::Smallint ||
                r[1].i != int64_t(t->columns.size()) || !storableType(uint8_t(r[3].i)) ||
                t->columns.size() >= kMaxColumns)
                return corrupt("bad sys$fields row for table " + t->name);
            Column c;
            c.name = r[2].s;
            c.type = ColType(r[3].i);
            // A length that isn't an Integer reads as 0. notNull holds only for a nonzero Boolean.
            c.length = r[4].type == ColType::Integer ? uint32_t(r[4].i) : 0;
            c.notNull = r[5].type == ColType::Boolean && r[5].i != 0;
            if (r[6].type == ColType::Smallint && r[6].i > 0) keyPos.emplace_back(int(r[6].i), int(t->columns.size()));
            t->columns.push_back(c);
            return Status();
        });
        if (!s) return s;
        if (t->columns.empty()) return corrupt("table " + t->name + " has no columns");
        // Key positions must run 1..n after sorting. For example, rows (2, column 0) and (1,
        // column 3) sort to (1,3),(2,0), giving key {3, 0}; positions 1 and 3 with no 2 are
        // corrupt.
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
    // A table with the same id and name as an existing object gets its new contents moved into
    // that object. Pointers held by cursors then see the fresh schema.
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
    // Reused entries were moved out and are null. Every other old object is retired with no root
    // and kept alive in graveyard_.
    for (auto& old : tables_)
        if (old) {
            old->tree.root = kNoPage;  // dropped by a rollback: cursors on it fail
            graveyard_.push_back(std::move(old));
        }
    tables_ = std::move(next);
    return Status();
}

// User tables are searched before system tables, with names compared by namesEqual.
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
    ChangeGuard guard(*this);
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
    // Key columns must be in range and distinct, and there may be at most 255 of them.
    if (key.size() > 255) return Status(Err::TooManyColumns, unable + ": Too many columns");
    for (size_t i = 0; i < key.size(); ++i) {
        if (key[i] < 0 || size_t(key[i]) >= columns.size()) return Status(Err::Invalid, unable + ": Invalid column");
        for (size_t j = 0; j < i; ++j)
            if (key[j] == key[i]) return Status(Err::Invalid, unable + ": duplicate key column");
    }
    auto t = std::make_unique<TableInfo>();
    systemTable(*t, name, columns, key);
    s = createTree(name, *t);
    // One sys$tables row, then one sys$fields row per column. keyposition is 1-based and 0 for a
    // non-key column; for example, key {2, 0} gives column 0 the value 2 and column 2 the value 1.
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
    // The table becomes visible only after every insert succeeded.
    tables_.push_back(std::move(t));
    return Status();
}

// The new column takes position equal to the current column count and keyposition 0, so it never
// joins the key. System tables are refused as if missing.
Status Database::addColumn(const std::string& tableName, const Column& column) {
    ChangeGuard guard(*this);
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

// Each system table gets its own catalog record and id; creation stops at the first failure.
Status Database::createSystemTables() {
    Status s = createTree(kSysTables, sysTables_);
    if (s) s = createTree(kSysFields, sysFields_);
    if (s) s = createTree(kSysBlob, sysBlob_);
    return s;
}

}  // namespace db
}  // namespace vx
