/*
 * Keeps up to 8 tables in memory, each with up to 8 named columns and 32 rows of fixed-size text
 * fields that carry a null flag, and serves them through the engine and cursor operation tables
 * defined at the end. Every operation reads and changes the work copy. Commit copies all of work
 * into committed, and Rollback copies it back. Failures store a code and a message in the MemDb
 * through Fail and return 0. A cursor keeps a table index and a row number into work; DeleteRecord
 * shifts later rows up and flags the cursor so the next MoveNext lands on the row that moved in.
 */
#include "memdb.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* kText counts the terminator, so Copy keeps at most 63 characters of any name or value. */
enum { kTables = 8, kColumns = 8, kRows = 32, kText = 64 };

typedef struct Field {
    char text[kText];
    int null;
} Field;

typedef struct Table {
    char name[kText];
    int columnCount, rowCount;
    char columns[kColumns][kText];
    int32_t types[kColumns];
    uint32_t flags[kColumns];
    /* Only the first rowCount rows, and in each only the first columnCount fields, hold data; the
       rest is storage left as it was. */
    Field rows[kRows][kColumns];
} Table;

typedef struct Data {
    int tableCount;
    Table tables[kTables];
} Data;

struct MemDb {
    /* Both copies are whole Data values, so Commit and Rollback are single struct assignments
       covering every table. */
    Data work, committed;
    int32_t code;
    char message[128];
};

typedef struct Cursor {
    MemDb* db;
    int table;
    int row;     /* -1 before the first */
    int deleted; /* the current row was deleted: the next row moved up into its place */
} Cursor;

MemDbCounts memdb_counts;

/* snprintf truncates to kText-1 characters and always terminates. A null source stores an empty
   text, so only Field.null tells NULL from "". */
static void Copy(char* to, const char* from) {
    snprintf(to, kText, "%s", from ? from : "");
}

/* Texts are equal only when both end together: "Name" against "NAMES" matches four letters, then
   finds *a at its end and *b on 'S', and returns 0. */
static int Same(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return 0;
    return *a == *b;
}

/* Returns 0 so callers can write return Fail(...) as their failure result; name may be null. */
static int32_t Fail(MemDb* db, int32_t code, const char* what, const char* name) {
    db->code = code;
    snprintf(db->message, sizeof db->message, "%s%s", what, name ? name : "");
    return 0;
}

static int FindTable(MemDb* db, const char* name) {
    int i;
    for (i = 0; name && i < db->work.tableCount; ++i)
        if (Same(db->work.tables[i].name, name)) return i;
    return -1;
}

static int FindColumn(const Table* t, const char* name) {
    int i;
    for (i = 0; name && i < t->columnCount; ++i)
        if (Same(t->columns[i], name)) return i;
    return -1;
}

/* calloc zeroes both copies, the code and the message, so a new database has no tables and error
   code 0. */
MemDb* memdb_open(void) { return (MemDb*)calloc(1, sizeof(MemDb)); }
void memdb_free(MemDb* db) { free(db); }

/* The engine close both counts the call and frees the MemDb; memdb_free is for databases that were
   never handed over. */
static void Close(void* db) {
    ++memdb_counts.closes;
    free(db);
}

static int32_t ErrorCode(void* db) { return ((MemDb*)db)->code; }
static const char* ErrorMessage(void* db) { return ((MemDb*)db)->message; }

static int32_t CreateTable(void* p, const char* name, const PluginDBColumn* columns, int32_t count,
                           const int32_t* key, int32_t keyCount) {
    MemDb* db = (MemDb*)p;
    Table* t;
    int i;
    if (FindTable(db, name) >= 0) return Fail(db, kMemDbExists, "Table exists: ", name);
    /* A full table list and a column count above kColumns both report kMemDbFull. */
    if (db->work.tableCount == kTables || count > kColumns) return Fail(db, kMemDbFull, "Too many ", "tables");
    t = &db->work.tables[db->work.tableCount];
    memset(t, 0, sizeof *t);
    Copy(t->name, name);
    t->columnCount = count;
    for (i = 0; i < count; ++i) {
        Copy(t->columns[i], columns[i].name);
        t->types[i] = columns[i].type;
        /* Only kPluginDBNotNull is kept from the caller's flags; primary-key bits come only from
           the key list below. */
        t->flags[i] = columns[i].flags & kPluginDBNotNull;
    }
    /* Key indexes outside 0..count-1 are skipped. */
    for (i = 0; i < keyCount; ++i)
        if (key[i] >= 0 && key[i] < count) t->flags[key[i]] |= kPluginDBPrimaryKey;
    ++db->work.tableCount;
    return 1;
}

