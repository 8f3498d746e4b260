/*
 * Adapts a plug-in's C operation tables to the SQL front end's Engine and RecordCursor.
 * PluginEngine keeps a zero-padded copy of the engine table and forwards each call only after
 * ready() finds the database open and the operation present. It refuses texts holding a NUL byte
 * and records any failure in code_ and message_ through fail or failed. select wraps the returned
 * handle in a PluginCursor, which caches column names and types once, buffers setField changes
 * until update, and then picks one of three ways to write them. After disconnect, cursors answer
 * as closed and reach the plug-in only through close.
 */
#include "runtime/plugins/dbadapter.h"

#include <algorithm>
#include <cstring>

#include "runtime/database/sql/frontend.h"
#include "runtime/database/sql/recordsql.h"
#include "runtime/database/sql/rowfilter.h"
#include "runtime/database/sql/valuetext.h"

namespace vx::plugins {
namespace {

namespace sql = vx::db::sql;
using vx::db::ColType;
using vx::db::Value;

// Bounds on what a plug-in's lists may report, so a plug-in that never says
// "no more" cannot keep the runtime looping.
constexpr int32_t kMaxColumns = 4096;
// Upper bound on the index loop in tableNames; describe and the cursor constructor use kMaxColumns
// the same way.
constexpr int32_t kMaxTables = 65536;

// The first version's size of a table (where its last operation ends).
constexpr int32_t kEngineTableV1 = int32_t(sizeof(PluginDBEngineDefinition));
// These first-version sizes are the smallest size fields CheckHeader accepts.
constexpr int32_t kCursorTableV1 = int32_t(sizeof(PluginDBCursorDefinition));

// A null text from the plug-in becomes an empty string; the characters are copied, so the
// plug-in's buffer may change afterwards.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Texts go to the plug-in NUL-terminated: one holding a NUL byte would
// arrive cut short, so it is refused instead.
bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }
constexpr char kNulRefused[] = "A text holding a NUL byte cannot be handed to this database engine";

// A copy of the operations both sides know; those the plug-in's table does
// not reach stay null.
template <typename Table>
Table Known(const Table* table) {
    Table t;
    // Zero-filling first means any operation beyond the plug-in's reported size reads as null, so
    // an older, shorter table simply lacks those operations.
    std::memset(&t, 0, sizeof t);
    // Copies the smaller of the two sizes, so a newer plug-in's extra operations are ignored.
    // `table` must be non-null and should have passed CheckHeader, which rejects sizes below the
    // first version's, including negative ones.
    size_t n = std::min(sizeof t, size_t(table->size));
    std::memcpy(&t, table, n);
    return t;
}

// Checks are made in order (null table, version, then size), and the first failure gives the
// reason; an empty result means the header is usable.
std::string CheckHeader(const void* table, int32_t version, int32_t size, int32_t firstSize, const char* what) {
    if (!table) return std::string("no ") + what + " operation table";
    if (version != kPluginDBTableVersion)
        return std::string("the ") + what + " operation table has version " + std::to_string(version) +
               ", not " + std::to_string(kPluginDBTableVersion);
    if (size < firstSize)
        return std::string("the ") + what + " operation table is too small (" + std::to_string(size) +
               " bytes, at least " + std::to_string(firstSize) + ")";
    return std::string();
}

ColType TypeOf(int32_t code) {
    // Codes outside 0..255, or ones storableType rejects, fall back to Char, so an unknown column
    // type reads as text. For example, code 300 becomes Char.
    return code >= 0 && code < 256 && vx::db::storableType(uint8_t(code)) ? ColType(code) : ColType::Char;
}

// RecordCursor over one plug-in cursor handle. It owns the handle and closes it on destruction,
// and reports failures through the engine's error state when it has an engine.
class PluginCursor : public sql::RecordCursor {
public:
    PluginCursor(const PluginDBCursorDefinition* table, void* cursor, PluginEngine* engine,
                 const std::string& rowsTable)
        : ops_(Known(table)),
          cursor_(cursor),
          engine_(engine),
          engineCursor_(engine && engine->cursorTable() == table),
          rowsTable_(rowsTable) {
        // A negative count yields no columns. Names and types are read once here, so later changes
        // to the plug-in's schema are not seen, and a missing columnType makes every column Char.
        int32_t n = std::clamp(ops_.columnCount(cursor_), int32_t(0), kMaxColumns);
        for (int32_t i = 0; i < n; ++i) {
            names_.push_back(Text(ops_.columnName(cursor_, i)));
            types_.push_back(ops_.columnType ? TypeOf(ops_.columnType(cursor_, i)) : ColType::Char);
        }
    }
    ~PluginCursor() override {
        // Runs once per cursor, even after the database is closed; the handle is not used again.
        if (ops_.close) ops_.close(cursor_);
    }

