// The Database class: a database file of this runtime's format, or an
// engine handed over from outside, with the SQL front end and its error
// properties.
#include "runtime/database/classes/classstate.h"

#include "runtime/core/objects/classkit.h"
#include "runtime/database/sql/fileengine.h"
#include "runtime/database/sql/rowscursor.h"

namespace vx {
namespace db {
namespace {

void ConstructDatabase(ObjectHandle o, ClassObject*) {
    // A new state has no path and no engine, so IsDatabaseOpen is false and FrontEndOf opens
    // nothing until NewDatabaseAt or NewDeferredDatabase stores a path.
    reinterpret_cast<DatabaseObject*>(o)->state = new DatabaseState;
}
void DestroyDatabase(ObjectHandle o, ClassObject*) {
    DatabaseState* s = StateOf(o);
    // The engine is disconnected before delete. Deleting the state then destroys the current
    // engine and every engine kept in closed.
    if (s && s->engine) s->engine->disconnect();
    delete s;
    reinterpret_cast<DatabaseObject*>(o)->state = nullptr;
}

// The rows of FieldSchema as a cursor.
ObjectHandle SchemaCursor(ObjectHandle db, std::vector<std::vector<Value>> rows) {
    // Five columns per row. databaseFieldSchema fills each row in the same order: name, type as an
    // integer, primary key, not null and length.
    return NewCursorObject(db, std::make_unique<sql::ListCursor>(
                                   std::vector<sql::FieldInfo>{{"ColumnName", "", ColType::Char},
                                                               {"FieldType", "", ColType::Integer},
                                                               {"IsPrimary", "", ColType::Boolean},
                                                               {"NotNull", "", ColType::Boolean},
                                                               {"Length", "", ColType::Integer}},
                                   std::move(rows)));
}

}  // namespace

ClassObject* DefineDatabaseClass() {
    const BuiltinPropertyDefinition properties[] = {
        ReadOnlyProperty("Error", databaseErrorGetter),
        ReadOnlyProperty("ErrorCode", databaseErrorCodeGetter),
        ReadOnlyProperty("ErrorMessage", databaseErrorMessageGetter),
    };
    const BuiltinMethodDefinition methods[] = {
        Method("SQLExecute", databaseSQLExecute),
        Method("SQLSelect", databaseSQLSelect),
        Method("InsertRecord", databaseInsertRecord),
        Method("TableSchema", databaseTableSchema),
        Method("FieldSchema", databaseFieldSchema),
        Method("Commit", databaseCommit),
        Method("Rollback", databaseRollback),
        Method("Property", getDatabaseProperty),
        Method("Close", databaseClose),
    };
    return ClassKit("Database")
        .InstanceSize(sizeof(DatabaseObject))
        .Constructor(ConstructDatabase)
        .Destructor(DestroyDatabase)
        .Properties(properties)
        .Methods(methods)
        .Define();
}

}  // namespace db

ObjectHandle NewDatabaseAt(const std::string& path, bool create) {
    db::Vfs* files = db::FileLayer();
    // Nil comes back without a file layer, with an empty path, or when the open fails; no object
    // is created in those cases.
    if (!files || path.empty()) return nullptr;
    std::unique_ptr<db::sql::Engine> engine = db::sql::OpenFileEngine(*files, path, create);
    if (!engine) return nullptr;
    ObjectHandle o = CreateInstance(DatabaseClass());
    db::DatabaseState* st = db::StateOf(o);
    // The path is kept so that after Close, FrontEndOf can open the same file again.
    st->path = path;
    st->engine = std::move(engine);
    st->frontEnd.setEngine(st->engine.get());
    return o;
}

ObjectHandle NewDeferredDatabase(const std::string& path) {
    ObjectHandle o = CreateInstance(DatabaseClass());
    // Only the path is stored. The first FrontEndOf call, from any property or method, opens the
    // file without creating it.
    db::StateOf(o)->path = path;
    return o;
}

bool IsDatabaseOpen(ObjectHandle database) {
    db::DatabaseState* s = db::StateOf(database);
    return s && s->engine && s->engine->isOpen();
}

ObjectHandle NewDatabaseOnEngine(std::unique_ptr<db::sql::Engine> engine) {
    if (!engine) return nullptr;
    ObjectHandle o = CreateInstance(DatabaseClass());
    db::DatabaseState* st = db::StateOf(o);
    // No path is stored, so after Close this database is never reopened and its front end keeps
    // the disconnected engine.
    st->engine = std::move(engine);
    st->frontEnd.setEngine(st->engine.get());
    return o;
}

db::sql::Engine* DatabaseEngineOf(ObjectHandle database) {
    db::DatabaseState* s = db::StateOf(database);
    return s ? s->engine.get() : nullptr;
}

}  // namespace vx