static int32_t AddColumn(void* p, const char* table, const PluginDBColumn* column) {
    MemDb* db = (MemDb*)p;
    int i = FindTable(db, table);
    Table* t;
    if (i < 0) return Fail(db, kMemDbNoTable, "No table ", table);
    t = &db->work.tables[i];
    if (t->columnCount == kColumns) return Fail(db, kMemDbFull, "Too many ", "columns");
    Copy(t->columns[t->columnCount], column->name);
    t->types[t->columnCount] = column->type;
    t->flags[t->columnCount] = column->flags & kPluginDBNotNull;
    /* Marks the new column null in every existing row, since those fields may still hold earlier
       text. */
    for (i = 0; i < t->rowCount; ++i) t->rows[i][t->columnCount].null = 1;
    ++t->columnCount;
    return 1;
}

static int32_t Insert(void* p, const char* table, const PluginDBEntry* entries, int32_t count) {
    MemDb* db = (MemDb*)p;
    int ti = FindTable(db, table), i;
    Table* t;
    Field* row;
    /* Counted before the checks, so failed inserts are counted too. */
    ++memdb_counts.inserts;
    if (ti < 0) return Fail(db, kMemDbNoTable, "No table ", table);
    t = &db->work.tables[ti];
    if (t->rowCount == kRows) return Fail(db, kMemDbFull, "Too many ", "rows");
    /* Every entry's column is checked before the row is touched, so a failing insert leaves the
       table unchanged. */
    for (i = 0; i < count; ++i)
        if (FindColumn(t, entries[i].column) < 0) return Fail(db, kMemDbNoColumn, "No column ", entries[i].column);
    row = t->rows[t->rowCount];
    /* Columns that no entry names stay null; when two entries name the same column, the later one
       wins. */
    for (i = 0; i < t->columnCount; ++i) row[i].null = 1;
    for (i = 0; i < count; ++i) {
        Field* f = &row[FindColumn(t, entries[i].column)];
        f->null = entries[i].value == NULL;
        Copy(f->text, entries[i].value);
    }
    /* For example, entries of types 3 then 7 record 7; an insert with no entries leaves the
       previous value. */
    if (count > 0) memdb_counts.lastInsertType = entries[count - 1].type;
    ++t->rowCount;
    return 1;
}

static int32_t Commit(void* p) {
    MemDb* db = (MemDb*)p;
    ++memdb_counts.commits;
    db->committed = db->work;
    return 1;
}

static int32_t Rollback(void* p) {
    MemDb* db = (MemDb*)p;
    db->work = db->committed;
    return 1;
}

static const char* TableName(void* p, int32_t index) {
    MemDb* db = (MemDb*)p;
    return index >= 0 && index < db->work.tableCount ? db->work.tables[index].name : NULL;
}

/* Fails by returning 0 without setting an error code; length is always reported as 0. */
static int32_t Column(void* p, const char* table, int32_t index, PluginDBColumn* out) {
    MemDb* db = (MemDb*)p;
    int ti = FindTable(db, table);
    const Table* t;
    if (ti < 0) return 0;
    t = &db->work.tables[ti];
    if (index < 0 || index >= t->columnCount) return 0;
    out->name = t->columns[index];
    out->type = t->types[index];
    out->length = 0;
    out->flags = t->flags[index];
    return 1;
}

/* The cursor starts on row 0, not before the first row, and does not own db; CursorClose frees it.
   A null result sets kMemDbNoTable only when the table is missing, not when malloc fails. */
void* memdb_cursor(MemDb* db, const char* table) {
    int ti = FindTable(db, table);
    Cursor* c;
    if (ti < 0) {
        Fail(db, kMemDbNoTable, "No table ", table);
        return NULL;
    }
    c = (Cursor*)malloc(sizeof *c);
    if (!c) return NULL;
    c->db = db;
    c->table = ti;
    c->row = 0;
    c->deleted = 0;
    return c;
}

/* "select * from NAME" and nothing else. */
static void* Select(void* p, const char* statement) {
    /* Exactly four words must be read, because a fifth word fills rest and makes sscanf return 5.
       So "select * from t where" fails, while "SELECT * FROM t" passes: select and from match in
       any case, but * must match exactly. */
    MemDb* db = (MemDb*)p;
    char word[4][kText];
    char rest[2];
    if (sscanf(statement, "%63s %63s %63s %63s %1s", word[0], word[1], word[2], word[3], rest) != 4 ||
        !Same(word[0], "select") || strcmp(word[1], "*") != 0 || !Same(word[2], "from")) {
        Fail(db, kMemDbBadQuery, "Cannot run: ", statement);
        return NULL;
    }
    return memdb_cursor(db, word[3]);
}

/* Looks the table up on every call, so a cursor sees rows added or deleted after it was made. */
static Table* TableOf(Cursor* c) { return &c->db->work.tables[c->table]; }
/* False while the deleted flag is set, and at row -1 or at or past rowCount. */
static int OnRow(Cursor* c) { return !c->deleted && c->row >= 0 && c->row < TableOf(c)->rowCount; }

