// The language's database classes: Database (a database file with the SQL
// front end and its error properties), DatabaseCursor (rows of a SELECT or
// of a schema listing), DatabaseCursorField (one field of a cursor's current
// row) and DatabaseRecord (column values for InsertRecord). Platform-free:
// files go through the file layer set with SetDatabaseFileLayer, pictures
// through the codec set with SetDatabasePictureCodec (picturecodec.h).
//
// A Database closes its file (committing) when it is closed or released;
// a statement after Close opens the file again from its path, and reports
// a database that is not open when that fails. A cursor keeps its database
// alive; after Close its operations report the closed database. Edits of a
// cursor's fields are written by Update through the engine's own cursor;
// InsertRecord becomes SQL text (record_sql.h). Nothing raises: failures
// show in Error, ErrorCode and ErrorMessage.
//
// DatabaseRecord's columns (Column, DoubleColumn, IntegerColumn, DateColumn,
// MacPictColumn, JPEGColumn, BlobColumn, BooleanColumn) are methods taking
// the column name that compiled code also assigns to; the getter entries
// are the methods' routines, the setter entries their assignment routines.
// NativeValue gives the stored bytes of a field (nativevalue.h); the picture
// members' forms and their nil and failure rules are in FORMAT.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/objects/objects.h"
#include "runtime/database/sql/fileengine.h"

namespace vx {
namespace db {
struct DatabaseState;
struct CursorState;
struct RecordState;
}  // namespace db

struct DatabaseObject {
    ObjectHeader header;
    db::DatabaseState* state;
};
struct DatabaseCursorObject {
    ObjectHeader header;
    db::CursorState* state;
};
struct DatabaseCursorFieldObject {
    ObjectHeader header;
    ObjectHandle cursor;  // locked
    int32_t index;
};
struct DatabaseRecordObject {
    ObjectHeader header;
    db::RecordState* state;
};

#if defined(__i386__)
static_assert(sizeof(DatabaseObject) == 20, "Database layout");
static_assert(sizeof(DatabaseCursorObject) == 20, "DatabaseCursor layout");
static_assert(sizeof(DatabaseCursorFieldObject) == 24, "DatabaseCursorField layout");
static_assert(sizeof(DatabaseRecordObject) == 20, "DatabaseRecord layout");
#endif

// The file layer databases open their files through (not owned).
void SetDatabaseFileLayer(vx::db::Vfs* vfs);

// Defines the four classes (the built-in classes stage).
void DefineDatabaseClasses();
ClassObject* DatabaseClass();
ClassObject* DatabaseCursorClass();
ClassObject* DatabaseCursorFieldClass();
ClassObject* DatabaseRecordClass();

// A Database on the file at `path`, created (failing when it exists) or
// opened; nil when the file cannot be created or opened.
ObjectHandle NewDatabaseAt(const std::string& path, bool create);
// A Database for the path that is opened on first use (the database
// resource); false from IsDatabaseOpen until then.
ObjectHandle NewDeferredDatabase(const std::string& path);
bool IsDatabaseOpen(ObjectHandle database);

// A Database over an engine that is not a file of this runtime (a plug-in's
// adapted engine); the object owns it and disconnects it when closed or
// released. Nil for a null engine.
ObjectHandle NewDatabaseOnEngine(std::unique_ptr<vx::db::sql::Engine> engine);
// A DatabaseCursor over `cursor`, keeping `database` (may be nil) alive and
// reporting its failures there. Nil for a null cursor.
ObjectHandle NewDatabaseCursor(ObjectHandle database, std::unique_ptr<vx::db::sql::RecordCursor> cursor);
// The engine a Database object runs its statements on, or null.
vx::db::sql::Engine* DatabaseEngineOf(ObjectHandle database);

}  // namespace vx

