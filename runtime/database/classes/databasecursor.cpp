// The DatabaseCursor class: the rows of a SELECT or of a schema listing,
// its moves, and editing, updating and deleting its current row.
#include "runtime/database/classes/classstate.h"

#include "runtime/core/objects/classkit.h"

namespace vx {
namespace db {
namespace {

// Every cursor object starts with a fresh CursorState; DestroyCursor is what frees it, so the
// state pointer stays valid for the object's whole life.
void ConstructCursor(ObjectHandle o, ClassObject*) {
    reinterpret_cast<DatabaseCursorObject*>(o)->state = new CursorState;
}
// Resets the record cursor while the database is still locked, then releases the database lock
// held in the state, then frees the state. A null state (already destroyed) skips both releases,
// and delete on null does nothing.
void DestroyCursor(ObjectHandle o, ClassObject*) {
    CursorState* s = CursorOf(o);
    if (s) {
        s->cursor.reset();
        if (s->database) RuntimeUnlockObject(s->database);
    }
    delete s;
    // Clearing the pointer makes any later accessor see no state instead of freed memory.
    reinterpret_cast<DatabaseCursorObject*>(o)->state = nullptr;
}

}  // namespace

// Binds three read-only properties and ten methods to the extern "C" functions below. The script
// names are not always the function names: MovePrevious maps to CursorMovePrev.
ClassObject* DefineDatabaseCursorClass() {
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
    return ClassKit("DatabaseCursor")
        .InstanceSize(sizeof(DatabaseCursorObject))
        .Constructor(ConstructCursor)
        .Destructor(DestroyCursor)
        .Properties(properties)
        .Methods(methods)
        .Define();
}

}  // namespace db

// Takes ownership of the record cursor and hands it, with the database, to NewCursorObject.
ObjectHandle NewDatabaseCursor(ObjectHandle database, std::unique_ptr<db::sql::RecordCursor> cursor) {
    return db::NewCursorObject(database, std::move(cursor));
}

}  // namespace vx

using namespace vx;
using namespace vx::db;

extern "C" {

// Each accessor runs inside Guarded with the cursor's database. A closed cursor, whose record
// cursor is null, reads as not BOF.
uint8_t cursorBOFGetter(ObjectHandle cursor, int32_t) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> uint8_t {
        sql::RecordCursor* c = RecordCursorOf(cursor);
        return c && c->bof() ? 1 : 0;
    });
}

// A closed cursor reads as EOF, so a loop that runs until EOF stops after Close.
uint8_t cursorEOFGetter(ObjectHandle cursor, int32_t) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> uint8_t {
        sql::RecordCursor* c = RecordCursorOf(cursor);
        return !c || c->eof() ? 1 : 0;
    });
}

// A closed cursor reports 0 fields.
int32_t cursorFieldCountGetter(ObjectHandle cursor, int32_t) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> int32_t {
        sql::RecordCursor* c = RecordCursorOf(cursor);
        return c ? c->fieldCount() : 0;
    });
}

// Moves on a closed cursor do nothing and report no error.
void cursorMoveNext(ObjectHandle cursor) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> void {
        if (sql::RecordCursor* c = RecordCursorOf(cursor)) c->moveNext();
    });
}
void CursorMovePrev(ObjectHandle cursor) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> void {
        if (sql::RecordCursor* c = RecordCursorOf(cursor)) c->movePrevious();
    });
}
void CursorMoveFirst(ObjectHandle cursor) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> void {
        if (sql::RecordCursor* c = RecordCursorOf(cursor)) c->moveFirst();
    });
}
void CursorMoveLast(ObjectHandle cursor) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> void {
        if (sql::RecordCursor* c = RecordCursorOf(cursor)) c->moveLast();
    });
}

// The script index counts from 1 and is stored 0-based, so IdxField(1) keeps index 0. Index 0, or
// one past FieldCount, gives nil. The new field locks this cursor object, which keeps its state
// alive until DestroyField unlocks it, even after the script drops the cursor.
ObjectHandle cursorGetFieldByIndex(ObjectHandle cursor, int32_t index) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> ObjectHandle {
        sql::RecordCursor* c = RecordCursorOf(cursor);
        // IdxField counts from 1.
        if (!c || index < 1 || index > c->fieldCount()) return nullptr;
        ObjectHandle f = CreateInstance(DatabaseCursorFieldClass());
        auto* field = reinterpret_cast<DatabaseCursorFieldObject*>(f);
        field->cursor = RuntimeLockObject(cursor);
        field->index = index - 1;
        return f;
    });
}

// fieldIndex returns a 0-based position or a negative number when the name is unknown. A hit at 0
// becomes IdxField(1), which stores 0 again; the nested call runs its own Guarded.
ObjectHandle cursorGetFieldByName(ObjectHandle cursor, StringHandle name) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> ObjectHandle {
        sql::RecordCursor* c = RecordCursorOf(cursor);
        if (!c) return nullptr;
        int index = c->fieldIndex(TextOf(name));
        return index < 0 ? nullptr : cursorGetFieldByIndex(cursor, index + 1);
    });
}

// Only a record cursor from Begin whose operation fails reports an error through CursorFailed;
// when Begin yields null, nothing happens here.
void cursorDeleteRecord(ObjectHandle cursor) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> void {
        sql::RecordCursor* c = Begin(cursor);
        if (c && !c->deleteRecord()) CursorFailed(CursorOf(cursor), "The record can't be deleted");
    });
}

// Same pattern as DeleteRecord, for putting the current row into edit.
void cursorEdit(ObjectHandle cursor) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> void {
        sql::RecordCursor* c = Begin(cursor);
        if (c && !c->edit()) CursorFailed(CursorOf(cursor), "The record can't be edited");
    });
}

// Same pattern, for writing the edited row back.
void cursorUpdate(ObjectHandle cursor) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> void {
        sql::RecordCursor* c = Begin(cursor);
        if (c && !c->update()) CursorFailed(CursorOf(cursor), "The record can't be updated");
    });
}

// Close drops only the record cursor; the state and its database lock stay until DestroyCursor.
// Later calls then see a closed cursor: EOF true, no fields, moves ignored.
void cursorClose(ObjectHandle cursor) {
    return Guarded(DatabaseOfCursor(cursor), [&]() -> void {
        CursorState* s = CursorOf(cursor);
        if (s) s->cursor.reset();
    });
}

}  // extern "C"
