/*
 * Keeps the engine and cursor operation tables that plug-ins register, identified by address. It
 * turns plug-in handles into runtime Database and DatabaseCursor objects only for tables
 * registered here. Registration checks a table and then records its address once. The wrapping
 * entries look that address up, check the table again as it now stands, and only then hand it with
 * the plug-in's handle to PluginEngine or AdaptCursor. Every extern entry catches std::exception
 * and turns it into a diagnostic, returning nil where a result is expected.
 */
#include "runtime/plugins/plugindb.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "runtime/database/classes/databaseclasses.h"
#include "runtime/plugins/dbadapter.h"
#include "runtime/plugins/diagnostic.h"
#include "runtime/plugins/pluginhost.h"

namespace vx::plugins {
namespace {

struct Registered {
    std::vector<const PluginDBEngineDefinition*> engines;
    std::vector<const PluginDBCursorDefinition*> cursors;
};

Registered& State() {
    // Allocated once and never destroyed, so the lists stay usable even during static destruction.
    static Registered* state = new Registered;
    return *state;
}

bool IsDatabase(ObjectHandle o) {
    // Walks the class and all its superclasses, so any subclass of Database counts too.
    for (const ClassObject* c = o->cls; c; c = c->superclass)
        if (c == DatabaseClass()) return true;
    return false;
}

template <typename T>
bool Contains(const std::vector<const T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Why an engine table cannot be registered, or "".
std::string EngineProblem(const PluginDBEngineDefinition* engine) {
    // The generic table checks come first. The name rule and the cursor-table rule are applied
    // only to a table that passes them.
    std::string why = CheckEngineTable(engine);
    if (!why.empty()) return why;
    if (!engine->name || !*engine->name) return "the database engine has no name";
    // An engine with a select operation must name the cursor table its results use.
    if (engine->select && !engine->cursorOperations) return "the database engine selects but names no cursor table";
    return std::string();
}

}  // namespace

bool IsRegisteredEngine(const PluginDBEngineDefinition* table) { return table && Contains(State().engines, table); }
bool IsRegisteredCursor(const PluginDBCursorDefinition* table) { return table && Contains(State().cursors, table); }
void ResetPluginDatabasesForTesting() { State() = Registered{}; }

}  // namespace vx::plugins

using namespace vx;
using namespace vx::plugins;

extern "C" void PluginRegisterDBEngine(const PluginDBEngineDefinition* engine) {
    try {
        if (!CurrentPlugin()) {
            Diagnostic("PluginRegisterDBEngine called outside VEXAPluginMain: nothing registered");
            return;
        }
        std::string why = EngineProblem(engine);
        if (!why.empty()) {
            Diagnostic("PluginRegisterDBEngine: " + why + ": nothing registered");
            return;
        }
        // Registering the same table twice keeps one entry. Identity is the table's address, not
        // its contents.
        if (!IsRegisteredEngine(engine)) State().engines.push_back(engine);
    } catch (const std::exception& e) {
        Diagnostic(std::string("PluginRegisterDBEngine: ") + e.what() + ": nothing registered");
    }
}

extern "C" void PluginRegisterDBCursor(const PluginDBCursorDefinition* cursor) {
    try {
        if (!CurrentPlugin()) {
            Diagnostic("PluginRegisterDBCursor called outside VEXAPluginMain: nothing registered");
            return;
        }
        std::string why = CheckCursorTable(cursor);
        if (!why.empty()) {
            Diagnostic("PluginRegisterDBCursor: " + why + ": nothing registered");
            return;
        }
        if (!IsRegisteredCursor(cursor)) State().cursors.push_back(cursor);
    } catch (const std::exception& e) {
        Diagnostic(std::string("PluginRegisterDBCursor: ") + e.what() + ": nothing registered");
    }
}

extern "C" ObjectHandle VEXAdbDatabaseFromDBDatabase(void* db, const PluginDBEngineDefinition* engine) {
    try {
        // Membership is tested before any field of the table is read, so an unregistered pointer
        // is only compared here.
        if (!IsRegisteredEngine(engine)) {
            Diagnostic("VEXAdbDatabaseFromDBDatabase: the engine table was not registered");
            return nullptr;
        }
        // The tables are static data of the plug-in: checked again as they are now.
        std::string why = EngineProblem(engine);
        if (why.empty() && engine->select) why = CheckCursorTable(engine->cursorOperations);
        if (!why.empty()) {
            Diagnostic("VEXAdbDatabaseFromDBDatabase: " + why);
            return nullptr;
        }
        // Being well formed is not enough: the engine's cursor table must itself have been
        // registered through PluginRegisterDBCursor.
        if (engine->select && !IsRegisteredCursor(engine->cursorOperations)) {
            Diagnostic(std::string("VEXAdbDatabaseFromDBDatabase: the cursor table of engine ") + engine->name +
                       " was not registered");
            return nullptr;
        }
        return NewDatabaseOnEngine(std::make_unique<PluginEngine>(engine, db));
    } catch (const std::exception& e) {
        Diagnostic(std::string("VEXAdbDatabaseFromDBDatabase: ") + e.what());
        return nullptr;
    }
}

extern "C" ObjectHandle VEXAdbCursorFromDBCursor(void* cursor, const PluginDBCursorDefinition* operations,
                                                 ObjectHandle database) {
    try {
        if (!IsRegisteredCursor(operations)) {
            Diagnostic("VEXAdbCursorFromDBCursor: the cursor table was not registered");
            return nullptr;
        }
        std::string why = CheckCursorTable(operations);
        if (!why.empty()) {
            Diagnostic("VEXAdbCursorFromDBCursor: " + why);
            return nullptr;
        }
        // A nil database is accepted. The cursor then belongs to no database and has no engine to
        // report to.
        if (database && !IsDatabase(database)) {
            Diagnostic("VEXAdbCursorFromDBCursor: the object given as its database is not a Database");
            return nullptr;
        }
        if (database && !IsDatabaseOpen(database)) {
            Diagnostic("VEXAdbCursorFromDBCursor: the database is closed");
            return nullptr;
        }
        // Failures of the cursor go to the database's engine when it is a plug-in's.
        auto* engine = dynamic_cast<PluginEngine*>(database ? DatabaseEngineOf(database) : nullptr);
        // engine is null both when there is no database and when the database runs on an engine
        // that is not a PluginEngine.
        return NewDatabaseCursor(database, AdaptCursor(operations, cursor, engine));
    } catch (const std::exception& e) {
        Diagnostic(std::string("VEXAdbCursorFromDBCursor: ") + e.what());
        return nullptr;
    }
}
