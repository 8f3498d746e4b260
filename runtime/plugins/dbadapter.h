// A plug-in database engine seen as the SQL front end's Engine, and its
// cursors as RecordCursors: each call goes to the plug-in's operation
// table (dbrecords.h), absent operations are left out of operations() or
// answer a failure with the engine's error. The plug-in's error is read
// right after a failed operation and kept until the next statement clears
// it; a failure the plug-in gives no code for gets kErrEngine. Texts the
// plug-in returns are copied at once. The plug-in's close operations run
// exactly once (disconnect, Close or the destructor).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/database/sql/engine.h"
#include "runtime/plugins/dbrecords.h"

namespace vx::plugins {

// Empty when the table can be used, else why not (null table, wrong
// version, a size smaller than the first version's, missing required
// operations). Cursor tables need columnCount, columnName, fieldText,
// moveNext and eof.
std::string CheckEngineTable(const PluginDBEngineDefinition* table);
std::string CheckCursorTable(const PluginDBCursorDefinition* table);

class PluginEngine;

// A cursor over the plug-in's cursor handle. `engine` (may be null) is the
// engine whose error a failed operation reports. Changed fields are
// written by the cursor table's update; without one, by the engine's update
// when the cursor table is the engine's own; without that, when the engine
// executes statements and the cursor's rows come from one `table`, as
// "UPDATE [table] SET [c] = 'v', ... WHERE ..." statements the engine
// executes, the row named by all its fields' values before the change
// ("[c] = 'v' AND [d] IS NULL ..."). Otherwise updating is an error.
std::unique_ptr<vx::db::sql::RecordCursor> AdaptCursor(const PluginDBCursorDefinition* table, void* cursor,
                                                     PluginEngine* engine, const std::string& rowsTable = "");

class PluginEngine : public vx::db::sql::Engine {
public:
    // `table` must have passed CheckEngineTable (and its cursor table
    // CheckCursorTable when it selects).
    PluginEngine(const PluginDBEngineDefinition* table, void* db);
    ~PluginEngine() override;

    unsigned operations() const override;
    bool isOpen() const override { return !closed_; }
    void execute(const std::string& statement) override;
    std::unique_ptr<vx::db::sql::RecordCursor> select(const std::string& statement) override;
    bool commit() override;
    bool rollback() override;
    bool createTable(const std::string& table, const std::vector<vx::db::sql::ColumnDef>& columns,
                     const std::vector<int>& key) override;
    bool addColumn(const std::string& table, const vx::db::sql::ColumnDef& column) override;
    bool insert(const std::string& table, const std::vector<vx::db::sql::ColumnValue>& values) override;
    // The engine cannot be handed a condition tree: the table's rows come
    // from its select ("SELECT * FROM <table>") and the front end keeps the
    // ones the condition matches (UPDATE and DELETE on an engine that does
    // not execute statements itself). Without select, an error.
    std::unique_ptr<vx::db::sql::RecordCursor> openCursor(const std::string& table,
                                                        const std::vector<std::string>& columns,
                                                        const vx::db::sql::Condition* where) override;
    bool describe(const std::string& table, std::vector<vx::db::sql::ColumnDef>& columns) override;
    bool tableNames(std::vector<std::string>& names) override;
    std::string engineName() const override { return name_; }
    void disconnect() override;
    int errorCode() const override { return code_; }
    std::string errorMessage() const override { return message_; }
    void clearError() override;

    // Records the plug-in's error after a failed operation (`what` when it
    // has no code); returns false.
    bool failed(const char* what);
    // Sets the engine's error directly; returns false.
    bool fail(int code, const std::string& message);
    // The update operation for cursors without one (null when absent).
    using UpdateOperation = int32_t (*)(void* db, void* cursor, const PluginDBFieldChange* changes, int32_t count);
    UpdateOperation updateOperation() const { return ops_.update; }
    void* handle() const { return db_; }
    const PluginDBCursorDefinition* cursorTable() const { return ops_.cursorOperations; }

private:
    bool ready(bool present, const char* what);
    PluginDBEngineDefinition ops_;  // the operations both sides know; the rest zero
    void* db_;
    std::string name_;
    bool closed_ = false;
    int code_ = 0;
    std::string message_;
};

}  // namespace vx::plugins
