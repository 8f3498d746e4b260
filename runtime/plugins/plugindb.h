// Database engines of plug-ins: PluginRegisterDBEngine and
// PluginRegisterDBCursor take a plug-in's operation tables (dbrecords.h)
// while its VEXAPluginMain runs, after checking them (a table that cannot be
// used is refused with a diagnostic on the debugger output).
// VEXAdbDatabaseFromDBDatabase and VEXAdbCursorFromDBCursor then wrap the
// plug-in's own handles as Database and DatabaseCursor objects, which own
// them from then on (their close operations run once). A table that was not
// registered, or an engine that selects with an unregistered cursor table,
// gives nil with a diagnostic; the handle then stays the plug-in's.
// Nothing here lets a C++ exception reach the plug-in.
#pragma once

#include "runtime/core/objects/objects.h"
#include "runtime/plugins/dbrecords.h"

namespace vx::plugins {

bool IsRegisteredEngine(const PluginDBEngineDefinition* table);
bool IsRegisteredCursor(const PluginDBCursorDefinition* table);
// Forgets every registered table (tests).
void ResetPluginDatabasesForTesting();

}  // namespace vx::plugins

extern "C" {
void PluginRegisterDBEngine(const PluginDBEngineDefinition* engine);
void PluginRegisterDBCursor(const PluginDBCursorDefinition* cursor);
ObjectHandle VEXAdbDatabaseFromDBDatabase(void* db, const PluginDBEngineDefinition* engine);
ObjectHandle VEXAdbCursorFromDBCursor(void* cursor, const PluginDBCursorDefinition* operations, ObjectHandle database);
}
