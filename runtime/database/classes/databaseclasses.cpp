#include "runtime/database/classes/databaseclasses.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/text/stringnumber.h"
#include "runtime/database/sql/builtinengine.h"
#include "runtime/database/classes/nativevalue.h"
#include "runtime/database/classes/picturecodec.h"
#include "runtime/database/store/collation.h"
#include "runtime/database/sql/recordsql.h"
#include "runtime/database/sql/frontend.h"
#include "runtime/database/sql/valuetext.h"
#include "runtime/services/date.h"
#include "runtime/services/datecalc.h"

namespace vx {
namespace db {

struct DatabaseState {
    std::string path;
    std::unique_ptr<vx::db::sql::BuiltinEngine> engine;
    // Engines closed before a reopen: cursors made on them stay valid.
    std::vector<std::unique_ptr<vx::db::sql::BuiltinEngine>> closed;
    // An engine handed over from outside (a plug-in's) in place of a file.
    std::unique_ptr<vx::db::sql::Engine> external;
    vx::db::sql::FrontEnd frontEnd;
    vx::db::sql::Engine* active() const { return external ? external.get() : engine.get(); }
};

struct CursorState {
    ObjectHandle database = nullptr;      // locked
    vx::db::sql::Engine* engine = nullptr;  // the engine the cursor reads
    std::unique_ptr<vx::db::sql::RecordCursor> cursor;
};

struct RecordState {
    vx::db::sql::RecordEntries entries;
};

}  // namespace db

namespace {

using db::CursorState;
using db::DatabaseState;
using db::RecordState;
using vx::db::ColType;
using vx::db::Value;
namespace sql = vx::db::sql;

vx::db::Vfs* g_vfs = nullptr;
ClassObject* g_database = nullptr;
ClassObject* g_cursor = nullptr;
ClassObject* g_field = nullptr;
ClassObject* g_record = nullptr;

DatabaseState* StateOf(ObjectHandle o) { return o ? reinterpret_cast<DatabaseObject*>(o)->state : nullptr; }
CursorState* CursorOf(ObjectHandle o) { return o ? reinterpret_cast<DatabaseCursorObject*>(o)->state : nullptr; }
RecordState* RecordOf(ObjectHandle o) { return o ? reinterpret_cast<DatabaseRecordObject*>(o)->state : nullptr; }

StringHandle Make(const std::string& s) { return NewString(s.data(), int32_t(s.size())); }

// The front end of a database. A database that is not open (a resource
// not used yet, or one closed) is opened again from its path; when that
// fails, statements report that the database is not open.
sql::FrontEnd* FrontEndOf(ObjectHandle db) {
    DatabaseState* s = StateOf(db);
    if (!s) return nullptr;
    if (!s->external && (!s->engine || !s->engine->isOpen()) && g_vfs && !s->path.empty()) {
        std::unique_ptr<vx::db::Database> file;
        if (vx::db::Database::open(*g_vfs, s->path, file).ok()) {
            if (s->engine) s->closed.push_back(std::move(s->engine));
            s->engine = std::make_unique<sql::BuiltinEngine>(std::move(file));
            s->frontEnd.setEngine(s->engine.get());
        }
    }
    return &s->frontEnd;
}

void ConstructDatabase(ObjectHandle o, ClassObject*) {
    reinterpret_cast<DatabaseObject*>(o)->state = new DatabaseState;
}
void DestroyDatabase(ObjectHandle o, ClassObject*) {
    DatabaseState* s = StateOf(o);
    if (s && s->engine) s->engine->close();
    if (s && s->external) s->external->disconnect();
    delete s;
    reinterpret_cast<DatabaseObject*>(o)->state = nullptr;
}

void ConstructCursor(ObjectHandle o, ClassObject*) {
    reinterpret_cast<DatabaseCursorObject*>(o)->state = new CursorState;
}
void DestroyCursor(ObjectHandle o, ClassObject*) {
    CursorState* s = CursorOf(o);
    if (s) {
        s->cursor.reset();
        if (s->database) RuntimeUnlockObject(s->database);
    }
    delete s;
    reinterpret_cast<DatabaseCursorObject*>(o)->state = nullptr;
}

void DestroyField(ObjectHandle o, ClassObject*) {
    auto* f = reinterpret_cast<DatabaseCursorFieldObject*>(o);
    if (f->cursor) RuntimeUnlockObject(f->cursor);
    f->cursor = nullptr;
}

void ConstructRecord(ObjectHandle o, ClassObject*) {
    reinterpret_cast<DatabaseRecordObject*>(o)->state = new RecordState;
}
void DestroyRecord(ObjectHandle o, ClassObject*) {
    delete RecordOf(o);
    reinterpret_cast<DatabaseRecordObject*>(o)->state = nullptr;
}

// A read-only cursor over rows made here (the schema listings).
class ListCursor : public sql::RecordCursor {
public:
    ListCursor(std::vector<std::string> names, std::vector<ColType> types, std::vector<std::vector<Value>> rows)
        : names_(std::move(names)), types_(std::move(types)), rows_(std::move(rows)) {}
    int fieldCount() const override { return int(names_.size()); }
    std::string fieldName(int i) const override { return ok(i) ? names_[size_t(i)] : std::string(); }
    std::string fieldTable(int) const override { return std::string(); }
    ColType fieldType(int i) const override { return ok(i) ? types_[size_t(i)] : ColType::Null; }
    bool eof() const override { return pos_ >= long(rows_.size()); }
    bool bof() const override { return pos_ < 0 || rows_.empty(); }
    bool moveNext() override { return move(pos_ + 1); }
    bool movePrevious() override { return move(pos_ - 1); }
    bool moveFirst() override { return move(0); }
    bool moveLast() override { return move(long(rows_.size()) - 1); }
    Value value(int i) const override {
        return ok(i) && pos_ >= 0 && pos_ < long(rows_.size()) ? rows_[size_t(pos_)][size_t(i)] : Value();
    }
    bool edit() override { return false; }
    bool setField(int, const std::string&, bool) override { return false; }
    bool update() override { return false; }
    bool deleteRecord() override { return false; }

private:
    bool ok(int i) const { return i >= 0 && size_t(i) < names_.size(); }
    bool move(long to) {
        pos_ = std::max(-1L, std::min(to, long(rows_.size())));
        return pos_ >= 0 && pos_ < long(rows_.size());
    }
    std::vector<std::string> names_;
    std::vector<ColType> types_;
    std::vector<std::vector<Value>> rows_;
    long pos_ = 0;
};

ObjectHandle NewCursorObject(ObjectHandle db, std::unique_ptr<sql::RecordCursor> cursor) {
    if (!cursor) return nullptr;
    ObjectHandle o = CreateInstance(DatabaseCursorClass());
    CursorState* s = CursorOf(o);
    s->database = db ? RuntimeLockObject(db) : nullptr;
    s->engine = StateOf(db) ? StateOf(db)->active() : nullptr;
    s->cursor = std::move(cursor);
    return o;
}

// The rows of FieldSchema as a cursor.
ObjectHandle SchemaCursor(ObjectHandle db, std::vector<std::vector<Value>> rows) {
    return NewCursorObject(
        db,
        std::make_unique<ListCursor>(
            std::vector<std::string>{"ColumnName", "FieldType", "IsPrimary", "NotNull", "Length"},
            std::vector<ColType>{ColType::Char, ColType::Integer, ColType::Boolean, ColType::Boolean, ColType::Integer},
            std::move(rows)));
}

// A failed cursor operation: its engine's error goes to the database's
// front end, which the error properties read (the database may have been
// closed and opened again since the cursor was made).
void CursorFailed(CursorState* s, const char* what) {
    DatabaseState* d = StateOf(s->database);
    if (!d) return;
    if (s->engine && s->engine->errorCode() != 0)
        d->frontEnd.setError(s->engine->errorCode(), s->engine->errorMessage());
    else
        d->frontEnd.setError(vx::db::sql::kErrInvalid, what);
}

sql::RecordCursor* RecordCursorOf(ObjectHandle cursor) {
    CursorState* s = CursorOf(cursor);
    return s ? s->cursor.get() : nullptr;
}

// A cursor operation: clears the database's errors first, as statements do.
sql::RecordCursor* Begin(ObjectHandle cursor) {
    CursorState* s = CursorOf(cursor);
    if (!s || !s->cursor) return nullptr;
    if (DatabaseState* d = StateOf(s->database)) d->frontEnd.clearErrors();
    if (s->engine) s->engine->clearError();
    return s->cursor.get();
}

struct FieldRef {
    CursorState* state = nullptr;
    sql::RecordCursor* cursor = nullptr;
    int index = -1;
};
FieldRef FieldOf(ObjectHandle field) {
    FieldRef r;
    if (!field) return r;
    auto* f = reinterpret_cast<DatabaseCursorFieldObject*>(field);
    r.state = CursorOf(f->cursor);
    r.cursor = r.state ? r.state->cursor.get() : nullptr;
    r.index = f->index;
    return r;
}

// Sets a field's text; the cursor's row changes at Update.
void SetFieldText(ObjectHandle field, const std::string& text) {
    FieldRef f = FieldOf(field);
    if (!f.cursor) return;
    if (!f.cursor->setField(f.index, text)) CursorFailed(f.state, "The field can't be set");
}

std::string TextOf(StringHandle s) { return StringToText(s); }

// Date <-> text: year-month-day when the year is below 0 or above 10, then
// always " hour:minute:second".
bool DateText(ObjectHandle date, std::string& out) {
    int64_t moment;
    date::CalendarFields f;
    if (!date || !DateMoment(date, &moment) || !date::CalendarFromTicks(moment, &f)) return false;
    char buf[64];
    out.clear();
    int year = f.year;
    if (year < 0 || year > 10) {
        std::snprintf(buf, sizeof buf, "%d-%d-%d", year, f.month, f.day);
        out = buf;
    }
    std::snprintf(buf, sizeof buf, " %d:%d:%d", f.hour, f.minute, f.second);
    out += buf;
    return true;
}

ObjectHandle DateFromText(const std::string& text) {
    Value d, t;
    if (!vx::db::parseValue(ColType::Date, text, d).ok()) return nullptr;
    date::CalendarFields f = {};
    f.year = uint16_t(d.dateYear());
    f.month = uint16_t(d.dateMonth());
    f.day = uint16_t(d.dateDay());
    if (d.dateYear() < date::kFirstYear || d.dateYear() > date::kLastYear) return nullptr;
    if (text.find(':') != std::string::npos && vx::db::parseValue(ColType::Time, text, t).ok()) {
        f.hour = uint16_t(t.timeHour());
        f.minute = uint16_t(t.timeMinute());
        f.second = uint16_t(t.timeSecond());
    }
    int64_t moment;
    if (!date::TicksFromCalendar(f, &moment)) return nullptr;
    return NewDateFromMoment(moment);
}

// The text DoubleColumn stores: Str's text when it reads back as the same
// double, else the shortest text that does.
std::string DoubleText(double x) {
    char buf[kStrTextMax + 1];
    int32_t n = FormatStrText(x, buf);
    std::string str(buf, size_t(n));
    char* end = nullptr;
    double back = std::strtod(str.c_str(), &end);
    if (end == str.c_str() + str.size() && back == x && !str.empty()) return str;
    return vx::db::shortestDouble(x);
}

void SetEntry(ObjectHandle record, StringHandle name, const std::string& value, uint8_t type, bool refused = false,
              const char* reason = nullptr) {
    RecordState* r = RecordOf(record);
    if (r) r->entries.set(TextOf(name), value, type, refused, reason);
}
const sql::RecordEntry* Entry(ObjectHandle record, StringHandle name) {
    RecordState* r = RecordOf(record);
    return r ? r->entries.find(TextOf(name)) : nullptr;
}

// A picture field: the bytes of a text or binary value decoded, else nil.
ObjectHandle FieldPicture(ObjectHandle field, PictureForm form) {
    FieldRef f = FieldOf(field);
    if (!f.cursor) return nullptr;
    Value v = f.cursor->value(f.index);
    return vx::db::isText(v.type) ? DecodePicture(form, v.s) : nullptr;
}

// A nil picture makes the field null; a picture that cannot be encoded
// leaves the field and reports an error.
void SetFieldPicture(ObjectHandle field, PictureForm form, ObjectHandle picture) {
    FieldRef f = FieldOf(field);
    if (!f.cursor) return;
    if (!picture) {
        if (!f.cursor->setField(f.index, std::string(), true)) CursorFailed(f.state, "The field can't be set");
        return;
    }
    std::string bytes;
    if (!EncodePicture(form, picture, &bytes)) {
        CursorFailed(f.state, "The picture can't be stored");
        return;
    }
    SetFieldText(field, bytes);
}

ObjectHandle EntryPicture(ObjectHandle record, StringHandle name, PictureForm form) {
    const sql::RecordEntry* e = Entry(record, name);
    return e ? DecodePicture(form, e->value) : nullptr;
}

// Stored as binary (type 14). A nil picture sets nothing, as a nil date
// does; one that cannot be encoded is kept as a refused value, so
// InsertRecord reports it instead of storing a row without it.
void SetEntryPicture(ObjectHandle record, StringHandle name, PictureForm form, ObjectHandle picture) {
    if (!picture) return;
    std::string bytes;
    if (EncodePicture(form, picture, &bytes))
        SetEntry(record, name, bytes, 14);
    else
        SetEntry(record, name, std::string(), 14, true, "is not a picture that can be stored");
}

}  // namespace

void SetDatabaseFileLayer(vx::db::Vfs* vfs) { g_vfs = vfs; }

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
    if (g_database) return;
    {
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
        g_database = DefineClassWith("Database", sizeof(DatabaseObject), ConstructDatabase, DestroyDatabase, properties, methods);
    }
    {
        const BuiltinPropertyDefinition properties[] = {
            ReadOnlyProperty("BOF", cursorBOFGetter),
            ReadOnlyProperty("EOF", cursorEOFGetter),
            ReadOnlyProperty("FieldCount", cursorFieldCountGetter),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("MoveNext", cursorMoveNext),
            Method("Field", cursorGetFieldByName),
            Method("IdxField", cursorGetFieldByIndex),
            Method("DeleteRecord", cursorDeleteRecord),
            Method("Edit", cursorEdit),
            Method("Update", cursorUpdate),
            Method("Close", cursorClose),
            Method("MovePrevious", CursorMovePrev),
            Method("MoveFirst", CursorMoveFirst),
            Method("MoveLast", CursorMoveLast),
        };
        g_cursor = DefineClassWith("DatabaseCursor", sizeof(DatabaseCursorObject), ConstructCursor, DestroyCursor, properties, methods);
    }
    {
        const BuiltinPropertyDefinition properties[] = {
            ReadOnlyProperty("Name", cursorFieldNameGetter),
            Property("StringValue", cursorFieldStringGetter, cursorFieldStringSetter),
            Property("DoubleValue", cursorFieldDoubleGetter, cursorFieldDoubleSetter),
            Property("IntegerValue", cursorFieldIntegerGetter, cursorFieldIntegerSetter),
            ReadOnlyProperty("NativeValue", cursorFieldNativeGetter),
            Property("DateValue", cursorFieldDateGetter, cursorFieldDateSetter, 0, "Date"),
            Property("MacPictValue", cursorFieldMacPictGetter, cursorFieldMacPictSetter, 0, "Picture"),
            Property("JPEGValue", cursorFieldJPEGGetter, cursorFieldJPEGSetter, 0, "Picture"),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("getString", databaseCursorFieldGetString),
            Method("setString", databaseCursorFieldSetString),
        };
        g_field = DefineClassWith("DatabaseCursorField", sizeof(DatabaseCursorFieldObject), nullptr, DestroyField, properties, methods);
    }
    {
        const BuiltinPropertyDefinition properties[] = {
            ReadOnlyProperty("FieldCount", databaseRecordFieldCountGetter),
        };
        // Each column is read by calling it and set by assigning to the call.
        const BuiltinMethodDefinition methods[] = {
            AssignableMethod("Column", databaseRecordColumnGetter, databaseRecordColumnSetter),
            AssignableMethod("DoubleColumn", databaseRecordDoubleColumnGetter, databaseRecordDoubleColumnSetter),
            AssignableMethod("IntegerColumn", databaseRecordIntegerColumnGetter, databaseRecordIntegerColumnSetter),
            AssignableMethod("DateColumn", databaseRecordDateColumnGetter, databaseRecordDateColumnSetter),
            AssignableMethod("MacPictColumn", databaseRecordMacPictColumnGetter, databaseRecordMacPictColumnSetter),
            AssignableMethod("JPEGColumn", databaseRecordJPEGColumnGetter, databaseRecordJPEGColumnSetter),
            AssignableMethod("BlobColumn", databaseRecordBlobColumnGetter, databaseRecordBlobColumnSetter),
            AssignableMethod("BooleanColumn", databaseRecordBooleanColumnGetter, databaseRecordBooleanColumnSetter),
        };
        g_record = DefineClassWith("DatabaseRecord", sizeof(DatabaseRecordObject), ConstructRecord, DestroyRecord, properties, methods);
    }
}