static int32_t ColumnCount(void* c) { return TableOf((Cursor*)c)->columnCount; }
static const char* ColumnName(void* c, int32_t i) {
    Table* t = TableOf((Cursor*)c);
    return i >= 0 && i < t->columnCount ? t->columns[i] : NULL;
}
static int32_t ColumnType(void* c, int32_t i) {
    Table* t = TableOf((Cursor*)c);
    return i >= 0 && i < t->columnCount ? t->types[i] : 0;
}
static const char* FieldText(void* p, int32_t i) {
    Cursor* c = (Cursor*)p;
    Field* f;
    if (!OnRow(c) || i < 0 || i >= TableOf(c)->columnCount) return NULL;
    f = &TableOf(c)->rows[c->row][i];
    return f->null ? NULL : f->text;
}
/* After a delete, row already indexes the row that moved up, so only the flag is cleared. With
   rows A, B and C, deleting B leaves row 1 on C, and MoveNext then reads C. Otherwise row stops at
   rowCount, which keeps Eof true. */
static int32_t MoveNext(void* p) {
    Cursor* c = (Cursor*)p;
    if (c->deleted)
        c->deleted = 0;
    else if (c->row < TableOf(c)->rowCount)
        ++c->row;
    return OnRow(c);
}
static int32_t MovePrevious(void* p) {
    Cursor* c = (Cursor*)p;
    c->deleted = 0;
    if (c->row >= 0) --c->row;
    return OnRow(c);
}
static int32_t MoveFirst(void* p) {
    ((Cursor*)p)->deleted = 0;
    ((Cursor*)p)->row = 0;
    return OnRow((Cursor*)p);
}
static int32_t MoveLast(void* p) {
    Cursor* c = (Cursor*)p;
    c->deleted = 0;
    /* On an empty table row becomes -1, so Bof is true. */
    c->row = TableOf(c)->rowCount - 1;
    return OnRow(c);
}
static int32_t Bof(void* p) { return ((Cursor*)p)->row < 0 || TableOf((Cursor*)p)->rowCount == 0; }
/* Deleting the last row leaves row equal to rowCount, so Eof becomes true. */
static int32_t Eof(void* p) { return ((Cursor*)p)->row >= TableOf((Cursor*)p)->rowCount; }
/* Fail returns 0, so the result is 1 on a row and 0 with kMemDbNoRow otherwise. */
static int32_t Edit(void* p) {
    Cursor* c = (Cursor*)p;
    return OnRow(c) || Fail(c->db, kMemDbNoRow, "No current row", NULL);
}

/* All indexes are checked before any field is written, so a bad change means none are applied; the
   column name is used only in the message. */
int32_t memdb_cursor_update(void* p, const PluginDBFieldChange* changes, int32_t count) {
    Cursor* c = (Cursor*)p;
    int i;
    if (!OnRow(c)) return Fail(c->db, kMemDbNoRow, "No current row", NULL);
    for (i = 0; i < count; ++i)
        if (changes[i].index < 0 || changes[i].index >= TableOf(c)->columnCount)
            return Fail(c->db, kMemDbNoColumn, "No column ", changes[i].column);
    for (i = 0; i < count; ++i) {
        Field* f = &TableOf(c)->rows[c->row][changes[i].index];
        f->null = changes[i].value == NULL;
        Copy(f->text, changes[i].value);
    }
    return 1;
}

/* The db argument is ignored; the change goes to the cursor's own MemDb. */
static int32_t EngineUpdate(void* db, void* cursor, const PluginDBFieldChange* changes, int32_t count) {
    (void)db;
    ++memdb_counts.engineUpdates;
    return memdb_cursor_update(cursor, changes, count);
}

static int32_t DeleteRecord(void* p) {
    Cursor* c = (Cursor*)p;
    Table* t = TableOf(c);
    if (!OnRow(c)) return Fail(c->db, kMemDbNoRow, "No current row", NULL);
    /* Moves the rows after the current one up by one; on the last row the size is 0 and nothing
       moves. */
    memmove(t->rows[c->row], t->rows[c->row + 1], sizeof t->rows[0] * (size_t)(t->rowCount - c->row - 1));
    --t->rowCount;
    c->deleted = 1;
    return 1;
}
static void CursorClose(void* p) {
    ++memdb_counts.cursorCloses;
    free(p);
}

/* The update entry is NULL, so changed fields go through the engine table's EngineUpdate. */
const PluginDBCursorDefinition kMemDbCursor = {
    kPluginDBTableVersion, sizeof(PluginDBCursorDefinition),
    ColumnCount, ColumnName, ColumnType, FieldText,
    MoveNext, MovePrevious, MoveFirst, MoveLast, Bof, Eof,
    Edit, NULL, DeleteRecord, CursorClose,
};

const PluginDBEngineDefinition kMemDbEngine = {
    kPluginDBTableVersion, sizeof(PluginDBEngineDefinition), "memdb", &kMemDbCursor,
    NULL, /* execute: the runtime parses statements */
    Select, CreateTable, AddColumn, Insert, EngineUpdate, Commit, Rollback, Close,
    ErrorCode, ErrorMessage, TableName, Column,
};
