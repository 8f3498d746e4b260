// Plug-in database engines natively: the checks on the operation tables a
// plug-in registers, and a small in-memory engine written against those
// tables (tests/plugins/memdb, the same code the Wine test plug-in carries)
// driven through the Database and DatabaseCursor entries compiled code uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/base/debugoutput.h"
#include "runtime/core/objects/classkit.h"
#include "runtime/database/classes/databaseclasses.h"
#include "runtime/plugins/dbadapter.h"
#include "runtime/plugins/plugindb.h"
#include "runtime/plugins/pluginhost.h"
#include "tests/database/classes/cursorrows.h"
#include "tests/plugins/memdb/memdb.h"

namespace {

using namespace vx;
using namespace vx::plugins;

std::vector<std::string> g_diagnostics;
void Capture(const char* text) { g_diagnostics.push_back(text); }

// A table larger than the first version's: a later SDK's, whose extra
// operations this runtime does not know.
struct LaterEngine {
    PluginDBEngineDefinition known;
    void* laterOperation;
};

class PluginDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        DefineDatabaseClasses();
        ResetPluginHostForTesting();
        ResetPluginDatabasesForTesting();
        memdb_counts = MemDbCounts{};
        g_diagnostics.clear();
        previous_ = SetDebugOutputCaptureForTesting(Capture);
    }
    void TearDown() override {
        if (db) RuntimeUnlockObject(db);
        SetDebugOutputCaptureForTesting(previous_);
        ResetPluginDatabasesForTesting();
        ResetPluginHostForTesting();
    }
    template <typename F>
    void AsPlugin(F body) {
        BeginPlugin("db.dll");
        body();
        EndPlugin();
    }
    void RegisterMemDb(const PluginDBEngineDefinition* engine = &kMemDbEngine,
                       const PluginDBCursorDefinition* cursor = &kMemDbCursor) {
        AsPlugin([&] {
            PluginRegisterDBCursor(cursor);
            PluginRegisterDBEngine(engine);
        });
    }
    // A Database over a new memdb through the registered tables.
    void Open(const PluginDBEngineDefinition* engine = &kMemDbEngine) {
        MemDb* m = memdb_open();
        db = VEXAdbDatabaseFromDBDatabase(m, engine);
        ASSERT_NE(db, nullptr);
    }
    bool Diagnosed(const std::string& start) const {
        for (const std::string& d : g_diagnostics)
            if (d.compare(0, start.size(), start) == 0) return true;
        return false;
    }
    void Exec(const std::string& s) { databaseSQLExecute(db, Text(s)); }
    std::string Error() {
        if (!databaseErrorGetter(db, 0)) return "none";
        return std::to_string(databaseErrorCodeGetter(db, 0)) + " " + Take(databaseErrorMessageGetter(db, 0));
    }
    std::string Select(const std::string& s) { return CursorRows(databaseSQLSelect(db, Text(s))); }
    std::string Property(const char* name) { return Take(getDatabaseProperty(db, Text(name))); }

    ObjectHandle db = nullptr;
    DebugOutputCapture previous_ = nullptr;
};

