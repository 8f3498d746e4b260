// What the four database classes share inside this room: the state
// behind each object, the front end of a database (reopened from its path
// when it was closed), cursor objects and their failures, and the texts of
// dates and doubles as columns take them.
#pragma once
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/database/classes/databaseclasses.h"
#include "runtime/database/sql/frontend.h"
#include "runtime/database/sql/recordsql.h"

namespace vx {
namespace db {

struct DatabaseState {
    // The file a database of this runtime's format is opened from again
    // after Close; empty for an engine handed over from outside.
    std::string path;
    std::unique_ptr<sql::Engine> engine;
    // Engines closed before a reopen: cursors made on them stay valid.
    std::vector<std::unique_ptr<sql::Engine>> closed;
    sql::FrontEnd frontEnd;
};

struct CursorState {
    ObjectHandle database = nullptr;  // locked
    sql::Engine* engine = nullptr;    // the engine the cursor reads
    std::unique_ptr<sql::RecordCursor> cursor;
};

struct RecordState {
    sql::RecordEntries entries;
};

inline DatabaseState* StateOf(ObjectHandle o) { return o ? reinterpret_cast<DatabaseObject*>(o)->state : nullptr; }
inline CursorState* CursorOf(ObjectHandle o) { return o ? reinterpret_cast<DatabaseCursorObject*>(o)->state : nullptr; }
inline RecordState* RecordOf(ObjectHandle o) { return o ? reinterpret_cast<DatabaseRecordObject*>(o)->state : nullptr; }

StringHandle Make(const std::string& s);
std::string TextOf(StringHandle s);
bool NamesEqual(const std::string& a, const std::string& b);

// The file layer databases open their files through.
Vfs* FileLayer();
// The front end of a database. A database that is not open (a resource
// not used yet, or one closed) is opened again from its path; when that
// fails, statements report that the database is not open.
sql::FrontEnd* FrontEndOf(ObjectHandle db);

ObjectHandle NewCursorObject(ObjectHandle db, std::unique_ptr<sql::RecordCursor> cursor);
sql::RecordCursor* RecordCursorOf(ObjectHandle cursor);
// A cursor operation: clears the database's errors first, as statements do.
sql::RecordCursor* Begin(ObjectHandle cursor);
// A failed cursor operation: its engine's error goes to the database's
// front end, which the error properties read (the database may have been
// closed and opened again since the cursor was made).
void CursorFailed(CursorState* s, const char* what);

// Runs an entry's work: running out of memory there (in the SQL layer or
// here) becomes the database's error 2012, as in a statement, so no C++
// exception leaves the entry; the entry then answers zero.
void OutOfMemory(ObjectHandle database) noexcept;
template <typename F>
auto Guarded(ObjectHandle database, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    OutOfMemory(database);
    return decltype(f())();
}
// The database a cursor reads (null for none).
inline ObjectHandle DatabaseOfCursor(ObjectHandle cursor) {
    CursorState* s = CursorOf(cursor);
    return s ? s->database : nullptr;
}

// Date <-> text: year-month-day when the year is below 0 or above 10, then
// always " hour:minute:second".
bool DateText(ObjectHandle date, std::string& out);
ObjectHandle DateFromText(const std::string& text);
// The text DoubleColumn stores: Str's text when it reads back as the same
// double, else the shortest text that does.
std::string DoubleText(double x);

// Each class's definition (DefineDatabaseClasses runs them in order).
ClassObject* DefineDatabaseClass();
ClassObject* DefineDatabaseCursorClass();
ClassObject* DefineDatabaseCursorFieldClass();
ClassObject* DefineDatabaseRecordClass();

}  // namespace db
}  // namespace vx