    int fieldCount() const override { return int(names_.size()); }
    std::string fieldName(int i) const override { return valid(i) ? names_[size_t(i)] : std::string(); }
    // The plug-in reports no source table per field, so this is always empty.
    std::string fieldTable(int) const override { return std::string(); }
    // An out-of-range index gives an empty name and a Null type rather than an error.
    ColType fieldType(int i) const override { return valid(i) ? types_[size_t(i)] : ColType::Null; }

    // Once the database is closed, eof reports true without calling the plug-in, so a read loop
    // ends.
    bool eof() const override { return !live() || ops_.eof(cursor_) != 0; }
    bool bof() const override { return live() && ops_.bof && ops_.bof(cursor_) != 0; }
    bool moveNext() override { return move(ops_.moveNext); }
    bool movePrevious() override { return move(ops_.movePrevious); }
    bool moveFirst() override { return move(ops_.moveFirst); }
    bool moveLast() override { return move(ops_.moveLast); }

    // The field's text read as a value of its column's type; text that does
    // not read as that type stays text.
    Value value(int i) const override {
        if (!valid(i) || !live()) return Value();
        const char* text = ops_.fieldText(cursor_, i);
        if (!text) return Value();
        ColType type = types_[size_t(i)];
        Value v;
        if (type != ColType::Char && vx::db::parseValue(type, text, v).ok()) return v;
        return Value::text(text);
    }

    bool edit() override {
        // Starts a fresh edit by discarding any changes still pending from an earlier one.
        changes_.clear();
        if (!live()) return closed();
        // A plug-in without an edit operation needs no preparation, so editing succeeds.
        if (!ops_.edit) return true;
        return ops_.edit(cursor_) != 0 || failed("The record can't be edited");
    }
    // Only buffers the change. Setting the same field again replaces the earlier value but keeps
    // its first position in the list. The message counts from 1, so index 3 reports "No field 4".
    // A null value skips the NUL check.
    bool setField(int index, const std::string& text, bool isNull) override {
        if (!valid(index)) return fail(sql::kErrInvalid, "No field " + std::to_string(index + 1) + " in this cursor");
        if (!isNull && HasNul(text)) return fail(sql::kErrInvalid, kNulRefused);
        auto same = [index](const Change& c) { return c.index == index; };
        auto it = std::find_if(changes_.begin(), changes_.end(), same);
        if (it == changes_.end()) it = changes_.insert(changes_.end(), Change{index, std::string(), false});
        it->text = text;
        it->isNull = isNull;
        return true;
    }
    // Ways to write are tried in this order: the cursor table's update, the engine's update for
    // the engine's own cursors, then generated UPDATE statements. Pending changes are cleared only
    // on success, so a failed update keeps them. With nothing changed, the plug-in's update is
    // still called, with a count of 0.
    bool update() override {
        if (!live()) return closed();
        std::vector<PluginDBFieldChange> list;
        for (const Change& c : changes_)
            list.push_back({c.index, names_[size_t(c.index)].c_str(), c.isNull ? nullptr : c.text.c_str()});
        int32_t ok;
        if (ops_.update) {
            ok = ops_.update(cursor_, list.data(), int32_t(list.size()));
        } else if (engineCursor_ && engine_->updateOperation()) {
            ok = engine_->updateOperation()(engine_->handle(), cursor_, list.data(), int32_t(list.size()));
        } else if (engine_ && engine_->has(sql::Engine::kExecute) && !rowsTable_.empty()) {
            if (!updateByStatements()) return false;
            changes_.clear();
            return true;
        } else {
            return fail(sql::kErrInvalid, "This database engine cannot update records");
        }
        if (!ok) return failed("The record can't be updated");
        changes_.clear();
        return true;
    }
    bool deleteRecord() override {
        if (!live()) return closed();
        if (!ops_.deleteRecord) return fail(sql::kErrInvalid, "This database engine cannot delete records");
        return ops_.deleteRecord(cursor_) != 0 || failed("The record can't be deleted");
    }

private:
    struct Change {
        int index;
        std::string text;
        bool isNull;
    };
    // The current row as a condition on every field's value.
    std::string rowCondition() const {
        std::string condition;
        for (int i = 0; i < fieldCount(); ++i) {
            const char* text = ops_.fieldText(cursor_, i);
            condition += (i ? " AND [" : "[") + names_[size_t(i)] +
                         (text ? "] = " + sql::quoteValue(text) : std::string("] IS NULL"));
        }
        return condition;
    }
    // Any NULL change rejects the whole update before a statement runs. Statements then run in
    // order, stopping at the first one that leaves an error code; statements already run stay
    // applied. That failure returns false without a new message, because execute has already
    // recorded the error.
    bool updateByStatements() {
        const std::string condition = rowCondition();
        std::vector<sql::FieldChange> changes;
        for (const Change& c : changes_) {
            if (c.isNull) return fail(sql::kErrInvalid, "An UPDATE statement cannot set a field to NULL");
            changes.push_back({rowsTable_, names_[size_t(c.index)], c.text, condition});
        }
        std::vector<std::string> statements;
        std::string error;
        if (!sql::updateStatements(changes, statements, error)) return fail(sql::kErrInvalid, error);
        for (const std::string& statement : statements) {
            engine_->execute(statement);
            if (engine_->errorCode() != 0) return false;
        }
        return true;
    }
    bool valid(int i) const { return i >= 0 && size_t(i) < names_.size(); }
    // After its database is closed a cursor calls nothing but close.
    bool live() const { return !engine_ || engine_->isOpen(); }
    bool closed() { return fail(sql::kErrNotOpen, "The database is not open"); }
    bool move(int32_t (*op)(void*)) { return live() && op && op(cursor_) != 0; }
    // Without an engine there is nowhere to record the error, so these only return false.
    bool failed(const char* what) { return engine_ ? engine_->failed(what) : false; }
    bool fail(int code, const std::string& message) { return engine_ ? engine_->fail(code, message) : false; }

