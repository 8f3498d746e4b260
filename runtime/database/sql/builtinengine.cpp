/*
 * Adapts the store's Database to the SQL engine interface. Each operation converts the front end's
 * parsed forms (column definitions, column/value text) into store columns and rows, calls the
 * database, and passes the returned Status through report(). On failure report() keeps code 1000
 * plus the status code, and the message, until clearError(). Queries and cursors both go through
 * run(); openCursor first builds a one-table SelectQuery from its column list. OpenFileEngine
 * creates or opens a file and wraps it in an engine.
 */
#include "runtime/database/sql/builtinengine.h"

#include <algorithm>

#include "runtime/database/sql/fileengine.h"
#include "runtime/database/sql/valuetext.h"
#include "runtime/database/store/collation.h"

namespace vx {
namespace db {
namespace sql {
namespace {

// Linear scan using namesEqual; the first matching column wins, and -1 means no column has that
// name.
int findColumn(const TableInfo& t, const std::string& name) {
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (namesEqual(t.columns[i].name, name)) return int(i);
    return -1;
}

}  // namespace

BuiltinEngine::~BuiltinEngine() = default;

unsigned BuiltinEngine::operations() const {
    return kCommit | kRollback | kCreateTable | kAddColumn | kInsert | kOpenCursor | kQuery | kDescribe | kErrors;
}

bool BuiltinEngine::report(const Status& s) {
    if (s.ok()) return true;
    // A store status code n becomes engine error 1000 + n, for example 1003 for code 3; the
    // previous error is overwritten.
    code_ = kEngineErrorBase + int(s.code);
    message_ = s.message;
    return false;
}

bool BuiltinEngine::close() {
    // With no database, or when already closed, this succeeds without touching the file. open_ is
    // cleared before closing, so isOpen() reports false even when the close itself fails.
    if (!db_ || !open_) return true;
    open_ = false;
    return report(db_->close());
}

bool BuiltinEngine::commit() { return report(db_->commit()); }

bool BuiltinEngine::rollback() { return report(db_->rollback()); }

bool BuiltinEngine::createTable(const std::string& table, const std::vector<ColumnDef>& columns,
                                const std::vector<int>& key) {
    std::vector<Column> cols;
    for (const ColumnDef& d : columns) {
        Column c;
        c.name = d.name;
        // The one-byte type code is cast straight to the store type, with no range check here.
        c.type = ColType(d.type);
        c.length = d.length;
        c.notNull = d.notNull;
        cols.push_back(c);
    }
    return report(db_->createTable(table, cols, key));
}

bool BuiltinEngine::addColumn(const std::string& table, const ColumnDef& d) {
    Column c;
    c.name = d.name;
    c.type = ColType(d.type);
    c.length = d.length;
    c.notNull = d.notNull;
    // The row check runs only for a not-null column on an existing table; an unknown table is left
    // to db_->addColumn.
    if (c.notNull && db_->table(table)) {
        // Rows already there would hold a null in the new column.
        std::unique_ptr<Cursor> cursor;
        // Moving a fresh cursor to its first row shows whether the table holds any row: valid()
        // afterwards means at least one row exists.
        if (!report(db_->openCursor(table, cursor)) || !report(cursor->first())) return false;
        if (cursor->valid())
            return report(Status(Err::NotNull,
                                 "Unable to add column " + c.name + ": NotNull column violation (the table has rows)"));
    }
    return report(db_->addColumn(table, c));
}

bool BuiltinEngine::insert(const std::string& tableName, const std::vector<ColumnValue>& values) {
    TableInfo* t = db_->table(tableName);
    // Names containing '$' are reported exactly like an unknown table, so no insert reaches them
    // through this path.
    if (!t || tableName.find('$') != std::string::npos)
        return report(Status(Err::NoTable, "Insert failed because table '" + tableName + "' doesn't exist"));
    // One value per column, default-constructed; columns not named, or given NULL, keep that
    // value.
    Row row(t->columns.size());
    for (const ColumnValue& v : values) {
        int c = findColumn(*t, v.column);
        if (c < 0) return report(Status(Err::NoColumn, "Insert failed: Unknown column " + v.column));
        // A NULL skips parsing. A column named twice is parsed twice, and the later value
        // overwrites the earlier one.
        if (v.isNull) continue;
        // The text is read as the column's declared type; a failure keeps the parser's code and
        // adds the column name to the message.
        Status s = parseValue(t->columns[size_t(c)].type, v.value, row[size_t(c)]);
        if (!s) return report(Status(s.code, "Insert failed: " + s.message + " (column " + v.column + ")"));
    }
    return report(db_->insert(*t, row));
}

bool BuiltinEngine::describe(const std::string& table, std::vector<ColumnDef>& columns) {
    TableInfo* t = db_->table(table);
    // Unlike insert, this returns false without recording an error, as describe() promises for a
    // missing table.
    if (!t || table.find('$') != std::string::npos) return false;
    columns.clear();
    for (size_t i = 0; i < t->columns.size(); ++i) {
        const Column& c = t->columns[i];
        // A column is primary when its position appears anywhere in the table's key list.
        bool primary = std::find(t->key.begin(), t->key.end(), int(i)) != t->key.end();
        columns.push_back({c.name, uint8_t(c.type), c.length, c.notNull, primary});
    }
    return true;
}

bool BuiltinEngine::tableNames(std::vector<std::string>& names) {
    names = db_->tableNames();
    return true;
}

std::string BuiltinEngine::engineName() const { return kBuiltinEngineName; }

std::unique_ptr<Engine> OpenFileEngine(Vfs& vfs, const std::string& path, bool create) {
    std::unique_ptr<Database> file;
    // The failing status is dropped here; the caller only sees a null engine.
    Status s = create ? Database::create(vfs, path, file) : Database::open(vfs, path, file);
    if (!s) return nullptr;
    return std::make_unique<BuiltinEngine>(std::move(file));
}

std::unique_ptr<RecordCursor> BuiltinEngine::openCursor(const std::string& table,
                                                        const std::vector<std::string>& columns,
                                                        const Condition* where) {
    SelectQuery q;
    q.tables.push_back(table);
    for (const std::string& c : columns) {
        SelectItem item;
        // Only the exact text "*" becomes a star item; any other name is passed on as a column for
        // run() to resolve.
        item.star = c == "*";
        if (!item.star) item.column = c;
        q.items.push_back(item);
    }
    return run(q, where);
}

// The query's own WHERE tree is the condition, while openCursor receives its condition as a
// separate argument.
std::unique_ptr<RecordCursor> BuiltinEngine::query(const SelectQuery& q) { return run(q, q.where.get()); }

}  // namespace sql
}  // namespace db
}  // namespace vx