using namespace vx;
using namespace vx::db;

extern "C" {

uint8_t databaseErrorGetter(ObjectHandle db, int32_t) {
    // Each entry runs inside Guarded: running out of memory sets the database's memory error and
    // the entry returns zero or nil. Reading Error goes through FrontEndOf, so even this getter
    // can open a deferred or closed database.
    return Guarded(db, [&]() -> uint8_t {
        sql::FrontEnd* fe = FrontEndOf(db);
        return fe && fe->error() ? 1 : 0;
    });
}

int32_t databaseErrorCodeGetter(ObjectHandle db, int32_t) {
    return Guarded(db, [&]() -> int32_t {
        sql::FrontEnd* fe = FrontEndOf(db);
        return fe ? fe->errorCode() : 0;
    });
}

StringHandle databaseErrorMessageGetter(ObjectHandle db, int32_t) {
    return Guarded(db, [&]() -> StringHandle {
        sql::FrontEnd* fe = FrontEndOf(db);
        // Nil only when the object has no state; an empty message still gives a string.
        return fe ? Make(fe->errorMessage()) : nullptr;
    });
}

void databaseSQLExecute(ObjectHandle db, StringHandle statement) {
    return Guarded(db, [&]() -> void {
        sql::FrontEnd* fe = FrontEndOf(db);
        if (fe) fe->execute(TextOf(statement));
    });
}

ObjectHandle databaseSQLSelect(ObjectHandle db, StringHandle statement) {
    return Guarded(db, [&]() -> ObjectHandle {
        sql::FrontEnd* fe = FrontEndOf(db);
        if (!fe) return nullptr;
        // A failed select gives a null cursor, which NewCursorObject turns into nil; the error
        // stays in the front end.
        return NewCursorObject(db, fe->select(TextOf(statement)));
    });
}

void databaseInsertRecord(ObjectHandle db, StringHandle table, ObjectHandle record) {
    return Guarded(db, [&]() -> void {
        sql::FrontEnd* fe = FrontEndOf(db);
        RecordState* r = RecordOf(record);
        if (!fe) return;
        // A nil record is reported as kErrInvalid instead of being ignored.
        if (!r) {
            fe->clearErrors();
            fe->setError(sql::kErrInvalid, "InsertRecord needs a record");
            return;
        }
        sql::Engine* engine = StateOf(db)->engine.get();
        // Engines that take records directly get the column values as they are. Any other engine
        // gets an INSERT statement built from the entries and run like SQLExecute.
        if (engine && engine->has(sql::Engine::kInsertRecord)) {
            fe->clearErrors();
            std::vector<sql::ColumnValue> values;
            for (const sql::RecordEntry& e : r->entries.entries()) {
                // A value with no text form stops the whole insert before anything is written; the
                // values gathered so far are dropped.
                if (e.refused) {
                    fe->setError(sql::kErrInvalid, "The value of column " + e.column + " has no text form");
                    return;
                }
                values.push_back({e.column, e.value, e.type, false});
            }
            // Checked after the values are gathered, so a refused value is reported even on a
            // closed database.
            if (!IsDatabaseOpen(db))
                fe->setError(sql::kErrNotOpen, "The database is not open");
            else
                engine->insert(TextOf(table), values);
            return;
        }
        std::string text, error;
        // A failed build reports the builder's message as kErrInvalid and runs nothing.
        if (!sql::insertStatement(TextOf(table), r->entries.entries(), text, error)) {
            fe->clearErrors();
            fe->setError(sql::kErrInvalid, error);
            return;
        }
        fe->execute(text);
    });
}

ObjectHandle databaseTableSchema(ObjectHandle db) {
    return Guarded(db, [&]() -> ObjectHandle {
        sql::FrontEnd* fe = FrontEndOf(db);
        DatabaseState* s = StateOf(db);
        if (!fe) return nullptr;
        fe->clearErrors();
        // Past this check s->engine is non-null, so the engine calls below need no test of their
        // own.
        if (!IsDatabaseOpen(db)) {
            fe->setError(sql::kErrNotOpen, "The database is not open");
            return nullptr;
        }
        std::vector<std::string> names;
        // An engine that cannot list its tables reports kErrInvalid and gives nil rather than an
        // empty cursor.
        if (!s->engine->tableNames(names)) {
            fe->setError(sql::kErrInvalid, "This database engine cannot list its tables");
            return nullptr;
        }
        std::vector<std::vector<Value>> rows;
        // One row per table, holding a single TableName value.
        for (const std::string& name : names) rows.push_back({Value::text(name)});
        return NewCursorObject(db, std::make_unique<sql::ListCursor>(
                                       std::vector<sql::FieldInfo>{{"TableName", "", ColType::Char}}, std::move(rows)));
    });
}

ObjectHandle databaseFieldSchema(ObjectHandle db, StringHandle table) {
    return Guarded(db, [&]() -> ObjectHandle {
        sql::FrontEnd* fe = FrontEndOf(db);
        DatabaseState* s = StateOf(db);
        if (!fe) return nullptr;
        fe->clearErrors();
        if (!IsDatabaseOpen(db)) {
            fe->setError(sql::kErrNotOpen, "The database is not open");
            return nullptr;
        }
        std::string name = TextOf(table);
        std::vector<std::vector<Value>> rows;
        std::vector<sql::ColumnDef> columns;
        // Any describe failure is reported as an unknown table: kErrUnresolved with the name in
        // the text.
        if (!s->engine->describe(name, columns)) {
            fe->setError(sql::kErrUnresolved, "Invalid table " + name);
            return nullptr;
        }
        for (const sql::ColumnDef& c : columns)
            rows.push_back({Value::text(c.name), Value::integer(int32_t(c.type)), Value::boolean(c.primaryKey),
                            Value::boolean(c.notNull), Value::integer(int32_t(c.length))});
        return SchemaCursor(db, std::move(rows));
    });
}

void databaseCommit(ObjectHandle db) {
    return Guarded(db, [&]() -> void {
        sql::FrontEnd* fe = FrontEndOf(db);
        // Commit and Rollback are sent as plain SQL statements, so they get the front end's usual
        // error handling.
        if (fe) fe->execute("commit");
    });
}

void databaseRollback(ObjectHandle db) {
    return Guarded(db, [&]() -> void {
        sql::FrontEnd* fe = FrontEndOf(db);
        if (fe) fe->execute("rollback");
    });
}

StringHandle getDatabaseProperty(ObjectHandle db, StringHandle name) {
    return Guarded(db, [&]() -> StringHandle {
        DatabaseState* s = StateOf(db);
        if (!s) return nullptr;
        std::string n = TextOf(name);
        // Property names are compared with case folding. Path is empty for an engine handed over
        // from outside, Engine falls back to the built-in engine's name when there is no engine,
        // and unknown names give nil.
        if (NamesEqual(n, "Path")) return Make(s->path);
        if (NamesEqual(n, "Engine")) return Make(s->engine ? s->engine->engineName() : sql::kBuiltinEngineName);
        if (NamesEqual(n, "Open")) return Make(IsDatabaseOpen(db) ? "true" : "false");
        return nullptr;
    });
}

void databaseClose(ObjectHandle db) {
    return Guarded(db, [&]() -> void {
        DatabaseState* s = StateOf(db);
        if (!s) return;
        s->frontEnd.clearErrors();
        // The engine is disconnected but kept. The next statement finds it not open, and
        // FrontEndOf reopens the file from the path and moves this engine to closed; without a
        // path it stays disconnected.
        if (s->engine) s->engine->disconnect();
    });
}

void VEXADatabaseSetError(ObjectHandle db, int32_t code, const char* message) {
    DatabaseState* s = StateOf(db);
    // This call is not guarded and does not clear earlier errors; a null message becomes empty
    // text, and a nil database is ignored.
    if (s) s->frontEnd.setError(code, message ? message : "");
}

}  // extern "C"