    // Zero-padded copy made by Known; operations the plug-in's table does not reach are null.
    PluginDBCursorDefinition ops_;
    void* cursor_;
    PluginEngine* engine_;
    bool engineCursor_;  // a cursor of the engine's own kind: its update may write the changes
    std::string rowsTable_;  // the one table the rows come from, when known
    std::vector<std::string> names_;
    std::vector<ColType> types_;
    std::vector<Change> changes_;
};

}  // namespace

std::string CheckEngineTable(const PluginDBEngineDefinition* table) {
    // Only the header is checked; none of the engine's operations is required.
    return CheckHeader(table, table ? table->version : 0, table ? table->size : 0, kEngineTableV1, "database engine");
}

std::string CheckCursorTable(const PluginDBCursorDefinition* table) {
    std::string why =
        CheckHeader(table, table ? table->version : 0, table ? table->size : 0, kCursorTableV1, "database cursor");
    if (!why.empty()) return why;
    // The cursor needs only these five; every other cursor operation is checked for null before it
    // is called.
    if (!table->columnCount || !table->columnName || !table->fieldText || !table->moveNext || !table->eof)
        return "the database cursor operation table lacks columnCount, columnName, fieldText, moveNext or eof";
    return std::string();
}

// The cursor takes ownership of the handle and closes it when destroyed. An empty rowsTable turns
// off the UPDATE-statement fallback.
std::unique_ptr<sql::RecordCursor> AdaptCursor(const PluginDBCursorDefinition* table, void* cursor,
                                               PluginEngine* engine, const std::string& rowsTable) {
    return std::make_unique<PluginCursor>(table, cursor, engine, rowsTable);
}

PluginEngine::PluginEngine(const PluginDBEngineDefinition* table, void* db)
    : ops_(Known(table)), db_(db), name_(Text(ops_.name)) {}

// disconnect's closed_ flag keeps the plug-in's close from running twice if disconnect was already
// called.
PluginEngine::~PluginEngine() { disconnect(); }