TEST_F(PluginDatabase, BadTablesAreRefusedWithADiagnostic) {
    PluginDBEngineDefinition wrongVersion = kMemDbEngine, tooSmall = kMemDbEngine, noName = kMemDbEngine,
                             emptyName = kMemDbEngine, selectsWithoutCursor = kMemDbEngine;
    wrongVersion.version = 2;
    tooSmall.size = 16;
    noName.name = nullptr;
    emptyName.name = "";
    selectsWithoutCursor.cursorOperations = nullptr;
    PluginDBCursorDefinition cursorWrongVersion = kMemDbCursor, cursorTooSmall = kMemDbCursor,
                             cursorWithoutEof = kMemDbCursor;
    cursorWrongVersion.version = 0;
    cursorTooSmall.size = int32_t(sizeof(PluginDBCursorDefinition)) - 4;
    cursorWithoutEof.eof = nullptr;
    struct EngineCase {
        const PluginDBEngineDefinition* table;
        const char* diagnostic;
    };
    const EngineCase engines[] = {
        {nullptr, "PluginRegisterDBEngine: no database engine operation table: nothing registered"},
        {&wrongVersion, "PluginRegisterDBEngine: the database engine operation table has version 2, not 1"},
        {&tooSmall, "PluginRegisterDBEngine: the database engine operation table is too small (16 bytes"},
        {&noName, "PluginRegisterDBEngine: the database engine has no name"},
        {&emptyName, "PluginRegisterDBEngine: the database engine has no name"},
        {&selectsWithoutCursor, "PluginRegisterDBEngine: the database engine selects but names no cursor table"},
    };
    for (const EngineCase& c : engines) {
        g_diagnostics.clear();
        AsPlugin([&] { PluginRegisterDBEngine(c.table); });
        EXPECT_TRUE(Diagnosed(c.diagnostic)) << c.diagnostic;
        EXPECT_FALSE(IsRegisteredEngine(c.table)) << c.diagnostic;
    }
    struct CursorCase {
        const PluginDBCursorDefinition* table;
        const char* diagnostic;
    };
    const CursorCase cursors[] = {
        {nullptr, "PluginRegisterDBCursor: no database cursor operation table"},
        {&cursorWrongVersion, "PluginRegisterDBCursor: the database cursor operation table has version 0, not 1"},
        {&cursorTooSmall, "PluginRegisterDBCursor: the database cursor operation table is too small"},
        {&cursorWithoutEof, "PluginRegisterDBCursor: the database cursor operation table lacks"},
    };
    for (const CursorCase& c : cursors) {
        g_diagnostics.clear();
        AsPlugin([&] { PluginRegisterDBCursor(c.table); });
        EXPECT_TRUE(Diagnosed(c.diagnostic)) << c.diagnostic;
        EXPECT_FALSE(IsRegisteredCursor(c.table)) << c.diagnostic;
    }

    // Outside VEXAPluginMain nothing is registered.
    g_diagnostics.clear();
    PluginRegisterDBEngine(&kMemDbEngine);
    PluginRegisterDBCursor(&kMemDbCursor);
    EXPECT_TRUE(Diagnosed("PluginRegisterDBEngine called outside VEXAPluginMain: nothing registered"));
    EXPECT_TRUE(Diagnosed("PluginRegisterDBCursor called outside VEXAPluginMain: nothing registered"));
    EXPECT_FALSE(IsRegisteredEngine(&kMemDbEngine));

    // Wrapping goes only through registered tables; a refused handle stays the plug-in's.
    MemDb* m = memdb_open();
    EXPECT_EQ(VEXAdbDatabaseFromDBDatabase(m, &kMemDbEngine), nullptr);
    EXPECT_TRUE(Diagnosed("VEXAdbDatabaseFromDBDatabase: the engine table was not registered"));
    AsPlugin([&] { PluginRegisterDBEngine(&kMemDbEngine); });
    EXPECT_EQ(VEXAdbDatabaseFromDBDatabase(m, &kMemDbEngine), nullptr);
    EXPECT_TRUE(Diagnosed("VEXAdbDatabaseFromDBDatabase: the cursor table of engine memdb was not registered"));
    EXPECT_EQ(VEXAdbCursorFromDBCursor(memdb_cursor(m, "none"), &kMemDbCursor, nullptr), nullptr);
    EXPECT_EQ(memdb_counts.closes, 0);
    memdb_free(m);
}

