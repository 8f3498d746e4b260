// The built-in engine behind the SQL front end: runs parsed statements on a
// database file (database.h). SELECT evaluates its condition on each row;
// comparisons with literals on the leading primary-key columns (equality on
// a prefix, then a range on the next key column) descend the B-tree instead
// of scanning. Several FROM tables are joined by nested loops. A plain
// query's tables are read when it runs and its rows are produced as the
// cursor moves; a sorted or aggregated result is held, within a limit in
// bytes (error 2013). A cursor over one or more tables edits,
// updates and deletes rows by their keys (row identifiers for tables
// without a key), so a row whose key changes is never met twice.
//
// Engine error codes are 1000 + the engine's status code (status.h), plus
// the front end's 201 for unsupported constructs met while running.
#pragma once
#include <memory>
#include <string>

#include "runtime/database/store/database.h"
#include "runtime/database/sql/engine.h"

namespace vx {
namespace db {
namespace sql {

constexpr int kEngineErrorBase = 1000;
// A query whose result would hold more rows than this fails instead of
// exhausting memory.
constexpr size_t kMaxResultRows = 5000000;
// Nor may a join look at more combinations of rows than this (a join of
// large tables without conditions that relate them would run for hours).
constexpr uint64_t kMaxJoinCombinations = 50000000;
// The memory a sorted or grouped result may hold, unless set otherwise.
constexpr size_t kHeldResultBytes = size_t(256) << 20;

class BuiltinEngine : public Engine {
public:
    explicit BuiltinEngine(std::unique_ptr<Database> db) : db_(std::move(db)) {}
    ~BuiltinEngine() override;

    Database* database() { return db_.get(); }
    // Commits and closes the file; later operations report a closed database.
    bool close();

    unsigned operations() const override;
    bool isOpen() const override { return db_ != nullptr && open_; }
    bool commit() override;
    bool rollback() override;
    bool createTable(const std::string& table, const std::vector<ColumnDef>& columns,
                     const std::vector<int>& key) override;
    bool addColumn(const std::string& table, const ColumnDef& column) override;
    bool insert(const std::string& table, const std::vector<ColumnValue>& values) override;
    std::unique_ptr<RecordCursor> openCursor(const std::string& table, const std::vector<std::string>& columns,
                                             const Condition* where) override;
    std::unique_ptr<RecordCursor> query(const SelectQuery& q) override;
    bool describe(const std::string& table, std::vector<ColumnDef>& columns) override;
    bool tableNames(std::vector<std::string>& names) override;
    std::string engineName() const override;
    void disconnect() override { close(); }
    int errorCode() const override { return code_; }
    std::string errorMessage() const override { return message_; }
    void clearError() override {
        code_ = 0;
        message_.clear();
    }

    // Records a failed status as the engine's error; returns s.ok().
    bool report(const Status& s);
    void fail(int code, const std::string& message) {
        code_ = code;
        message_ = message;
    }
    // Rows read from tables by queries so far (shows whether a condition
    // descended the tree or scanned).
    uint64_t rowsExamined() const { return rowsExamined_; }
    void countRow() { ++rowsExamined_; }
    // The bytes a sorted or grouped result may hold.
    size_t heldResultLimit() const { return heldLimit_; }
    void setHeldResultLimit(size_t bytes) { heldLimit_ = bytes; }

private:
    std::unique_ptr<RecordCursor> run(const SelectQuery& q, const Condition* where);
    std::unique_ptr<Database> db_;
    bool open_ = true;
    int code_ = 0;
    std::string message_;
    uint64_t rowsExamined_ = 0;
    size_t heldLimit_ = kHeldResultBytes;
};

}  // namespace sql
}  // namespace db
}  // namespace vx
