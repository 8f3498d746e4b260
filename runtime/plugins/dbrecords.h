// The operation tables of a plug-in database engine and of its record
// cursors: static data of the plug-in, read in place, handed to
// PluginRegisterDBEngine and PluginRegisterDBCursor. Every operation is a
// cdecl routine taking the plug-in's own handle first; a null operation is
// one the engine does not have (the runtime skips it, or reports that the
// engine cannot do what was asked). Results of 1 mean success, 0 failure;
// after a failure the engine's errorCode/errorMessage tell why. Texts the
// plug-in returns are copied at once; a null text reads as "" (a null field
// text is an SQL NULL). Texts handed to the plug-in are NUL-terminated: a
// statement, name or value holding a NUL byte is refused with an error
// instead of arriving cut short. Once a database is closed the runtime calls
// nothing more of it or of its cursors, except each cursor's close.
//
// Each table starts with its version (kPluginDBTableVersion) and its size in
// bytes as the plug-in built it, so that later versions can add operations
// at the end: the runtime reads only the operations both sides know, and
// refuses a table smaller than the first version's.
// Written in C as well as C++: the plug-in SDK's header carries this text.
#ifndef VX_PLUGIN_DB_RECORDS_H
#define VX_PLUGIN_DB_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifndef VX_RECORD_ASSERT
#ifdef __cplusplus
#define VX_RECORD_ASSERT(condition, text) static_assert(condition, text)
#else
#define VX_RECORD_ASSERT(condition, text) _Static_assert(condition, text)
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { kPluginDBTableVersion = 1 };

// Column flags.
enum { kPluginDBNotNull = 0x1, kPluginDBPrimaryKey = 0x2 };

// A column: for create table and add column, and as the schema reports it.
typedef struct PluginDBColumn {
    const char* name;
    int32_t type;    // the stored type codes: 2, 3, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16
    int32_t length;  // declared length of char/varchar; 0 = none
    uint32_t flags;  // kPluginDBNotNull, kPluginDBPrimaryKey (schema only)
} PluginDBColumn;

// A column and its value as text (null: SQL NULL), with the type code the
// value was given (5 for the values of an INSERT statement).
typedef struct PluginDBEntry {
    const char* column;
    const char* value;
    int32_t type;
} PluginDBEntry;

// A field of the cursor's current row changed since Edit.
typedef struct PluginDBFieldChange {
    int32_t index;  // 0-based field position
    const char* column;
    const char* value;  // null: SQL NULL
} PluginDBFieldChange;

typedef struct PluginDBCursorDefinition PluginDBCursorDefinition;

typedef struct PluginDBEngineDefinition {
    int32_t version;  // kPluginDBTableVersion
    int32_t size;     // sizeof(PluginDBEngineDefinition) as built
    const char* name;  // the engine's name (Database.Property("Engine"))
    // The operations of the cursors select answers (registered with
    // PluginRegisterDBCursor); may be null when select is.
    const PluginDBCursorDefinition* cursorOperations;
    // Runs a whole statement itself (the SQL front end does not parse it).
    int32_t (*execute)(void* db, const char* statement);
    // Selects itself: a cursor handle, or null on failure.
    void* (*select)(void* db, const char* statement);
    int32_t (*createTable)(void* db, const char* table, const PluginDBColumn* columns, int32_t columnCount,
                           const int32_t* keyPositions, int32_t keyCount);
    int32_t (*addColumn)(void* db, const char* table, const PluginDBColumn* column);
    int32_t (*insert)(void* db, const char* table, const PluginDBEntry* entries, int32_t entryCount);
    // Writes a cursor's changed fields (when its cursor table has no update).
    int32_t (*update)(void* db, void* cursor, const PluginDBFieldChange* changes, int32_t changeCount);
    int32_t (*commit)(void* db);
    int32_t (*rollback)(void* db);
    // Called once, when the Database object is closed or released.
    void (*close)(void* db);
    int32_t (*errorCode)(void* db);
    const char* (*errorMessage)(void* db);
    // Schema: the name of the index-th table (0-based), null past the last;
    // the index-th column of a table into *out, 0 past the last.
    const char* (*tableName)(void* db, int32_t index);
    int32_t (*column)(void* db, const char* table, int32_t index, PluginDBColumn* out);
} PluginDBEngineDefinition;

struct PluginDBCursorDefinition {
    int32_t version;  // kPluginDBTableVersion
    int32_t size;     // sizeof(PluginDBCursorDefinition) as built
    int32_t (*columnCount)(void* cursor);
    const char* (*columnName)(void* cursor, int32_t index);
    int32_t (*columnType)(void* cursor, int32_t index);
    // The current row's field as text; null: SQL NULL.
    const char* (*fieldText)(void* cursor, int32_t index);
    // Moves answer 1 when they land on a row.
    int32_t (*moveNext)(void* cursor);
    int32_t (*movePrevious)(void* cursor);
    int32_t (*moveFirst)(void* cursor);
    int32_t (*moveLast)(void* cursor);
    int32_t (*bof)(void* cursor);
    int32_t (*eof)(void* cursor);
    int32_t (*edit)(void* cursor);
    int32_t (*update)(void* cursor, const PluginDBFieldChange* changes, int32_t changeCount);
    // Deletes the current row; the cursor then has no current row until a
    // move, and the next moveNext lands on the row that followed it.
    int32_t (*deleteRecord)(void* cursor);
    // Called once, when the DatabaseCursor is closed or released.
    void (*close)(void* cursor);
};

#ifdef __cplusplus
}
#endif

#if defined(__i386__)
VX_RECORD_ASSERT(sizeof(PluginDBColumn) == 16 && offsetof(PluginDBColumn, flags) == 12, "database column layout");
VX_RECORD_ASSERT(sizeof(PluginDBEntry) == 12 && offsetof(PluginDBEntry, type) == 8, "database entry layout");
VX_RECORD_ASSERT(sizeof(PluginDBFieldChange) == 12 && offsetof(PluginDBFieldChange, value) == 8,
                 "database field change layout");
VX_RECORD_ASSERT(sizeof(PluginDBEngineDefinition) == 68, "database engine table layout");
VX_RECORD_ASSERT(offsetof(PluginDBEngineDefinition, cursorOperations) == 12 &&
                     offsetof(PluginDBEngineDefinition, execute) == 16 &&
                     offsetof(PluginDBEngineDefinition, insert) == 32 &&
                     offsetof(PluginDBEngineDefinition, close) == 48 &&
                     offsetof(PluginDBEngineDefinition, tableName) == 60,
                 "database engine table layout");
VX_RECORD_ASSERT(sizeof(PluginDBCursorDefinition) == 64, "database cursor table layout");
VX_RECORD_ASSERT(offsetof(PluginDBCursorDefinition, columnCount) == 8 &&
                     offsetof(PluginDBCursorDefinition, fieldText) == 20 &&
                     offsetof(PluginDBCursorDefinition, bof) == 40 && offsetof(PluginDBCursorDefinition, edit) == 48 &&
                     offsetof(PluginDBCursorDefinition, close) == 60,
                 "database cursor table layout");
#endif

#endif
