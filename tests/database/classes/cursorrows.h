// Every row of a DatabaseCursor from its position on as "a|b;" text
// (fields by StringValue, nil fields empty), releasing the cursor; "nil"
// for no cursor.
#pragma once
#include <string>

#include "runtime/database/classes/databaseclasses.h"
#include "tests/support/stringhandles.h"

inline std::string CursorRows(ObjectHandle cursor) {
    if (!cursor) return "nil";
    std::string out;
    for (; !cursorEOFGetter(cursor, 0); cursorMoveNext(cursor)) {
        for (int i = 1; i <= cursorFieldCountGetter(cursor, 0); ++i) {
            ObjectHandle f = cursorGetFieldByIndex(cursor, i);
            out += (i > 1 ? "|" : "") + Take(cursorFieldStringGetter(f, 0));
            RuntimeUnlockObject(f);
        }
        out += ";";
    }
    RuntimeUnlockObject(cursor);
    return out;
}
