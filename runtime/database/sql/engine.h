// What the SQL front end asks of a database engine: the operation table
// (each operation may be absent; an absent one is skipped), the parsed
// forms it hands over (column definitions, column/value pairs, condition
// trees, SELECT queries) and the record cursor an engine gives back.
// The built-in engine (builtinengine.h) provides every operation; an
// engine registered by a plug-in provides what its operation table lists
// (runtime/plugins/dbadapter.h adapts that table to this interface).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/database/store/value.h"

namespace vx {
namespace db {
namespace sql {

struct ColumnDef {
    std::string name;
    uint8_t type = 5;     // the stored type codes (value.h)
    uint32_t length = 0;  // declared length of char/varchar; 0 = none
    bool notNull = false;
    bool primaryKey = false;  // reported by describe() for schema listings
};

// A value for a column, as text; `isNull` for the SQL word NULL.
struct ColumnValue {
    std::string column;
    std::string value;
    uint8_t type = 5;
    bool isNull = false;
};

enum class CaseMode { None = 1, Upper = 2, Lower = 3 };

enum class Op { Eq = 0, Lt = 1, Gt = 2, Le = 3, Ge = 4, Ne = 5, Like = 6, NotLike = 7, IsNull = 8, IsNotNull = 9 };

// Conditions with more terms than this are refused (trees are walked
// recursively).
constexpr int kMaxConditionTerms = 256;

// A comparison, or a connective ("and"/"or") over two subtrees. Trees are
// right-nested: a and b or c is a and (b or c).
struct Condition {
    enum class Kind { Compare, And, Or };
    Kind kind = Kind::Compare;
    std::string table, column;  // table empty when not written
    CaseMode caseMode = CaseMode::None;
    Op op = Op::Eq;
    std::string operand;  // literal text or the referenced column
    bool operandIsColumn = false;
    std::string operandTable;
    std::unique_ptr<Condition> left, right;
};

enum class Aggregate { None, Count, Min, Max, Sum, Avg };

struct SelectItem {
    bool star = false;  // "*": every column of every table
    Aggregate function = Aggregate::None;
    std::string table, column;  // column empty for count(*)
};

struct OrderKey {
    int position = 0;  // 1-based result column, or 0 when a column is named
    std::string table, column;
    bool descending = false;
};

struct SelectQuery {
    std::vector<SelectItem> items;
    std::vector<std::string> tables;
    std::unique_ptr<Condition> where;
    std::vector<OrderKey> orderBy;
    bool grouped = false;
    std::string groupTable, groupColumn;
};

// Rows of a query or a table. Moves report false at either end; field
// access is by position (0-based). Edit, setField and update change the
// current row; the engine reports failures through its error.
class RecordCursor {
public:
    virtual ~RecordCursor() = default;
    virtual int fieldCount() const = 0;
    virtual std::string fieldName(int index) const = 0;
    virtual std::string fieldTable(int index) const = 0;
    virtual ColType fieldType(int index) const = 0;
    // -1 when no field has this name (case-folding comparison).
    virtual int fieldIndex(const std::string& name) const;

    virtual bool eof() const = 0;
    virtual bool bof() const = 0;
    virtual bool moveNext() = 0;
    virtual bool movePrevious() = 0;
    virtual bool moveFirst() = 0;
    virtual bool moveLast() = 0;

    virtual Value value(int index) const = 0;
    std::string text(int index) const;

    virtual bool edit() = 0;
    virtual bool setField(int index, const std::string& text, bool isNull = false) = 0;
    virtual bool update() = 0;
    virtual bool deleteRecord() = 0;
};

// Error codes of the front end.
enum : int {
    kErrExpecting = 200,    // a required word or symbol is missing
    kErrInvalid = 201,      // an invalid name, operator, constraint or unsupported construct
    kErrUnresolved = 202,   // a table or column that does not resolve
    kErrInternal = 203,     // "Internal validation error"
    kErrNoColumns = 206,    // "CREATE TABLE requires at least one column defined"
    kErrMismatched = 208,   // "Mismatched INSERT columns"
    kErrDropTable = 2007,   // dropping tables
    kErrDropColumn = 2008,  // dropping columns
    kErrNotOpen = 2010,     // the database is closed
    kErrEngine = 2011,      // a plug-in engine's operation failed without a code of its own
    kErrNoMemory = 2012,    // the statement ran out of memory
    kErrResultTooLarge = 2013,  // a sorted or grouped result outgrew the memory allowed it
};

// The operation table. `operations()` lists the ones present; the front end
// calls no other. Operations return false on failure and leave their code
// and text in errorCode()/errorMessage().
class Engine {
public:
    enum Operation : unsigned {
        kExecute = 1u << 0,
        kSelect = 1u << 1,
        kCommit = 1u << 2,
        kRollback = 1u << 3,
        kCreateTable = 1u << 4,
        kAddColumn = 1u << 5,
        kInsert = 1u << 6,
        kOpenCursor = 1u << 7,
        kQuery = 1u << 8,     // SELECT from its parsed form (joins, aggregates, order)
        kDescribe = 1u << 9,  // columns of a table, for resolving names
        kErrors = 1u << 10,
        // InsertRecord hands insert() a record's entries with their types
        // instead of going through SQL text.
        kInsertRecord = 1u << 11,
    };
    virtual ~Engine() = default;
    virtual unsigned operations() const = 0;
    bool has(Operation op) const { return (operations() & op) != 0; }

    virtual bool isOpen() const { return true; }
    virtual void execute(const std::string& statement) {}
    virtual std::unique_ptr<RecordCursor> select(const std::string& statement) { return nullptr; }
    virtual bool commit() { return true; }
    virtual bool rollback() { return true; }
    virtual bool createTable(const std::string& table, const std::vector<ColumnDef>& columns,
                             const std::vector<int>& key) {
        return true;
    }
    virtual bool addColumn(const std::string& table, const ColumnDef& column) { return true; }
    virtual bool insert(const std::string& table, const std::vector<ColumnValue>& values) { return true; }
    // Columns "*" or named; `where` may be null (every row).
    virtual std::unique_ptr<RecordCursor> openCursor(const std::string& table, const std::vector<std::string>& columns,
                                                     const Condition* where) {
        return nullptr;
    }
    virtual std::unique_ptr<RecordCursor> query(const SelectQuery& q) { return nullptr; }
    // False when the table does not exist.
    virtual bool describe(const std::string& table, std::vector<ColumnDef>& columns) { return false; }
    virtual int errorCode() const { return 0; }
    virtual std::string errorMessage() const { return std::string(); }
    virtual void clearError() {}

    // The user tables' names (false when the engine cannot list them), the
    // engine's name, and the end of its connection (later operations report
    // a closed database).
    virtual bool tableNames(std::vector<std::string>& names) { return false; }
    virtual std::string engineName() const { return std::string(); }
    virtual void disconnect() {}
};

}  // namespace sql
}  // namespace db
}  // namespace vx