extern "C" {
// Database.
uint8_t databaseErrorGetter(ObjectHandle db, int32_t parameter);
int32_t databaseErrorCodeGetter(ObjectHandle db, int32_t parameter);
StringHandle databaseErrorMessageGetter(ObjectHandle db, int32_t parameter);
void databaseSQLExecute(ObjectHandle db, StringHandle statement);
ObjectHandle databaseSQLSelect(ObjectHandle db, StringHandle statement);
void databaseInsertRecord(ObjectHandle db, StringHandle table, ObjectHandle record);
ObjectHandle databaseTableSchema(ObjectHandle db);
ObjectHandle databaseFieldSchema(ObjectHandle db, StringHandle table);
void databaseCommit(ObjectHandle db);
void databaseRollback(ObjectHandle db);
StringHandle getDatabaseProperty(ObjectHandle db, StringHandle name);
void databaseClose(ObjectHandle db);
// The front end's error, also for plug-in engines: the code and a copy of the text.
void VEXADatabaseSetError(ObjectHandle db, int32_t code, const char* message);

// DatabaseCursor.
uint8_t cursorBOFGetter(ObjectHandle cursor, int32_t parameter);
uint8_t cursorEOFGetter(ObjectHandle cursor, int32_t parameter);
int32_t cursorFieldCountGetter(ObjectHandle cursor, int32_t parameter);
void cursorMoveNext(ObjectHandle cursor);
ObjectHandle cursorGetFieldByName(ObjectHandle cursor, StringHandle name);
ObjectHandle cursorGetFieldByIndex(ObjectHandle cursor, int32_t index);
void cursorDeleteRecord(ObjectHandle cursor);
void cursorEdit(ObjectHandle cursor);
void cursorUpdate(ObjectHandle cursor);
void cursorClose(ObjectHandle cursor);
void CursorMovePrev(ObjectHandle cursor);
void CursorMoveFirst(ObjectHandle cursor);
void CursorMoveLast(ObjectHandle cursor);

// DatabaseCursorField.
StringHandle cursorFieldNameGetter(ObjectHandle field, int32_t parameter);
StringHandle cursorFieldStringGetter(ObjectHandle field, int32_t parameter);
void cursorFieldStringSetter(ObjectHandle field, int32_t parameter, StringHandle value);
double cursorFieldDoubleGetter(ObjectHandle field, int32_t parameter);
void cursorFieldDoubleSetter(ObjectHandle field, int32_t parameter, double value);
int32_t cursorFieldIntegerGetter(ObjectHandle field, int32_t parameter);
void cursorFieldIntegerSetter(ObjectHandle field, int32_t parameter, int32_t value);
StringHandle cursorFieldNativeGetter(ObjectHandle field, int32_t parameter);
ObjectHandle cursorFieldDateGetter(ObjectHandle field, int32_t parameter);
void cursorFieldDateSetter(ObjectHandle field, int32_t parameter, ObjectHandle date);
ObjectHandle cursorFieldMacPictGetter(ObjectHandle field, int32_t parameter);
void cursorFieldMacPictSetter(ObjectHandle field, int32_t parameter, ObjectHandle picture);
ObjectHandle cursorFieldJPEGGetter(ObjectHandle field, int32_t parameter);
void cursorFieldJPEGSetter(ObjectHandle field, int32_t parameter, ObjectHandle picture);
StringHandle databaseCursorFieldGetString(ObjectHandle field);
void databaseCursorFieldSetString(ObjectHandle field, StringHandle value);

// DatabaseRecord: each column by name, read and assigned.
StringHandle databaseRecordColumnGetter(ObjectHandle record, StringHandle name);
void databaseRecordColumnSetter(ObjectHandle record, StringHandle name, StringHandle value);
StringHandle databaseRecordBlobColumnGetter(ObjectHandle record, StringHandle name);
void databaseRecordBlobColumnSetter(ObjectHandle record, StringHandle name, StringHandle value);
uint8_t databaseRecordBooleanColumnGetter(ObjectHandle record, StringHandle name);
void databaseRecordBooleanColumnSetter(ObjectHandle record, StringHandle name, uint8_t value);
double databaseRecordDoubleColumnGetter(ObjectHandle record, StringHandle name);
void databaseRecordDoubleColumnSetter(ObjectHandle record, StringHandle name, double value);
int32_t databaseRecordIntegerColumnGetter(ObjectHandle record, StringHandle name);
void databaseRecordIntegerColumnSetter(ObjectHandle record, StringHandle name, int32_t value);
ObjectHandle databaseRecordDateColumnGetter(ObjectHandle record, StringHandle name);
void databaseRecordDateColumnSetter(ObjectHandle record, StringHandle name, ObjectHandle date);
ObjectHandle databaseRecordMacPictColumnGetter(ObjectHandle record, StringHandle name);
void databaseRecordMacPictColumnSetter(ObjectHandle record, StringHandle name, ObjectHandle picture);
ObjectHandle databaseRecordJPEGColumnGetter(ObjectHandle record, StringHandle name);
void databaseRecordJPEGColumnSetter(ObjectHandle record, StringHandle name, ObjectHandle picture);
int32_t databaseRecordFieldCountGetter(ObjectHandle record, int32_t parameter);
}
