/* A plug-in with a database engine: the in-memory engine of
   tests/plugins/memdb behind the operation tables, global methods that hand
   compiled code a Database and a DatabaseCursor made from the engine's own
   handles, and counters of what the runtime called. It also registers
   tables the runtime must refuse (wrong version, too small, no name, a
   cursor table without eof) and asks for a Database through a table it
   never registered. */
#include "morvaneplugin.h"
#include "memdb.h"

static MemDb* g_open; /* the database of the last OpenMemoryDatabase */
static PluginDBEngineDefinition g_wrongVersion, g_tooSmall, g_noName, g_unregistered;
static PluginDBCursorDefinition g_noEof;

static ObjectHandle OpenMemoryDatabase(void) {
    MemDb* m = memdb_open();
    ObjectHandle db = VEXAdbDatabaseFromDBDatabase(m, &kMemDbEngine);
    if (!db) {
        memdb_free(m);
        return 0;
    }
    g_open = m;
    return db;
}

static ObjectHandle UnregisteredDatabase(void) {
    MemDb* m = memdb_open();
    ObjectHandle db = VEXAdbDatabaseFromDBDatabase(m, &g_unregistered);
    if (!db) memdb_free(m);
    return db;
}

/* A cursor on a table of the last opened database, reporting to `db`. */
static ObjectHandle MemoryCursor(ObjectHandle db, StringHandle table) {
    void* cursor = g_open ? memdb_cursor(g_open, VxStringText(table)) : 0;
    ObjectHandle c;
    if (!cursor) return 0;
    c = VEXAdbCursorFromDBCursor(cursor, &kMemDbCursor, db);
    if (!c) kMemDbCursor.close(cursor);
    return c;
}

static int32_t MemDbCloses(void) { return memdb_counts.closes; }
static int32_t MemDbCursorCloses(void) { return memdb_counts.cursorCloses; }
static int32_t MemDbEngineUpdates(void) { return memdb_counts.engineUpdates; }
static int32_t MemDbCommits(void) { return memdb_counts.commits; }

static PluginMethodRecord g_methods[] = {
    {(void*)OpenMemoryDatabase, 0, "OpenMemoryDatabase() as Database"},
    {(void*)UnregisteredDatabase, 0, "UnregisteredDatabase() as Database"},
    {(void*)MemoryCursor, 0, "MemoryCursor(db as Database, table as String) as DatabaseCursor"},
    {(void*)MemDbCloses, 0, "MemDbCloses() as Integer"},
    {(void*)MemDbCursorCloses, 0, "MemDbCursorCloses() as Integer"},
    {(void*)MemDbEngineUpdates, 0, "MemDbEngineUpdates() as Integer"},
    {(void*)MemDbCommits, 0, "MemDbCommits() as Integer"},
};

void PluginEntry(void) {
    unsigned i;
    g_wrongVersion = kMemDbEngine;
    g_wrongVersion.version = 7;
    g_tooSmall = kMemDbEngine;
    g_tooSmall.size = 12;
    g_noName = kMemDbEngine;
    g_noName.name = 0;
    g_unregistered = kMemDbEngine;
    g_noEof = kMemDbCursor;
    g_noEof.eof = 0;
    PluginRegisterDBCursor(&kMemDbCursor);
    PluginRegisterDBEngine(&kMemDbEngine);
    PluginRegisterDBEngine(&g_wrongVersion);
    PluginRegisterDBEngine(&g_tooSmall);
    PluginRegisterDBEngine(&g_noName);
    PluginRegisterDBCursor(&g_noEof);
    for (i = 0; i < sizeof g_methods / sizeof g_methods[0]; ++i) PluginRegisterMethod(&g_methods[i]);
}