ObjectHandle NewDatabaseAt(const std::string& path, bool create) {
    if (!g_vfs || path.empty()) return nullptr;
    std::unique_ptr<vx::db::Database> file;
    vx::db::Status s = create ? vx::db::Database::create(*g_vfs, path, file) : vx::db::Database::open(*g_vfs, path, file);
    if (!s.ok()) return nullptr;
    ObjectHandle o = CreateInstance(DatabaseClass());
    DatabaseState* st = StateOf(o);
    st->path = path;
    st->engine = std::make_unique<sql::BuiltinEngine>(std::move(file));
    st->frontEnd.setEngine(st->engine.get());
    return o;
}

ObjectHandle NewDeferredDatabase(const std::string& path) {
    ObjectHandle o = CreateInstance(DatabaseClass());
    StateOf(o)->path = path;
    return o;
}

bool IsDatabaseOpen(ObjectHandle db) {
    DatabaseState* s = StateOf(db);
    return s && s->active() && s->active()->isOpen();
}

ObjectHandle NewDatabaseOnEngine(std::unique_ptr<vx::db::sql::Engine> engine) {
    if (!engine) return nullptr;
    ObjectHandle o = CreateInstance(DatabaseClass());
    DatabaseState* st = StateOf(o);
    st->external = std::move(engine);
    st->frontEnd.setEngine(st->external.get());
    return o;
}

