/*
 * Keeps the four database classes and defines them on demand: any accessor called before
 * definition runs DefineDatabaseClasses, which creates all four in one pass.
 */
#include "runtime/database/classes/databaseclasses.h"

#include "runtime/database/classes/classstate.h"

namespace vx {
namespace {

ClassObject* g_database = nullptr;
ClassObject* g_cursor = nullptr;
ClassObject* g_field = nullptr;
ClassObject* g_record = nullptr;

}  // namespace

ClassObject* DatabaseClass() {
    if (!g_database) DefineDatabaseClasses();
    return g_database;
}
ClassObject* DatabaseCursorClass() {
    if (!g_cursor) DefineDatabaseClasses();
    return g_cursor;
}
ClassObject* DatabaseCursorFieldClass() {
    if (!g_field) DefineDatabaseClasses();
    return g_field;
}
ClassObject* DatabaseRecordClass() {
    if (!g_record) DefineDatabaseClasses();
    return g_record;
}

void DefineDatabaseClasses() {
    // g_database alone guards the pass, because the same call sets all four pointers, in order.
    if (g_database) return;
    g_database = db::DefineDatabaseClass();
    g_cursor = db::DefineDatabaseCursorClass();
    g_field = db::DefineDatabaseCursorFieldClass();
    g_record = db::DefineDatabaseRecordClass();
}

}  // namespace vx