unsigned PluginEngine::operations() const {
    // Errors and openCursor are always advertised. openCursor still fails at call time when select
    // or cursorOperations is missing.
    unsigned ops = kErrors | kOpenCursor;
    if (ops_.execute) ops |= kExecute;
    // A select without a cursor table could not be wrapped, so both are required.
    if (ops_.select && ops_.cursorOperations) ops |= kSelect;
    if (ops_.commit) ops |= kCommit;
    if (ops_.rollback) ops |= kRollback;
    if (ops_.createTable) ops |= kCreateTable;
    if (ops_.addColumn) ops |= kAddColumn;
    if (ops_.insert) ops |= kInsert | kInsertRecord;
    if (ops_.column) ops |= kDescribe;
    return ops;
}

void PluginEngine::disconnect() {
    if (closed_) return;
    // Marked closed before calling the plug-in, so later calls, including those from cursors, see
    // the database as closed.
    closed_ = true;
    if (ops_.close) ops_.close(db_);
}

void PluginEngine::clearError() {
    code_ = 0;
    message_.clear();
}

bool PluginEngine::fail(int code, const std::string& message) {
    code_ = code;
    message_ = message;
    return false;
}

bool PluginEngine::failed(const char* what) {
    // When errorCode is absent or returns 0, `what` becomes the message under kErrEngine.
    // Otherwise the plug-in's code is kept with its message, which is empty when errorMessage is
    // absent.
    int32_t code = ops_.errorCode ? ops_.errorCode(db_) : 0;
    if (code == 0) return fail(sql::kErrEngine, what);
    return fail(code, ops_.errorMessage ? Text(ops_.errorMessage(db_)) : std::string());
}

bool PluginEngine::ready(bool present, const char* what) {
    // A closed database is reported before a missing operation.
    if (closed_) return fail(sql::kErrNotOpen, "The database is not open");
    if (!present) return fail(sql::kErrInvalid, std::string("This database engine cannot ") + what);
    return true;
}

// Reports only through the error state; callers read errorCode afterwards, as updateByStatements
// does.
void PluginEngine::execute(const std::string& statement) {
    if (!ready(ops_.execute != nullptr, "execute statements")) return;
    if (HasNul(statement)) {
        fail(sql::kErrInvalid, kNulRefused);
        return;
    }
    if (!ops_.execute(db_, statement.c_str())) failed("The statement failed");
}

std::unique_ptr<sql::RecordCursor> PluginEngine::select(const std::string& statement) {
    if (!ready(ops_.select != nullptr, "select")) return nullptr;
    if (HasNul(statement)) {
        fail(sql::kErrInvalid, kNulRefused);
        return nullptr;
    }
    void* cursor = ops_.select(db_, statement.c_str());
    if (!cursor) {
        failed("The query failed");
        return nullptr;
    }
    std::string rowsTable;
    // When no single source table is found, rowsTable stays empty and the cursor cannot fall back
    // to UPDATE statements.
    if (!sql::SelectedTable(statement, rowsTable)) rowsTable.clear();
    return AdaptCursor(ops_.cursorOperations, cursor, this, rowsTable);
}

bool PluginEngine::commit() {
    // The plug-in is called only when ready succeeds, and failed runs only when it returns 0.
    return ready(ops_.commit != nullptr, "commit") &&
           (ops_.commit(db_) != 0 || failed("Commit failed"));
}

bool PluginEngine::rollback() {
    return ready(ops_.rollback != nullptr, "roll back") &&
           (ops_.rollback(db_) != 0 || failed("Rollback failed"));
}

namespace {
PluginDBColumn ColumnOf(const sql::ColumnDef& c) {
    // The name pointer borrows from `c`, so the result is valid only while that ColumnDef lives.
    return {c.name.c_str(), int32_t(c.type), int32_t(c.length), c.notNull ? uint32_t(kPluginDBNotNull) : 0u};
}
}  // namespace