// An engine that neither executes statements nor takes conditions: UPDATE
// and DELETE read the table through its select, keep the rows the WHERE
// condition matches and change them through its cursor.
TEST_F(PluginDatabase, UpdateAndDeleteGoThroughTheEnginesCursor) {
    RegisterMemDb();
    Open();
    Exec("create table t (id integer not null, name varchar(20), score double, primary key (id))");
    const char* rows[] = {"(1, 'Ann', 2.5)", "(2, 'bob', 4)", "(3, 'Cy', NULL)", "(4, 'Bo', 10)", "(5, 'Al', 4)"};
    for (const char* r : rows) Exec(std::string("insert into t (id, name, score) values ") + r);
    ASSERT_EQ(Error(), "none");
    struct Case {
        const char* statement;
        const char* error;
        const char* rows;  // the table afterwards
    };
    const Case cases[] = {
        // Numbers compare as numbers (10 is more than 4), not as text.
        {"update t set name = 'big' where score > 4", "none", "1|Ann|2.5;2|bob|4;3|Cy|;4|big|10;5|Al|4;"},
        {"update t set score = 0 where upper(name) like 'B%' and id < 4", "none",
         "1|Ann|2.5;2|bob|0;3|Cy|;4|big|10;5|Al|4;"},
        {"update t set score = 1 where score is null or id = 1", "none", "1|Ann|1;2|bob|0;3|Cy|1;4|big|10;5|Al|4;"},
        {"update t set name = NULL where t.id = 5", "none", "1|Ann|1;2|bob|0;3|Cy|1;4|big|10;5||4;"},
        // Neighbouring matches are all deleted: the cursor steps on after each.
        {"delete from t where score <= 1", "none", "4|big|10;5||4;"},
        {"update t set score = 2", "none", "4|big|2;5||2;"},
        {"delete from t where id = 99", "none", "4|big|2;5||2;"},
        {"update t set score = 3 where age = 1", "202 Unknown column: age", "4|big|2;5||2;"},
        {"delete from t where other.id = 4", "202 Unknown column: id", "4|big|2;5||2;"},
        {"delete from t where id = 'four'", "201 Invalid number 'four' for column id", "4|big|2;5||2;"},
        {"update t set age = 1 where id = 4", "202 The column age does not exist in table t", "4|big|2;5||2;"},
        {"delete from nowhere", "5001 No table nowhere", "4|big|2;5||2;"},
        {"delete from t", "none", ""},
    };
    for (const Case& k : cases) {
        Exec(k.statement);
        EXPECT_EQ(Error(), k.error) << k.statement;
        EXPECT_EQ(Select("select * from t"), k.rows) << k.statement;
    }
    // Every cursor the statements opened was closed (the selects above included).
    EXPECT_EQ(memdb_counts.cursorCloses, 2 * int(std::size(cases)) - 1);
}

