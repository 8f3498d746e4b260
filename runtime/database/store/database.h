// One database file: its tables, rows, cursors and transactions.
//
// A transaction opens at the first change and ends with commit() or
// rollback(); close() commits, destroying the object without close() rolls
// back. Tables are listed in sys$tables and their columns in sys$fields;
// long values live in sys$blob (FORMAT.md). Every operation returns a
// Status; a file whose bytes break the format gives Err::Corrupt.
#pragma once
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "runtime/database/store/btree.h"
#include "runtime/database/store/file.h"
#include "runtime/database/store/pager.h"
#include "runtime/database/store/status.h"
#include "runtime/database/store/value.h"

namespace vx {
namespace db {

struct Column {
    std::string name;
    ColType type = ColType::Integer;
    uint32_t length = 0;  // declared length of char/varchar; 0 = none
    bool notNull = false;
};

struct TableInfo {
    std::string name;
    uint32_t id = 0;
    std::vector<Column> columns;
    std::vector<int> key;  // primary key columns in order; empty: ordered by row id
    Tree tree;
};

class Database;

// Walks a table in key order. Changes made through the database while a
// cursor is open are allowed; the cursor re-finds its place by key. A
// cursor must not outlive its database.
class Cursor {
public:
    using Seek = TreeCursor::Seek;
    Status first();
    Status last();
    Status next();
    Status prev();
    // Positions by the leading key columns (a row id for tables without a key).
    Status seek(const std::vector<Value>& key, Seek op);
    bool valid() const { return tc_.valid(); }
    Status row(Row& out, uint32_t* rowId = nullptr);
    // The same with only the columns marked in `columns` read (the others
    // null), each checked as `row` checks it.
    Status row(Row& out, uint32_t* rowId, const std::vector<uint8_t>& columns);
    Status erase();
    Status update(const Row& row);

private:
    friend class Database;
    Cursor(Database* db, TableInfo* t) : db_(db), table_(t), tc_(&t->tree), generation_(0) {}
    Status sync();
    // One step of the tree cursor, once it has caught up with the database's changes.
    Status move(Status (TreeCursor::*step)());
    Database* db_;
    TableInfo* table_;
    TreeCursor tc_;
    uint64_t generation_;
};

class Database {
public:
    static Status create(Vfs& vfs, const std::string& path, std::unique_ptr<Database>& out);
    static Status open(Vfs& vfs, const std::string& path, std::unique_ptr<Database>& out, bool readOnly = false);
    ~Database();

    Status close();
    bool readOnly() const { return pager_.readOnly(); }
    bool inTransaction() const { return pager_.inTransaction(); }
    Pager::Recovery recovery() const { return recovery_; }
    void setCacheBytes(size_t bytes) { pager_.setCacheCapacity(bytes / kPageSize); }

    Status createTable(const std::string& name, const std::vector<Column>& columns, const std::vector<int>& key);
    Status addColumn(const std::string& table, const Column& column);
    // Case-insensitive; null when absent. System tables are found too.
    TableInfo* table(const std::string& name);
    std::vector<std::string> tableNames() const;  // user tables, in creation order

    Status insert(const std::string& table, const Row& row, uint32_t* rowId = nullptr);
    Status find(const std::string& table, const std::vector<Value>& key, Row& out, bool& found);
    // The same on a table already looked up (its object stays valid until close).
    Status insert(TableInfo& table, const Row& row, uint32_t* rowId = nullptr);
    Status find(TableInfo& table, const std::vector<Value>& key, Row& out, bool& found);
    Status remove(const std::string& table, const std::vector<Value>& key, bool& found);
    Status update(const std::string& table, const std::vector<Value>& key, const Row& row, bool& found);
    Status openCursor(const std::string& table, std::unique_ptr<Cursor>& out);

    Status commit();
    Status rollback();
    // Full structural check of every tree and row.
    Status check();

    Pager& pager() { return pager_; }
    // Grows with every change to rows or tables (a rollback counts too).
    uint64_t changeCount() const { return changes_; }

private:
    friend class Cursor;
    Database() = default;
    Status bootstrap();
    Status createSystemTables();
    Status loadSchema();
    Status createTree(const std::string& name, TableInfo& info);
    Status setTableRoot(const std::string& name, uint32_t root);
    Status undoInterrupted();
    Status keyFor(const TableInfo& t, const std::vector<Value>& values, std::string& out);
    Status prepareRow(const TableInfo& t, const Row& in, Row& out);
    Status insertPrepared(TableInfo& t, const Row& row, uint32_t rowId);
    Status writeLongValues(Row& row);
    Status readLongValues(Row& row);
    Status deleteLongValues(const Row& row);
    Status eraseAt(TableInfo& t, PageRef& page, uint16_t offset);
    Status usable(bool writing);
    Status writable(const TableInfo& t);
    Status writableRow(const std::string& tableName, const std::vector<Value>& keyValues, TableInfo*& t,
                       std::string& key);
    Status track(Status s);
    void systemTable(TableInfo& t, const std::string& name, std::vector<Column> cols, std::vector<int> key);

    Pager pager_;
    Tree catalog_;
    Pager::Recovery recovery_ = Pager::Recovery::None;
    std::vector<std::unique_ptr<TableInfo>> tables_;     // user tables
    std::vector<std::unique_ptr<TableInfo>> graveyard_;  // rolled-back tables open cursors may name
    TableInfo sysTables_, sysFields_, sysBlob_;
    bool open_ = false;
    bool failed_ = false;  // a change failed half-way: only rollback is allowed
    // Held by each change: an exception (out of memory) that leaves it
    // half-way fails the transaction, as a failed write does.
    class ChangeGuard {
    public:
        explicit ChangeGuard(Database& db) : db_(db), exceptions_(std::uncaught_exceptions()) {}
        ~ChangeGuard() {
            if (std::uncaught_exceptions() > exceptions_ && db_.pager_.inTransaction()) db_.failed_ = true;
        }
        ChangeGuard(const ChangeGuard&) = delete;
        ChangeGuard& operator=(const ChangeGuard&) = delete;

    private:
        Database& db_;
        int exceptions_;
    };
    bool broken_ = false;  // rollback failed: the file must be reopened
    uint64_t changes_ = 0;
    // Reused buffers of the row paths.
    Row scratchRow_;
    std::string scratchRecord_, scratchKey_;
};

}  // namespace db
}  // namespace vx
