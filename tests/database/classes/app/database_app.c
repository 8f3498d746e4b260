/* The database classes as compiled code uses them: creates a database file,
   inserts records through DatabaseRecord, queries through cursors, updates
   and deletes through the cursor, commits and rolls back, reopens the file,
   reads every error property after bad statements, and queries the
   database resource of the image. Everything it sees goes to "result.txt". */
#include "morvane.h"

/* The Win32 routines the results log needs, declared by hand with the stdcall convention of the
   system libraries. */
typedef void* HANDLE;
HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);
unsigned __attribute__((stdcall)) GetCurrentDirectoryA(unsigned size, char* buffer);

extern const int kApp;

/* DatabaseRecord's members through the image's deferred links. */
StringHandle RecordColumn(ObjectHandle record, StringHandle name);
void RecordColumnAssign(ObjectHandle record, StringHandle name, StringHandle value);
void RecordIntegerColumnAssign(ObjectHandle record, StringHandle name, int value);
int RecordFieldCount(ObjectHandle record, int parameter);

/* Class indices of the application record. */
enum { kDatabaseRecordClass = 2 };
/* Project item of the database resource (resource position 1, plus 1). */
enum { kDatabaseResource = 2 };

#include "../../../support/appcode/resultlog.h"

/* A null handle writes nothing, so a getter's result can be passed in without a check. */
static void LogString(StringHandle s) {
    unsigned written;
    if (s) WriteFile(out, StringGetCString(s), (unsigned)Length(StringGetCString(s)), &written, 0);
}

/* Every string S builds is released with RuntimeUnlockString by its caller once the call that used
   it returns. */
static StringHandle S(const char* text) { return VEXABuildString(text, Length(text)); }

/* The outcome is not checked here; callers follow with LogError wherever the error properties
   matter. */
static void Exec(ObjectHandle db, const char* sql) {
    StringHandle s = S(sql);
    databaseSQLExecute(db, s);
    RuntimeUnlockString(s);
}

/* "error <Error> <ErrorCode> [<ErrorMessage>]" */
static void LogError(ObjectHandle db) {
    /* The message handle is held while both numbers are written and is released only after its
       text is logged. */
    StringHandle m = databaseErrorMessageGetter(db, 0);
    Log("error ");
    LogNumber(databaseErrorGetter(db, 0));
    Log(" ");
    LogNumber(databaseErrorCodeGetter(db, 0));
    Log(" [");
    LogString(m);
    Log("]\r\n");
    RuntimeUnlockString(m);
}

/* Every row of a SELECT as "a|b|c" lines. */
static void LogRows(ObjectHandle db, const char* sql) {
    StringHandle s = S(sql);
    ObjectHandle c = databaseSQLSelect(db, s);
    RuntimeUnlockString(s);
    /* A null cursor means the select failed, so the error line takes the place of the rows. */
    if (!c) {
        LogError(db);
        return;
    }
    while (!cursorEOFGetter(c, 0)) {
        int i, n = cursorFieldCountGetter(c, 0);
        /* Fields are numbered from 1 to FieldCount; each field object and its text are released
           before the next field is fetched. */
        for (i = 1; i <= n; ++i) {
            ObjectHandle f = cursorGetFieldByIndex(c, i);
            StringHandle v = cursorFieldStringGetter(f, 0);
            if (i > 1) Log("|");
            LogString(v);
            RuntimeUnlockString(v);
            RuntimeUnlockObject(f);
        }
        Log("\r\n");
        cursorMoveNext(c);
    }
    RuntimeUnlockObject(c);
}

static void Insert(ObjectHandle db, int id, const char* name, double score) {
    /* Each column goes in through a different setter (text, integer, double), so one insert covers
       all three kinds. */
    ObjectHandle r = RuntimeNewObject(kDatabaseRecordClass);
    StringHandle idName = S("id"), nameName = S("name"), scoreName = S("score"), value = S(name), table = S("people");
    RecordColumnAssign(r, nameName, value);
    RecordIntegerColumnAssign(r, idName, id);
    databaseRecordDoubleColumnSetter(r, scoreName, score);
    /* Only the first record is read back, logging its field count after three assignments and the
       name as stored. */
    if (id == 1) {
        StringHandle back = RecordColumn(r, nameName);
        Log("record ");
        LogNumber(RecordFieldCount(r, 0));
        Log(" ");
        LogString(back);
        Log("\r\n");
        RuntimeUnlockString(back);
    }
    databaseInsertRecord(db, table, r);
    RuntimeUnlockString(idName);
    RuntimeUnlockString(nameName);
    RuntimeUnlockString(scoreName);
    RuntimeUnlockString(value);
    RuntimeUnlockString(table);
    RuntimeUnlockObject(r);
}