TEST_F(PluginDatabase, StatementsRecordsCursorsAndErrorsReachTheEngine) {
    RegisterMemDb();
    Open();
    EXPECT_EQ(Property("Engine"), "memdb");
    Exec("create table people (id integer not null, name varchar(20), score double, primary key (id))");
    EXPECT_EQ(Error(), "none");
    Exec("insert into people (id, name, score) values (1, 'Ann', 2.5)");
    EXPECT_EQ(Error(), "none");
    {
        ObjectHandle r = CreateInstance(DatabaseRecordClass());
        databaseRecordColumnSetter(r, Text("name"), Text("O'Neil"));
        databaseRecordIntegerColumnSetter(r, Text("id"), 2);
        databaseInsertRecord(db, Text("people"), r);
        RuntimeUnlockObject(r);
    }
    EXPECT_EQ(Error(), "none");
    // The record's entries reach the engine directly, with their types (the
    // first set, "name", comes last).
    EXPECT_EQ(memdb_counts.lastInsertType, 5);
    EXPECT_EQ(memdb_counts.inserts, 2);
    EXPECT_EQ(Select("select * from people"), "1|Ann|2.5;2|O'Neil|;");

    // Edits through the cursor go to the engine's update with the changed fields.
    ObjectHandle c = databaseSQLSelect(db, Text("select * from people"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(cursorBOFGetter(c, 0) == 0);
    cursorMoveNext(c);
    ObjectHandle score = cursorGetFieldByName(c, Text("SCORE"));
    ASSERT_NE(score, nullptr);
    cursorEdit(c);
    cursorFieldDoubleSetter(score, 0, 7.25);
    cursorUpdate(c);
    EXPECT_EQ(Error(), "none");
    EXPECT_EQ(memdb_counts.engineUpdates, 1);
    EXPECT_EQ(cursorFieldDoubleGetter(score, 0), 7.25);
    CursorMoveFirst(c);
    ObjectHandle id = cursorGetFieldByIndex(c, 1);
    EXPECT_EQ(cursorFieldIntegerGetter(id, 0), 1);
    CursorMoveLast(c);
    EXPECT_EQ(cursorFieldIntegerGetter(id, 0), 2);
    CursorMovePrev(c);
    EXPECT_EQ(cursorFieldIntegerGetter(id, 0), 1);
    CursorMovePrev(c);
    EXPECT_TRUE(cursorBOFGetter(c, 0));
    // Failures of the engine's cursor show in the database's error properties.
    cursorUpdate(c);
    EXPECT_EQ(Error(), "5006 No current row");
    RuntimeUnlockObject(id);
    RuntimeUnlockObject(score);
    RuntimeUnlockObject(c);
    EXPECT_EQ(memdb_counts.cursorCloses, 2);

    // Commit and rollback.
    databaseCommit(db);
    Exec("insert into people (id, name) values (3, 'Bob')");
    EXPECT_EQ(Select("select * from people"), "1|Ann|2.5;2|O'Neil|7.25;3|Bob|;");
    databaseRollback(db);
    EXPECT_EQ(Select("select * from people"), "1|Ann|2.5;2|O'Neil|7.25;");

    // The engine's errors, each cleared by the next statement.
    struct Case {
        const char* statement;
        const char* error;
    };
    const Case cases[] = {
        {"insert into nobody (id) values (1)", "5001 No table nobody"},
        {"insert into people (age) values (1)", "5002 No column age"},
        {"create table people (x integer)", "5003 Table exists: people"},
        {"select id from people", "5005 Cannot run: select id from people"},
        {"insert people", "200 Expecting 'INTO'"},
        {"commit", "none"},
    };
    for (const Case& k : cases) {
        if (std::string(k.statement).compare(0, 6, "select") == 0)
            EXPECT_EQ(databaseSQLSelect(db, Text(k.statement)), nullptr);
        else
            Exec(k.statement);
        EXPECT_EQ(Error(), k.error) << k.statement;
    }
    // A NUL byte would cut a text short on its way to the plug-in: such
    // texts are refused and nothing is written.
    const std::string nulRefused = "201 A text holding a NUL byte cannot be handed to this database engine";
    {
        ObjectHandle r = CreateInstance(DatabaseRecordClass());
        databaseRecordColumnSetter(r, Text("name"), Text(std::string("a\0b", 3)));
        databaseRecordIntegerColumnSetter(r, Text("id"), 9);
        databaseInsertRecord(db, Text("people"), r);
        RuntimeUnlockObject(r);
        EXPECT_EQ(Error(), nulRefused);
        EXPECT_EQ(databaseSQLSelect(db, Text(std::string("select * from people\0x", 22))), nullptr);
        EXPECT_EQ(Error(), nulRefused);
        ObjectHandle cursor = databaseSQLSelect(db, Text("select * from people"));
        ObjectHandle name = cursorGetFieldByIndex(cursor, 2);
        cursorEdit(cursor);
        cursorFieldStringSetter(name, 0, Text(std::string("x\0y", 3)));
        EXPECT_EQ(Error(), nulRefused);
        cursorUpdate(cursor);
        RuntimeUnlockObject(name);
        RuntimeUnlockObject(cursor);
    }
    EXPECT_EQ(Select("select * from people"), "1|Ann|2.5;2|O'Neil|7.25;");

    // Schema listings from the engine's schema operations.
    EXPECT_EQ(CursorRows(databaseTableSchema(db)), "people;");
    EXPECT_EQ(CursorRows(databaseFieldSchema(db, Text("people"))), "id|3|true|true|0;name|5|false|false|0;score|7|false|false|0;");
    EXPECT_EQ(databaseFieldSchema(db, Text("nobody")), nullptr);
    EXPECT_EQ(Error(), "202 Invalid table nobody");

    // Close runs the engine's close once; afterwards statements do nothing,
    // selects report a closed database, and releasing the object closes
    // nothing again.
    databaseClose(db);
    EXPECT_EQ(memdb_counts.closes, 1);
    EXPECT_EQ(Property("Open"), "false");
    Exec("commit");
    EXPECT_EQ(Error(), "none");
    EXPECT_EQ(databaseSQLSelect(db, Text("select * from people")), nullptr);
    EXPECT_EQ(Error(), "2010 The database is not open");
    RuntimeUnlockObject(db);
    db = nullptr;
    EXPECT_EQ(memdb_counts.closes, 1);
}

TEST_F(PluginDatabase, TablesOfOtherShapes) {
    // A later, larger table works through the operations this runtime knows;
    // a cursor table with its own update takes the changes instead of the
    // engine; an engine without error operations reports a failure of its own.
    static LaterEngine later = {kMemDbEngine, nullptr};
    later.known.size = sizeof later;
    static PluginDBCursorDefinition ownUpdate = kMemDbCursor;
    ownUpdate.update = memdb_cursor_update;
    later.known.cursorOperations = &ownUpdate;
    later.known.errorCode = nullptr;
    RegisterMemDb(&later.known, &ownUpdate);
    Open(&later.known);
    Exec("create table t (a integer)");
    Exec("insert into t (a) values (1)");
    Exec("insert into u (a) values (1)");
    EXPECT_EQ(Error(), "2011 The record could not be inserted");
    ObjectHandle c = databaseSQLSelect(db, Text("select * from t"));
    ASSERT_NE(c, nullptr);
    ObjectHandle a = cursorGetFieldByIndex(c, 1);
    cursorEdit(c);
    cursorFieldIntegerSetter(a, 0, 42);
    cursorUpdate(c);
    EXPECT_EQ(memdb_counts.engineUpdates, 0);
    EXPECT_EQ(cursorFieldIntegerGetter(a, 0), 42);
    // A deleted row leaves the cursor at the end; editing there fails.
    cursorDeleteRecord(c);
    EXPECT_TRUE(cursorEOFGetter(c, 0));
    cursorEdit(c);
    EXPECT_EQ(Error(), "2011 The record can't be edited");
    RuntimeUnlockObject(a);
    RuntimeUnlockObject(c);
}

// An engine that runs statements itself: the statements it was handed.
std::vector<std::string> g_executed;
int32_t Execute(void*, const char* statement) {
    g_executed.push_back(statement);
    return std::string(statement).compare(0, 4, "fail") != 0;
}

TEST_F(PluginDatabase, AnEngineThatExecutesGetsWholeStatements) {
    static PluginDBEngineDefinition executing = kMemDbEngine;
    executing.execute = Execute;
    g_executed.clear();
    RegisterMemDb(&executing);
    Open(&executing);
    // Nothing is parsed: a statement the front end would refuse reaches the engine.
    Exec("drop table people;");
    EXPECT_EQ(Error(), "none");
    Exec("fail, please");
    EXPECT_EQ(Error(), "2011 The statement failed");
    Exec(std::string("drop\0 table", 11));
    EXPECT_EQ(Error(), "201 A text holding a NUL byte cannot be handed to this database engine");
    EXPECT_EQ(g_executed, (std::vector<std::string>{"drop table people;", "fail, please"}));
}

// An engine that executes statements and has no update operation: a
// cursor's Update becomes an UPDATE statement per table, the row named by
// its fields' values before the change.
TEST_F(PluginDatabase, UpdateWithoutAnUpdateOperationIsAStatement) {
    static PluginDBEngineDefinition executing = kMemDbEngine;
    executing.execute = Execute;
    executing.update = nullptr;
    g_executed.clear();
    RegisterMemDb(&executing);
    MemDb* m = memdb_open();
    const PluginDBColumn columns[] = {{"a", 3, 0, 0}, {"b", 5, 0, 0}};
    ASSERT_TRUE(kMemDbEngine.createTable(m, "t", columns, 2, nullptr, 0));
    const PluginDBEntry row[] = {{"a", "1", 3}, {"b", "x'y", 5}};
    ASSERT_TRUE(kMemDbEngine.insert(m, "t", row, 2));
    db = VEXAdbDatabaseFromDBDatabase(m, &executing);
    ASSERT_NE(db, nullptr);

    ObjectHandle c = databaseSQLSelect(db, Text("select * from t"));
    ASSERT_NE(c, nullptr);
    ObjectHandle a = cursorGetFieldByIndex(c, 1), b = cursorGetFieldByIndex(c, 2);
    cursorEdit(c);
    cursorFieldStringSetter(b, 0, Text("new"));
    cursorFieldIntegerSetter(a, 0, 7);
    cursorUpdate(c);
    EXPECT_EQ(Error(), "none");
    EXPECT_EQ(g_executed,
              (std::vector<std::string>{"UPDATE [t] SET [b] = 'new', [a] = '7' WHERE [a] = '1' AND [b] = 'x''y'"}));
    RuntimeUnlockObject(a);
    RuntimeUnlockObject(b);
    RuntimeUnlockObject(c);
    EXPECT_EQ(memdb_counts.engineUpdates, 0);
}

TEST_F(PluginDatabase, CursorsWrappedByThePlugin) {
    RegisterMemDb();
    Open();
    Exec("create table t (a integer, b varchar)");
    Exec("insert into t (a, b) values (1, 'x')");
    MemDb* m = memdb_open();
    PluginDBColumn col = {"k", 5, 0, 0};
    kMemDbEngine.createTable(m, "k", &col, 1, nullptr, 0);
    kMemDbEngine.insert(m, "k", nullptr, 0);

    // A cursor with no database, one reporting to a Database, and objects
    // that are not a Database refused.
    EXPECT_EQ(CursorRows(VEXAdbCursorFromDBCursor(memdb_cursor(m, "k"), &kMemDbCursor, nullptr)), ";");
    ObjectHandle record = CreateInstance(DatabaseRecordClass());
    void* refused = memdb_cursor(m, "k");
    EXPECT_EQ(VEXAdbCursorFromDBCursor(refused, &kMemDbCursor, record), nullptr);
    EXPECT_TRUE(Diagnosed("VEXAdbCursorFromDBCursor: the object given as its database is not a Database"));
    RuntimeUnlockObject(record);
    free(refused);

    ObjectHandle c = VEXAdbCursorFromDBCursor(memdb_cursor(m, "k"), &kMemDbCursor, db);
    ASSERT_NE(c, nullptr);
    cursorMoveNext(c);
    cursorDeleteRecord(c);
    EXPECT_EQ(Error(), "2011 The record can't be deleted");  // the database's engine has no such row
    RuntimeUnlockObject(c);
    EXPECT_EQ(memdb_counts.cursorCloses, 2);

    // A cursor of another kind than the engine's own is never handed to the
    // engine's update.
    static PluginDBCursorDefinition otherKind = kMemDbCursor;
    AsPlugin([&] { PluginRegisterDBCursor(&otherKind); });
    c = VEXAdbCursorFromDBCursor(memdb_cursor(m, "k"), &otherKind, db);
    ASSERT_NE(c, nullptr);
    cursorEdit(c);
    cursorUpdate(c);
    EXPECT_EQ(Error(), "201 This database engine cannot update records");
    EXPECT_EQ(memdb_counts.engineUpdates, 0);
    RuntimeUnlockObject(c);
    kMemDbEngine.close(m);
}

}  // namespace
