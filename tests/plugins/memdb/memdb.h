/* A small in-memory database engine behind the plug-in database operation
   tables: a few tables of text fields, a committed copy that rollback goes
   back to, its own error code and text, and cursors over one table's rows.
   It is what a plug-in engine looks like to the runtime; the test plug-in
   testdbengine registers it, and the host tests drive the same code.

   Its select understands "select * from TABLE" (other texts fail with
   kMemDbBadQuery). Errors: kMemDbNoTable, kMemDbNoColumn, kMemDbExists,
   kMemDbFull, kMemDbBadQuery; failures of edit/update/delete on a cursor
   not on a row set kMemDbNoRow. Every operation also counts its calls. */
#ifndef MEMDB_H
#define MEMDB_H

#include "runtime/plugins/dbrecords.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    kMemDbNoTable = 5001,
    kMemDbNoColumn = 5002,
    kMemDbExists = 5003,
    kMemDbFull = 5004,
    kMemDbBadQuery = 5005,
    kMemDbNoRow = 5006
};

typedef struct MemDb MemDb;

MemDb* memdb_open(void);
/* Frees a database the runtime refused (after a successful hand-over the
   engine's close operation frees it). */
void memdb_free(MemDb* db);

/* Operation tables: the engine writes changed fields through its engine
   table's update (its cursor table has none). */
extern const PluginDBEngineDefinition kMemDbEngine;
extern const PluginDBCursorDefinition kMemDbCursor;

/* A cursor on a table's rows, or null (no such table). */
void* memdb_cursor(MemDb* db, const char* table);
/* The cursor update routine, for tables that give cursors their own. */
int32_t memdb_cursor_update(void* cursor, const PluginDBFieldChange* changes, int32_t count);

/* Calls made so far: engine closes, cursor closes, engine-table updates,
   inserts (with the type code of the last entry of the last insert). */
typedef struct MemDbCounts {
    int32_t closes, cursorCloses, engineUpdates, inserts, lastInsertType, commits;
} MemDbCounts;
extern MemDbCounts memdb_counts;

#ifdef __cplusplus
}
#endif

#endif