static void Run(void) {
    char path[300];
    /* 260 characters of directory, the 10 of "\\people.db" and a terminator fit in 300 bytes; the
       returned count is where the file name starts. */
    unsigned n = GetCurrentDirectoryA(260, path);
    const char* file = "\\people.db";
    int i;
    for (i = 0; file[i]; ++i) path[n + (unsigned)i] = file[i];
    path[n + (unsigned)i] = 0;

    ObjectHandle item = FolderItemFromPath(path);
    /* A null database is logged and ends the run, since every later step needs db. */
    ObjectHandle db = newVEXADatabase(item);
    Log(db ? "created\r\n" : "not created\r\n");
    if (!db) return;
    Exec(db, "create table people (id integer, name varchar(20) not null, score double, primary key (id))");
    LogError(db);
    Insert(db, 1, "Ann", 2.5);
    /* 0.1 + 0.2 is not exactly 0.3 in binary, so the logged score shows how many digits the stored
       text keeps. */
    Insert(db, 2, "O'Neil", 0.1 + 0.2);
    Insert(db, 3, "Bob", -4);
    LogError(db);
    LogRows(db, "select id, name, score from people order by name");

    /* Update and delete through the cursor. */
    {
        StringHandle s = S("select id, score from people where id >= 2");
        ObjectHandle c = databaseSQLSelect(db, s);
        /* The name is given as "SCORE" though the column is score, so the output shows how the
           lookup treats case. */
        StringHandle scoreName = S("SCORE");
        ObjectHandle score = cursorGetFieldByName(c, scoreName);
        RuntimeUnlockString(s);
        RuntimeUnlockString(scoreName);
        /* Edit, a setter and Update change the first row found; MoveNext then DeleteRecord removes
           the next, and one LogError covers both. */
        cursorEdit(c);
        cursorFieldDoubleSetter(score, 0, cursorFieldDoubleGetter(score, 0) * 10);
        cursorUpdate(c);
        cursorMoveNext(c);
        cursorDeleteRecord(c);
        LogError(db);
        RuntimeUnlockObject(score);
        RuntimeUnlockObject(c);
    }
    LogRows(db, "select id, score from people");
    /* After the commit, the insert of row 9 is rolled back, so the count shows whether that row is
       gone. */
    databaseCommit(db);
    Exec(db, "insert into people (id, name) values (9, 'Temp')");
    databaseRollback(db);
    LogRows(db, "select count(*) from people");

    /* Bad statements and every error property. */
    Exec(db, "drop table people");
    LogError(db);
    Exec(db, "insert into people (id, name) values (1, 'Again')");
    LogError(db);
    Exec(db, "insert into people (id) values (5)");
    LogError(db);
    Exec(db, "update people set name = 'it");
    LogError(db);
    LogRows(db, "select count(name) from people");
    Exec(db, "commit");
    LogError(db);

    /* A statement after Close opens the file again. */
    databaseClose(db);
    Exec(db, "commit");
    LogError(db);
    /* The handle is released before openVEXADatabase opens the same folder item again. */
    RuntimeUnlockObject(db);

    db = openVEXADatabase(item);
    Log(db ? "reopened\r\n" : "not reopened\r\n");
    if (db) {
        LogRows(db, "select * from people");
        RuntimeUnlockObject(db);
    }
    RuntimeUnlockObject(item);

    /* The image's database resource names "resource.db" beside the program. */
    db = RuntimeProjectObject(kDatabaseResource);
    Log(db ? "resource\r\n" : "no resource\r\n");
    if (db) {
        LogRows(db, "select name from people");
        RuntimeUnlockObject(db);
    }
}

void AppMain(void) {
    /* The results file is opened before RuntimeInit so every line has somewhere to go; "done" is
       written only when Run returns. */
    OpenResults();
    RuntimeInit(&kApp);
    Run();
    Log("done\r\n");
    CloseHandle(out);
}