bool PluginEngine::createTable(const std::string& table, const std::vector<sql::ColumnDef>& columns,
                               const std::vector<int>& key) {
    if (!ready(ops_.createTable != nullptr, "create tables")) return false;
    // Every name is checked before the plug-in is called, so a refused name leaves nothing half
    // created.
    if (HasNul(table)) return fail(sql::kErrInvalid, kNulRefused);
    std::vector<PluginDBColumn> list;
    for (const sql::ColumnDef& c : columns) {
        if (HasNul(c.name)) return fail(sql::kErrInvalid, kNulRefused);
        list.push_back(ColumnOf(c));
    }
    // Key positions are handed to the plug-in as int32_t, in the caller's order.
    std::vector<int32_t> positions(key.begin(), key.end());
    return ops_.createTable(db_, table.c_str(), list.data(), int32_t(list.size()), positions.data(),
                            int32_t(positions.size())) != 0 ||
           failed("The table could not be created");
}

bool PluginEngine::addColumn(const std::string& table, const sql::ColumnDef& column) {
    if (!ready(ops_.addColumn != nullptr, "add columns")) return false;
    if (HasNul(table) || HasNul(column.name)) return fail(sql::kErrInvalid, kNulRefused);
    PluginDBColumn c = ColumnOf(column);
    return ops_.addColumn(db_, table.c_str(), &c) != 0 || failed("The column could not be added");
}

bool PluginEngine::insert(const std::string& table, const std::vector<sql::ColumnValue>& values) {
    if (!ready(ops_.insert != nullptr, "insert records")) return false;
    if (HasNul(table)) return fail(sql::kErrInvalid, kNulRefused);
    std::vector<PluginDBEntry> list;
    for (const sql::ColumnValue& v : values) {
        if (HasNul(v.column) || (!v.isNull && HasNul(v.value))) return fail(sql::kErrInvalid, kNulRefused);
        // A NULL value is passed as a null pointer, and its text is not checked for NUL.
        list.push_back({v.column.c_str(), v.isNull ? nullptr : v.value.c_str(), int32_t(v.type)});
    }
    return ops_.insert(db_, table.c_str(), list.data(), int32_t(list.size())) != 0 ||
           failed("The record could not be inserted");
}

// The column list is ignored: every column is selected. Select and the cursor table are checked
// here to give this message; a closed database is caught by select's own ready check.
std::unique_ptr<sql::RecordCursor> PluginEngine::openCursor(const std::string& table, const std::vector<std::string>&,
                                                            const sql::Condition* where) {
    if (!ops_.select || !ops_.cursorOperations) {
        fail(sql::kErrInvalid, "This database engine runs only the statements it executes or selects itself (table " +
                                   table + ")");
        return nullptr;
    }
    std::unique_ptr<sql::RecordCursor> rows = select("SELECT * FROM " + table);
    // With no condition, or after a failed select, the select result is returned unchanged.
    if (!rows || !where) return rows;
    int code = 0;
    std::string message;
    std::unique_ptr<sql::RecordCursor> matching = sql::FilterRows(std::move(rows), table, *where, code, message);
    // A null result from FilterRows carries its own code and message into the engine's error.
    if (!matching) fail(code, message);
    return matching;
}

// Asks for columns by index until the plug-in returns 0, up to kMaxColumns. A non-positive length
// becomes 0, and the flags map to notNull and primaryKey. It returns false when the table yields
// no columns, including on a closed database or a missing column operation.
bool PluginEngine::describe(const std::string& table, std::vector<sql::ColumnDef>& columns) {
    columns.clear();
    if (closed_ || !ops_.column) return false;
    for (int32_t i = 0; i < kMaxColumns; ++i) {
        PluginDBColumn c = {};
        if (!ops_.column(db_, table.c_str(), i, &c)) break;
        sql::ColumnDef d;
        d.name = Text(c.name);
        d.type = uint8_t(TypeOf(c.type));
        d.length = c.length > 0 ? uint32_t(c.length) : 0;
        d.notNull = (c.flags & kPluginDBNotNull) != 0;
        d.primaryKey = (c.flags & kPluginDBPrimaryKey) != 0;
        columns.push_back(d);
    }
    return !columns.empty();
}

// Unlike describe, this returns true even when the list is empty. It stops at the first null name
// or at kMaxTables.
bool PluginEngine::tableNames(std::vector<std::string>& names) {
    names.clear();
    if (closed_ || !ops_.tableName) return false;
    for (int32_t i = 0; i < kMaxTables; ++i) {
        const char* name = ops_.tableName(db_, i);
        if (!name) break;
        names.push_back(name);
    }
    return true;
}

}  // namespace vx::plugins