ObjectHandle NewDatabaseCursor(ObjectHandle database, std::unique_ptr<vx::db::sql::RecordCursor> cursor) {
    return NewCursorObject(database, std::move(cursor));
}

vx::db::sql::Engine* DatabaseEngineOf(ObjectHandle database) {
    DatabaseState* s = StateOf(database);
    return s ? s->active() : nullptr;
}

}  // namespace vx

using namespace vx;

extern "C" {

uint8_t databaseErrorGetter(ObjectHandle db, int32_t) {
    sql::FrontEnd* fe = FrontEndOf(db);
    return fe && fe->error() ? 1 : 0;
}

int32_t databaseErrorCodeGetter(ObjectHandle db, int32_t) {
    sql::FrontEnd* fe = FrontEndOf(db);
    return fe ? fe->errorCode() : 0;
}

StringHandle databaseErrorMessageGetter(ObjectHandle db, int32_t) {
    sql::FrontEnd* fe = FrontEndOf(db);
    return fe ? Make(fe->errorMessage()) : nullptr;
}

void databaseSQLExecute(ObjectHandle db, StringHandle statement) {
    sql::FrontEnd* fe = FrontEndOf(db);
    if (fe) fe->execute(TextOf(statement));
}

ObjectHandle databaseSQLSelect(ObjectHandle db, StringHandle statement) {
    sql::FrontEnd* fe = FrontEndOf(db);
    if (!fe) return nullptr;
    return NewCursorObject(db, fe->select(TextOf(statement)));
}

void databaseInsertRecord(ObjectHandle db, StringHandle table, ObjectHandle record) {
    sql::FrontEnd* fe = FrontEndOf(db);
    RecordState* r = RecordOf(record);
    if (!fe) return;
    if (!r) {
        fe->clearErrors();
        fe->setError(sql::kErrInvalid, "InsertRecord needs a record");
        return;
    }
    if (StateOf(db)->external && StateOf(db)->external->has(sql::Engine::kInsert)) {
        fe->clearErrors();
        std::vector<sql::ColumnValue> values;
        for (const sql::RecordEntry& e : r->entries.entries()) {
            if (e.refused) {
                fe->setError(sql::kErrInvalid, "The value of column " + e.column + " has no text form");
                return;
            }
            values.push_back({e.column, e.value, e.type, false});
        }
        if (!IsDatabaseOpen(db))
            fe->setError(sql::kErrNotOpen, "The database is not open");
        else
            StateOf(db)->external->insert(TextOf(table), values);
        return;
    }
    std::string text, error;
    if (!sql::insertStatement(TextOf(table), r->entries.entries(), text, error)) {
        fe->clearErrors();
        fe->setError(sql::kErrInvalid, error);
        return;
    }
    fe->execute(text);
}

ObjectHandle databaseTableSchema(ObjectHandle db) {
    sql::FrontEnd* fe = FrontEndOf(db);
    DatabaseState* s = StateOf(db);
    if (!fe) return nullptr;
    fe->clearErrors();
    if (!IsDatabaseOpen(db)) {
        fe->setError(sql::kErrNotOpen, "The database is not open");
        return nullptr;
    }
    std::vector<std::string> names;
    if (s->external && !s->external->tableNames(names)) {
        fe->setError(sql::kErrInvalid, "This database engine cannot list its tables");
        return nullptr;
    }
    if (!s->external) names = s->engine->database()->tableNames();
    std::vector<std::vector<Value>> rows;
    for (const std::string& name : names) rows.push_back({Value::text(name)});
    return NewCursorObject(db, std::make_unique<ListCursor>(std::vector<std::string>{"TableName"},
                                                            std::vector<ColType>{ColType::Char}, std::move(rows)));
}

ObjectHandle databaseFieldSchema(ObjectHandle db, StringHandle table) {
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
    if (s->external) {
        std::vector<sql::ColumnDef> columns;
        if (!s->external->describe(name, columns)) {
            fe->setError(sql::kErrUnresolved, "Invalid table " + name);
            return nullptr;
        }
        for (const sql::ColumnDef& c : columns)
            rows.push_back({Value::text(c.name), Value::integer(int32_t(c.type)), Value::boolean(c.primaryKey),
                            Value::boolean(c.notNull), Value::integer(int32_t(c.length))});
        return SchemaCursor(db, std::move(rows));
    }
    vx::db::TableInfo* t = name.find('$') == std::string::npos ? s->engine->database()->table(name) : nullptr;
    if (!t) {
        fe->setError(sql::kErrUnresolved, "Invalid table " + name);
        return nullptr;
    }
    for (size_t i = 0; i < t->columns.size(); ++i) {
        const vx::db::Column& c = t->columns[i];
        bool primary = std::find(t->key.begin(), t->key.end(), int(i)) != t->key.end();
        rows.push_back({Value::text(c.name), Value::integer(int32_t(c.type)), Value::boolean(primary),
                        Value::boolean(c.notNull), Value::integer(int32_t(c.length))});
    }
    return SchemaCursor(db, std::move(rows));
}

void databaseCommit(ObjectHandle db) {
    sql::FrontEnd* fe = FrontEndOf(db);
    if (fe) fe->execute("commit");
}

void databaseRollback(ObjectHandle db) {
    sql::FrontEnd* fe = FrontEndOf(db);
    if (fe) fe->execute("rollback");
}

StringHandle getDatabaseProperty(ObjectHandle db, StringHandle name) {
    DatabaseState* s = StateOf(db);
    if (!s) return nullptr;
    std::string n = TextOf(name);
    if (vx::db::namesEqual(n, "Path")) return Make(s->path);
    if (vx::db::namesEqual(n, "Engine")) return Make(s->external ? s->external->engineName() : "built-in");
    if (vx::db::namesEqual(n, "Open")) return Make(IsDatabaseOpen(db) ? "true" : "false");
    return nullptr;
}

void databaseClose(ObjectHandle db) {
    DatabaseState* s = StateOf(db);
    if (!s) return;
    s->frontEnd.clearErrors();
    if (s->engine) s->engine->close();
    if (s->external) s->external->disconnect();
}

void VEXADatabaseSetError(ObjectHandle db, int32_t code, const char* message) {
    DatabaseState* s = StateOf(db);
    if (s) s->frontEnd.setError(code, message ? message : "");
}

uint8_t cursorBOFGetter(ObjectHandle cursor, int32_t) {
    sql::RecordCursor* c = RecordCursorOf(cursor);
    return c && c->bof() ? 1 : 0;
}

uint8_t cursorEOFGetter(ObjectHandle cursor, int32_t) {
    sql::RecordCursor* c = RecordCursorOf(cursor);
    return !c || c->eof() ? 1 : 0;
}

int32_t cursorFieldCountGetter(ObjectHandle cursor, int32_t) {
    sql::RecordCursor* c = RecordCursorOf(cursor);
    return c ? c->fieldCount() : 0;
}

void cursorMoveNext(ObjectHandle cursor) {
    if (sql::RecordCursor* c = RecordCursorOf(cursor)) c->moveNext();
}
void CursorMovePrev(ObjectHandle cursor) {
    if (sql::RecordCursor* c = RecordCursorOf(cursor)) c->movePrevious();
}
void CursorMoveFirst(ObjectHandle cursor) {
    if (sql::RecordCursor* c = RecordCursorOf(cursor)) c->moveFirst();
}
void CursorMoveLast(ObjectHandle cursor) {
    if (sql::RecordCursor* c = RecordCursorOf(cursor)) c->moveLast();
}

ObjectHandle cursorGetFieldByIndex(ObjectHandle cursor, int32_t index) {
    sql::RecordCursor* c = RecordCursorOf(cursor);
    // IdxField counts from 1.
    if (!c || index < 1 || index > c->fieldCount()) return nullptr;
    ObjectHandle f = CreateInstance(DatabaseCursorFieldClass());
    auto* field = reinterpret_cast<DatabaseCursorFieldObject*>(f);
    field->cursor = RuntimeLockObject(cursor);
    field->index = index - 1;
    return f;
}

ObjectHandle cursorGetFieldByName(ObjectHandle cursor, StringHandle name) {
    sql::RecordCursor* c = RecordCursorOf(cursor);
    if (!c) return nullptr;
    int index = c->fieldIndex(TextOf(name));
    return index < 0 ? nullptr : cursorGetFieldByIndex(cursor, index + 1);
}

void cursorDeleteRecord(ObjectHandle cursor) {
    sql::RecordCursor* c = Begin(cursor);
    if (c && !c->deleteRecord()) CursorFailed(CursorOf(cursor), "The record can't be deleted");
}

void cursorEdit(ObjectHandle cursor) {
    sql::RecordCursor* c = Begin(cursor);
    if (c && !c->edit()) CursorFailed(CursorOf(cursor), "The record can't be edited");
}

void cursorUpdate(ObjectHandle cursor) {
    sql::RecordCursor* c = Begin(cursor);
    if (c && !c->update()) CursorFailed(CursorOf(cursor), "The record can't be updated");
}

void cursorClose(ObjectHandle cursor) {
    CursorState* s = CursorOf(cursor);
    if (s) s->cursor.reset();
}

StringHandle cursorFieldNameGetter(ObjectHandle field, int32_t) {
    FieldRef f = FieldOf(field);
    return f.cursor ? Make(f.cursor->fieldName(f.index)) : nullptr;
}

StringHandle cursorFieldStringGetter(ObjectHandle field, int32_t) {
    FieldRef f = FieldOf(field);
    return f.cursor ? Make(f.cursor->text(f.index)) : nullptr;
}

void cursorFieldStringSetter(ObjectHandle field, int32_t, StringHandle value) { SetFieldText(field, TextOf(value)); }

double cursorFieldDoubleGetter(ObjectHandle field, int32_t) {
    FieldRef f = FieldOf(field);
    if (!f.cursor) return 0;
    std::string t = f.cursor->text(f.index);
    return ValText(t.data(), int32_t(t.size()));
}

void cursorFieldDoubleSetter(ObjectHandle field, int32_t, double value) {
    FieldRef f = FieldOf(field);
    if (!std::isfinite(value)) {
        if (f.state) CursorFailed(f.state, "Not a finite number");
        return;
    }
    SetFieldText(field, DoubleText(value));
}

int32_t cursorFieldIntegerGetter(ObjectHandle field, int32_t) {
    FieldRef f = FieldOf(field);
    if (!f.cursor) return 0;
    Value v = f.cursor->value(f.index);
    if (v.type == ColType::Integer || v.type == ColType::Smallint || v.type == ColType::Boolean) return int32_t(v.i);
    std::string t = f.cursor->text(f.index);
    double d = ValText(t.data(), int32_t(t.size()));
    return d >= -2147483648.0 && d <= 2147483647.0 ? int32_t(d) : 0;
}

void cursorFieldIntegerSetter(ObjectHandle field, int32_t, int32_t value) {
    SetFieldText(field, std::to_string(value));
}

StringHandle cursorFieldNativeGetter(ObjectHandle field, int32_t) {
    FieldRef f = FieldOf(field);
    return f.cursor ? Make(NativeBytes(f.cursor->value(f.index))) : nullptr;
}

ObjectHandle cursorFieldDateGetter(ObjectHandle field, int32_t) {
    FieldRef f = FieldOf(field);
    if (!f.cursor) return nullptr;
    Value v = f.cursor->value(f.index);
    if (v.isNull()) return nullptr;
    return DateFromText(f.cursor->text(f.index));
}

void cursorFieldDateSetter(ObjectHandle field, int32_t, ObjectHandle date) {
    FieldRef f = FieldOf(field);
    if (!f.cursor || !date) return;
    std::string text;
    if (!DateText(date, text)) return;
    // A date column takes the date part; a time column the time of day.
    if (f.cursor->fieldType(f.index) == ColType::Time) text = text.substr(text.find(' ') + 1);
    SetFieldText(field, text);
}

ObjectHandle cursorFieldMacPictGetter(ObjectHandle field, int32_t) { return FieldPicture(field, PictureForm::Bitmap); }
void cursorFieldMacPictSetter(ObjectHandle field, int32_t, ObjectHandle picture) {
    SetFieldPicture(field, PictureForm::Bitmap, picture);
}
ObjectHandle cursorFieldJPEGGetter(ObjectHandle field, int32_t) { return FieldPicture(field, PictureForm::Jpeg); }
void cursorFieldJPEGSetter(ObjectHandle field, int32_t, ObjectHandle picture) {
    SetFieldPicture(field, PictureForm::Jpeg, picture);
}

StringHandle databaseCursorFieldGetString(ObjectHandle field) { return cursorFieldStringGetter(field, 0); }
void databaseCursorFieldSetString(ObjectHandle field, StringHandle value) { cursorFieldStringSetter(field, 0, value); }

StringHandle databaseRecordColumnGetter(ObjectHandle record, StringHandle name) {
    const sql::RecordEntry* e = Entry(record, name);
    return e ? Make(e->value) : nullptr;
}
void databaseRecordColumnSetter(ObjectHandle record, StringHandle name, StringHandle value) {
    SetEntry(record, name, TextOf(value), 5);
}

StringHandle databaseRecordBlobColumnGetter(ObjectHandle record, StringHandle name) {
    return databaseRecordColumnGetter(record, name);
}
void databaseRecordBlobColumnSetter(ObjectHandle record, StringHandle name, StringHandle value) {
    SetEntry(record, name, TextOf(value), 14);
}

uint8_t databaseRecordBooleanColumnGetter(ObjectHandle record, StringHandle name) {
    const sql::RecordEntry* e = Entry(record, name);
    return e && vx::db::namesEqual(e->value, "true") ? 1 : 0;
}
void databaseRecordBooleanColumnSetter(ObjectHandle record, StringHandle name, uint8_t value) {
    SetEntry(record, name, value ? "true" : "false", 12);
}

double databaseRecordDoubleColumnGetter(ObjectHandle record, StringHandle name) {
    const sql::RecordEntry* e = Entry(record, name);
    return e ? ValText(e->value.data(), int32_t(e->value.size())) : 0;
}
void databaseRecordDoubleColumnSetter(ObjectHandle record, StringHandle name, double value) {
    if (!std::isfinite(value)) {
        SetEntry(record, name, vx::db::shortestDouble(value), 7, true);
        return;
    }
    SetEntry(record, name, DoubleText(value), 7);
}

int32_t databaseRecordIntegerColumnGetter(ObjectHandle record, StringHandle name) {
    double d = databaseRecordDoubleColumnGetter(record, name);
    return d >= -2147483648.0 && d <= 2147483647.0 ? int32_t(d) : 0;
}
void databaseRecordIntegerColumnSetter(ObjectHandle record, StringHandle name, int32_t value) {
    SetEntry(record, name, std::to_string(value), 3);
}

ObjectHandle databaseRecordDateColumnGetter(ObjectHandle record, StringHandle name) {
    const sql::RecordEntry* e = Entry(record, name);
    return e ? DateFromText(e->value) : nullptr;
}
void databaseRecordDateColumnSetter(ObjectHandle record, StringHandle name, ObjectHandle date) {
    std::string text;
    if (date && DateText(date, text)) SetEntry(record, name, text, 8);
}

ObjectHandle databaseRecordMacPictColumnGetter(ObjectHandle record, StringHandle name) {
    return EntryPicture(record, name, PictureForm::Bitmap);
}
void databaseRecordMacPictColumnSetter(ObjectHandle record, StringHandle name, ObjectHandle picture) {
    SetEntryPicture(record, name, PictureForm::Bitmap, picture);
}
ObjectHandle databaseRecordJPEGColumnGetter(ObjectHandle record, StringHandle name) {
    return EntryPicture(record, name, PictureForm::Jpeg);
}
void databaseRecordJPEGColumnSetter(ObjectHandle record, StringHandle name, ObjectHandle picture) {
    SetEntryPicture(record, name, PictureForm::Jpeg, picture);
}

int32_t databaseRecordFieldCountGetter(ObjectHandle record, int32_t) {
    RecordState* r = RecordOf(record);
    return r ? int32_t(r->entries.entries().size()) : 0;
}

}  // extern "C"
