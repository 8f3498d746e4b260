/* A database engine of a plug-in as compiled code meets it: a Database the
   plug-in hands over, statements, records, cursor edits, commit and
   rollback through the engine, the engine's errors in the error
   properties, a cursor the plug-in wraps itself, the schema, and Close. */
#include "plugins_app.h"

extern const char kPlugins[];
ObjectHandle OpenMemoryDatabase(void);
ObjectHandle UnregisteredDatabase(void);
ObjectHandle MemoryCursor(ObjectHandle db, StringHandle table);
int32_t MemDbCloses(void);
int32_t MemDbCursorCloses(void);
int32_t MemDbEngineUpdates(void);
int32_t MemDbCommits(void);

/* Class index of the application record. */
enum { kDatabaseRecordClass = 2 };

const char* ResultPath(void) { return "result.txt"; }

const void* PluginList(void) { return kPlugins; }

/* The statement's outcome is not returned. Callers read it afterwards through the error
   properties, as ErrorLine does. */
static void Exec(ObjectHandle db, const char* sql) {
    StringHandle s = Make(sql);
    databaseSQLExecute(db, s);
    RuntimeUnlockString(s);
}

/* "name=<ErrorCode> <ErrorMessage>", or "name=none". */
static void ErrorLine(const char* name, ObjectHandle db) {
    StringHandle m;
    Text(name, -1);
    Text("=", 1);
    if (!databaseErrorGetter(db, 0)) {
        Text("none\r\n", 6);
        return;
    }
    Number(databaseErrorCodeGetter(db, 0));
    Text(" ", 1);
    m = databaseErrorMessageGetter(db, 0);
    /* The message's characters start at text + 1, and length gives their count. A nil message
       prints nothing after the space. */
    if (m) Text((const char*)m->text + 1, m->length);
    RuntimeUnlockString(m);
    Text("\r\n", 2);
}

/* "name=a|b;c|d;" from the cursor's position on; releases the cursor. */
static void RowsLine(const char* name, ObjectHandle c) {
    Text(name, -1);
    Text("=", 1);
    if (!c) Text("nil", 3);
    while (c && !cursorEOFGetter(c, 0)) {
        int32_t i, n = cursorFieldCountGetter(c, 0);
        for (i = 1; i <= n; ++i) {
            ObjectHandle f = cursorGetFieldByIndex(c, i);
            StringHandle v = cursorFieldStringGetter(f, 0);
            if (i > 1) Text("|", 1);
            if (v) Text((const char*)v->text + 1, v->length);
            RuntimeUnlockString(v);
            RuntimeUnlockObject(f);
        }
        Text(";", 1);
        cursorMoveNext(c);
    }
    Text("\r\n", 2);
    if (c) RuntimeUnlockObject(c);
}

/* The returned cursor belongs to the caller. RowsLine and UpdateSecondScore release it. */
static ObjectHandle Query(ObjectHandle db, const char* sql) {
    StringHandle s = Make(sql);
    ObjectHandle c = databaseSQLSelect(db, s);
    RuntimeUnlockString(s);
    return c;
}

/* The row goes in as a record of class 2, with name as a string column and id as an integer
   column. A name with a quote, "O'Neil", is passed as a value, not through SQL text. */
static void InsertRecord(ObjectHandle db, int32_t id, const char* name) {
    ObjectHandle r = RuntimeNewObject(kDatabaseRecordClass);
    StringHandle idName = Make("id"), nameName = Make("name"), value = Make(name), table = Make("people");
    databaseRecordColumnSetter(r, nameName, value);
    databaseRecordIntegerColumnSetter(r, idName, id);
    databaseInsertRecord(db, table, r);
    RuntimeUnlockString(idName);
    RuntimeUnlockString(nameName);
    RuntimeUnlockString(value);
    RuntimeUnlockString(table);
    RuntimeUnlockObject(r);
}

/* Sets the score of the second row through the cursor. */
static void UpdateSecondScore(ObjectHandle db) {
    /* The order is: move past the first row, fetch the field, enter edit mode, set the value, then
       update. The field is fetched by the name "SCORE", while the table declares "score". */
    ObjectHandle c = Query(db, "select * from people");
    StringHandle scoreName = Make("SCORE");
    ObjectHandle score;
    cursorMoveNext(c);
    score = cursorGetFieldByName(c, scoreName);
    cursorEdit(c);
    cursorFieldDoubleSetter(score, 0, 7.25);
    cursorUpdate(c);
    RuntimeUnlockObject(score);
    RuntimeUnlockString(scoreName);
    RuntimeUnlockObject(c);
}

void Checks(void) {
    ObjectHandle db = OpenMemoryDatabase(), c;
    StringHandle s;
    Line("opened", db != 0);
    if (!db) return;
    /* Each statement is followed by its ErrorLine, so each error line shows only that step's
       result. */
    Exec(db, "create table people (id integer not null, name varchar(20), score double, primary key (id))");
    ErrorLine("create", db);
    Exec(db, "insert into people (id, name, score) values (1, 'Ann', 2.5)");
    InsertRecord(db, 2, "O'Neil");
    ErrorLine("insert", db);
    RowsLine("rows", Query(db, "select * from people"));
    /* engine_updates counts how often the cursor update reached the plug-in's engine. */
    UpdateSecondScore(db);
    ErrorLine("update", db);
    Line("engine_updates", MemDbEngineUpdates());
    databaseCommit(db);
    Line("commits", MemDbCommits());
    /* Row 3 is added after the commit. The two row lines bracket the rollback that follows. */
    Exec(db, "insert into people (id, name) values (3, 'Bob')");
    RowsLine("before_rollback", Query(db, "select * from people"));
    databaseRollback(db);
    RowsLine("after_rollback", Query(db, "select * from people"));

    /* These steps print the error lines of failing statements. The plain "commit" afterwards shows
       whether a succeeding statement clears them. */
    Exec(db, "insert into nobody (id) values (1)");
    ErrorLine("no_table", db);
    RowsLine("bad_select", Query(db, "select id from people"));
    ErrorLine("bad_select_error", db);
    Exec(db, "update people set name = 'Ono' where score > 7");
    ErrorLine("update_statement", db);
    RowsLine("updated", Query(db, "select * from people"));
    Exec(db, "commit");
    ErrorLine("cleared", db);

    s = Make("people");
    /* RowsLine prints and releases the plug-in's own cursor and both schema cursors, the same way
       as the query results. */
    RowsLine("plugin_cursor", MemoryCursor(db, s));
    RowsLine("fields", databaseFieldSchema(db, s));
    RuntimeUnlockString(s);
    RowsLine("tables", databaseTableSchema(db));
    /* Only whether the plug-in hands over a database is recorded. */
    c = UnregisteredDatabase();
    Line("unregistered", c != 0);

    databaseClose(db);
    Line("closes", MemDbCloses());
    /* After Close a statement does nothing and reports nothing; a query
       reports the closed database. */
    Exec(db, "commit");
    ErrorLine("statement_after_close", db);
    Line("query_after_close", Query(db, "select * from people") != 0);
    ErrorLine("after_close", db);
    RuntimeUnlockObject(db);
    /* Reading the close count both after Close and after the last release shows whether releasing
       the database closes it again. */
    Line("closes_after_release", MemDbCloses());
    Line("cursor_closes", MemDbCursorCloses());
}
