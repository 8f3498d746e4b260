/*
 * Holds what the database classes share: the file layer, reopening a closed or deferred database
 * from its path, cursor objects that lock their database and remember the engine they read, and
 * the conversion of dates and doubles to the texts columns store. Cursor failures and memory
 * failures are written as a code and message into the database's front end.
 */
#include "runtime/database/classes/classstate.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/core/text/stringnumber.h"
#include "runtime/database/sql/fileengine.h"
#include "runtime/database/sql/valuetext.h"
#include "runtime/services/date.h"
#include "runtime/services/datecalc.h"

namespace vx {
namespace db {
namespace {

// Set through SetDatabaseFileLayer and not owned; while it is null no file is opened or reopened.
Vfs* g_vfs = nullptr;

}  // namespace

Vfs* FileLayer() { return g_vfs; }

StringHandle Make(const std::string& s) { return NewString(s.data(), int32_t(s.size())); }
std::string TextOf(StringHandle s) { return StringToText(s); }
bool NamesEqual(const std::string& a, const std::string& b) {
    return FoldEqual(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
}

sql::FrontEnd* FrontEndOf(ObjectHandle db) {
    DatabaseState* s = StateOf(db);
    if (!s) return nullptr;
    // Reopens only when there is no open engine, a file layer is set and a path was saved. Engines
    // handed over from outside have no path. The file is opened without creating it, so when it is
    // missing the old engine stays.
    if ((!s->engine || !s->engine->isOpen()) && g_vfs && !s->path.empty()) {
        std::unique_ptr<sql::Engine> file = sql::OpenFileEngine(*g_vfs, s->path, false);
        if (file) {
            // The old engine moves to closed instead of being destroyed, because cursors made on
            // it hold a raw pointer to it in CursorState::engine.
            if (s->engine) s->closed.push_back(std::move(s->engine));
            s->engine = std::move(file);
            s->frontEnd.setEngine(s->engine.get());
        }
    }
    return &s->frontEnd;
}

ObjectHandle NewCursorObject(ObjectHandle db, std::unique_ptr<sql::RecordCursor> cursor) {
    // A null cursor from a failed select or listing gives nil without creating an object, and the
    // front end's error stays as it is.
    if (!cursor) return nullptr;
    ObjectHandle o = CreateInstance(DatabaseCursorClass());
    CursorState* s = CursorOf(o);
    // The cursor holds its own reference to the database, which keeps the database state and its
    // closed engines alive while the cursor holds that reference.
    s->database = db ? RuntimeLockObject(db) : nullptr;
    s->engine = StateOf(db) ? StateOf(db)->engine.get() : nullptr;
    s->cursor = std::move(cursor);
    return o;
}

void CursorFailed(CursorState* s, const char* what) {
    DatabaseState* d = StateOf(s->database);
    if (!d) return;
    // The engine's own code is used when it has one; only a zero code falls back to kErrInvalid
    // with the caller's text.
    if (s->engine && s->engine->errorCode() != 0)
        d->frontEnd.setError(s->engine->errorCode(), s->engine->errorMessage());
    else
        d->frontEnd.setError(sql::kErrInvalid, what);
}

void OutOfMemory(ObjectHandle database) noexcept {
    DatabaseState* d = StateOf(database);
    if (!d) return;
    try {
        d->frontEnd.setError(sql::kErrNoMemory, "Out of memory running the statement");
    } catch (...) {
        // Too little memory even for the message: the code alone tells.
    }
}

sql::RecordCursor* RecordCursorOf(ObjectHandle cursor) {
    CursorState* s = CursorOf(cursor);
    return s ? s->cursor.get() : nullptr;
}

// A cursor operation: clears the database's errors first, as statements do.
sql::RecordCursor* Begin(ObjectHandle cursor) {
    CursorState* s = CursorOf(cursor);
    if (!s || !s->cursor) return nullptr;
    // Both levels are cleared, so a CursorFailed after this operation reports only this
    // operation's error.
    if (DatabaseState* d = StateOf(s->database)) d->frontEnd.clearErrors();
    if (s->engine) s->engine->clearError();
    return s->cursor.get();
}

bool DateText(ObjectHandle date, std::string& out) {
    int64_t moment;
    date::CalendarFields f;
    // Gives false for a nil date, a date without a moment, or a moment the calendar cannot
    // convert.
    if (!date || !DateMoment(date, &moment) || !date::CalendarFromTicks(moment, &f)) return false;
    char buf[64];
    out.clear();
    int year = f.year;
    if (year < 0 || year > 10) {
        std::snprintf(buf, sizeof buf, "%d-%d-%d", year, f.month, f.day);
        out = buf;
    }
    // The fields are not padded, so 9:05:03 comes out as " 9:5:3", with the leading space even
    // when no date part was written.
    std::snprintf(buf, sizeof buf, " %d:%d:%d", f.hour, f.minute, f.second);
    out += buf;
    return true;
}

ObjectHandle DateFromText(const std::string& text) {
    Value d, t;
    if (!parseValue(ColType::Date, text, d).ok()) return nullptr;
    date::CalendarFields f = {};
    f.year = uint16_t(d.dateYear());
    f.month = uint16_t(d.dateMonth());
    f.day = uint16_t(d.dateDay());
    if (d.dateYear() < date::kFirstYear || d.dateYear() > date::kLastYear) return nullptr;
    // The time is parsed only when the text has a colon; otherwise the zeroed fields leave the
    // moment at midnight of that day.
    if (text.find(':') != std::string::npos && parseValue(ColType::Time, text, t).ok()) {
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
    // The Str text is kept only when strtod consumes all of it and returns exactly x.
    if (end == str.c_str() + str.size() && back == x && !str.empty()) return str;
    return shortestDouble(x);
}

}  // namespace db

void SetDatabaseFileLayer(db::Vfs* vfs) { db::g_vfs = vfs; }

}  // namespace vx
