// The session's store, soup, entry and query methods, and NewtonDILCursor,
// which walks the entries a query selected. Every call follows the session
// error rule; a cursor belongs to the connection it was made on and, once
// that is gone, answers nil and sends nothing.
#include <windows.h>

#include "plugins/newtonlink/win32/newtonlink.h"

namespace newtonlink {

namespace {

// Reaches the cursor data stored in a NewtonDILCursor instance.
CursorData* Cursor(ObjectHandle o) { return DataOf<CursorData>(o, g_cursorClass); }

// A missing argument: -50 reported, nothing sent to the device.
bool Missing(ObjectHandle self) {
    // Sets -50, reports it, and answers true so callers can use the comma form "return
    // Missing(self), value".
    SessionData* s = Session(self);
    s->error = kErrArgument;
    Report(s, true);
    return true;
}

// A call that answers one object: wrapped on success, else nil. The
// session stays alive while its handler runs.
template <typename Call>
ObjectHandle Fetch(ObjectHandle self, Call call) {
    SessionData* s = Session(self);
    Lock(self);
    // Starting at FD_NIL means a failed call leaves nothing to wrap.
    FD_Handle h = FD_NIL;
    ObjectHandle result = Check(s, call(s->pd, &h)) ? Wrap(h, self, nullptr) : nullptr;
    Unlock(self);
    return result;
}
template <typename Call>
uint8_t Succeeds(ObjectHandle self, Call call) {
    // The session stays locked while Check may run its handler; answers 1 only when Check accepts
    // the result.
    Lock(self);
    const bool ok = Check(Session(self), call(Session(self)->pd));
    Unlock(self);
    return ok ? 1 : 0;
}
// A call on the handle of one object argument, which must be there.
uint8_t WithObject(ObjectHandle self, ObjectHandle arg, DIL_Error (*call)(PD_Handle, FD_Handle)) {
    // A null argument is reported as -50 before anything is sent; the handle is taken before the
    // session is locked.
    if (!arg) return Missing(self), 0;
    const FD_Handle h = HandleOf(arg);
    return Succeeds(self, [&](PD_Handle pd) { return call(pd, h); });
}

ObjectHandle GetStores(ObjectHandle self) { return Fetch(self, dil::PD_GetAllStores); }
ObjectHandle GetSoups(ObjectHandle self) { return Fetch(self, dil::PD_GetAllSoups); }
ObjectHandle GetSoupIndexes(ObjectHandle self) { return Fetch(self, dil::PD_GetSoupIndexes); }
ObjectHandle GetEntryIDs(ObjectHandle self) { return Fetch(self, dil::PD_GetEntryIDs); }
ObjectHandle GetSoupInfo(ObjectHandle self) { return Fetch(self, dil::PD_GetSoupInfo); }
ObjectHandle GetDefaultStore(ObjectHandle self) { return Fetch(self, dil::PD_GetDefaultStore); }
ObjectHandle GetEntry(ObjectHandle self, int32_t id) {
    // PD_GetEntry takes the output handle before the id, unlike the other fetches.
    return Fetch(self, [&](PD_Handle pd, FD_Handle* h) { return dil::PD_GetEntry(pd, h, id); });
}

uint8_t SetCurrentStore2(ObjectHandle self, ObjectHandle store, int32_t storeInfo) {
    if (!store) return Missing(self), 0;
    const FD_Handle h = HandleOf(store);
    return Succeeds(self, [&](PD_Handle pd) { return dil::PD_SetCurrentStore(pd, h, storeInfo); });
}
// The one-argument form sends 0 as storeInfo.
uint8_t SetCurrentStore1(ObjectHandle self, ObjectHandle store) { return SetCurrentStore2(self, store, 0); }
uint8_t SetCurrentSoup(ObjectHandle self, ObjectHandle name) { return WithObject(self, name, dil::PD_SetCurrentSoup); }
uint8_t ChangeEntry(ObjectHandle self, ObjectHandle item) { return WithObject(self, item, dil::PD_ChangeEntry); }
uint8_t DeleteEntry(ObjectHandle self, ObjectHandle item) { return WithObject(self, item, dil::PD_DeleteEntry); }
uint8_t DeleteEntryID(ObjectHandle self, ObjectHandle id) { return WithObject(self, id, dil::PD_DeleteEntryID); }
uint8_t DeleteEntryIDList(ObjectHandle self, ObjectHandle ids) {
    return WithObject(self, ids, dil::PD_DeleteEntryIDList);
}
uint8_t DeleteEntryList(ObjectHandle self, ObjectHandle items) {
    return WithObject(self, items, dil::PD_DeleteEntryList);
}
uint8_t SetSoupInfo(ObjectHandle self, ObjectHandle info) { return WithObject(self, info, dil::PD_SetSoupInfo); }
uint8_t DeleteSoup(ObjectHandle self) { return Succeeds(self, dil::PD_DeleteSoup); }
uint8_t EmptySoup(ObjectHandle self) { return Succeeds(self, dil::PD_EmptySoup); }

// The id reaches the caller's variable only through the protocol call.
uint8_t AddEntry(ObjectHandle self, ObjectHandle item, int32_t* id) {
    // Both the item and the ByRef id must be present; a null id pointer is reported like a missing
    // item.
    if (!item || !id) return Missing(self), 0;
    const FD_Handle h = HandleOf(item);
    return Succeeds(self, [&](PD_Handle pd) { return dil::PD_AddEntry(pd, h, id); });
}
uint8_t CreateSoup(ObjectHandle self, ObjectHandle name, ObjectHandle indexes) {
    if (!name || !indexes) return Missing(self), 0;
    const FD_Handle n = HandleOf(name), i = HandleOf(indexes);
    return Succeeds(self, [&](PD_Handle pd) { return dil::PD_CreateSoup(pd, n, i); });
}

// On success, the new cursor keeps three things: the device cursor, the protocol handle it was
// made on, and a reference to this session. Live later compares that handle with the session's
// current one.
ObjectHandle QuerySoup(ObjectHandle self, ObjectHandle soupName, ObjectHandle spec) {
    if (!soupName || !spec) return Missing(self), nullptr;
    SessionData* s = Session(self);
    Lock(self);
    PD_Cursor c = 0;
    ObjectHandle cursor = nullptr;
    if (Check(s, dil::PD_Query(s->pd, &c, HandleOf(soupName), HandleOf(spec)))) {
        cursor = NewInstance("NewtonDILCursor");
        if (cursor) {
            CursorData* d = Cursor(cursor);
            d->cursor = c;
            d->pd = s->pd;
            Replace(&d->session, self);
        } else {
            // With no instance to hold it, the device cursor is disposed at once; nil is answered
            // either way.
            Check(s, dil::PD_DisposeCursor(c), false);
        }
    }
    Unlock(self);
    return cursor;
}

// ---- the cursor ----

// The cursor's session while the connection it was made on lasts; else the
// device-side cursor is gone with it and the handle is forgotten.
SessionData* Live(CursorData* d) {
    // The device cursor belongs to the protocol session it was made on. If the session has since
    // disconnected (pd 0) or reconnected (a new pd), the handles differ. The cursor is then zeroed
    // for good, and every later call answers nil and sends nothing.
    if (!d->session) return nullptr;
    SessionData* s = Session(d->session);
    if (d->cursor && s->pd != d->pd) d->cursor = 0;
    return d->cursor ? s : nullptr;
}

void Close(ObjectHandle self) {
    CursorData* d = Cursor(self);
    // The device cursor is disposed only while it is live. It is zeroed before disposal, so a
    // handler that re-enters finds it gone.
    if (SessionData* s = Live(d)) {
        const PD_Cursor c = d->cursor;
        d->cursor = 0;
        ObjectHandle session = Lock(d->session);
        Check(s, dil::PD_DisposeCursor(c), false);
        Unlock(session);
    }
    d->cursor = 0;
    // Releases the session reference. A second Close, as when Destruct follows the Close method,
    // finds no session and prints the debug line.
    if (d->session) {
        ObjectHandle s = d->session;
        d->session = nullptr;
        Unlock(s);
    } else {
        OutputDebugStringA("OOPS - no session in cursor!\n");
    }
}

// Default data: no session, no cursor, no protocol handle.
void Construct(void* instance) {
    CursorData* d = Cursor(static_cast<ObjectHandle>(instance));
    *d = CursorData();
}
void Destruct(void* instance) { Close(static_cast<ObjectHandle>(instance)); }

// Answers 0 both for a dead cursor and on failure; only a live cursor's failure reaches the
// session's Error.
int32_t EntryCount(ObjectHandle self) {
    CursorData* d = Cursor(self);
    SessionData* s = Live(d);
    if (!s) return 0;
    ObjectHandle session = Lock(d->session);
    int32_t n = 0;
    const bool ok = Check(s, dil::PD_CountEntries(d->cursor, &n));
    Unlock(session);
    return ok ? n : 0;
}

// A move: the entry there, wrapped for the cursor's session, or nil.
template <typename Call>
ObjectHandle Moved(ObjectHandle self, Call call) {
    CursorData* d = Cursor(self);
    SessionData* s = Live(d);
    if (!s) return nullptr;
    ObjectHandle session = Lock(d->session);
    // The session and the cursor are both held, so neither can go away while the move or its
    // handler runs.
    Lock(self);   // a handler may close or drop the cursor
    FD_Handle e = FD_NIL;
    // The entry is wrapped for the cursor's session, not for the cursor.
    ObjectHandle entry = Check(s, call(d->cursor, &e)) ? Wrap(e, session, nullptr) : nullptr;
    Unlock(self);
    Unlock(session);
    return entry;
}
ObjectHandle GotoKey(ObjectHandle self, ObjectHandle key) {
    // A missing key is reported on the session only while the cursor is live; a dead cursor
    // answers nil without a report.
    if (!key) {
        CursorData* d = Cursor(self);
        if (SessionData* s = Live(d)) {
            s->error = kErrArgument;
            Report(s, true);
        }
        return nullptr;
    }
    const FD_Handle k = HandleOf(key);
    return Moved(self, [&](PD_Cursor c, FD_Handle* e) { return dil::PD_GotoKey(c, e, k); });
}
ObjectHandle Move(ObjectHandle self, int32_t offset) {
    // The offset goes to PD_Move as it is, with no check on its sign or size.
    return Moved(self, [&](PD_Cursor c, FD_Handle* e) { return dil::PD_Move(c, e, offset); });
}
ObjectHandle CurrentEntry(ObjectHandle self) { return Moved(self, dil::PD_Entry); }
ObjectHandle NextEntry(ObjectHandle self) { return Moved(self, dil::PD_Next); }
ObjectHandle PrevEntry(ObjectHandle self) { return Moved(self, dil::PD_Prev); }
ObjectHandle Reset(ObjectHandle self) { return Moved(self, dil::PD_Reset); }
ObjectHandle ResetToEnd(ObjectHandle self) { return Moved(self, dil::PD_ResetToEnd); }

// Close comes first, and Destruct uses the same routine.
PluginMethodRecord g_cursorMethods[] = {
    {(void*)Close, nullptr, "Close()"},
    {(void*)EntryCount, nullptr, "EntryCount() as Integer"},
    {(void*)GotoKey, nullptr, "GotoKey(key as NewtonDILObject) as NewtonDILObject"},
    {(void*)Move, nullptr, "Move(offset as Integer) as NewtonDILObject"},
    {(void*)CurrentEntry, nullptr, "CurrentEntry() as NewtonDILObject"},
    {(void*)NextEntry, nullptr, "NextEntry() as NewtonDILObject"},
    {(void*)PrevEntry, nullptr, "PrevEntry() as NewtonDILObject"},
    {(void*)Reset, nullptr, "Reset() as NewtonDILObject"},
    {(void*)ResetToEnd, nullptr, "ResetToEnd() as NewtonDILObject"},
};

}  // namespace

// Copied into the session's table right after the connection methods, so this order is the order
// the session shows.
PluginMethodRecord g_storeMethods[] = {
    {(void*)GetStores, nullptr, "GetStores() as NewtonDILObject"},
    {(void*)GetSoups, nullptr, "GetSoups() as NewtonDILObject"},
    {(void*)GetSoupIndexes, nullptr, "GetSoupIndexes() as NewtonDILObject"},
    {(void*)SetCurrentStore1, nullptr, "SetCurrentStore(store as NewtonDILObject) as Boolean"},
    {(void*)SetCurrentStore2, nullptr, "SetCurrentStore(store as NewtonDILObject, storeInfo as Integer) as Boolean"},
    {(void*)SetCurrentSoup, nullptr, "SetCurrentSoup(soupName as NewtonDILObject) as Boolean"},
    {(void*)GetEntryIDs, nullptr, "GetEntryIDs() as NewtonDILObject"},
    {(void*)GetEntry, nullptr, "GetEntry(id as Integer) as NewtonDILObject"},
    {(void*)QuerySoup, nullptr,
     "QuerySoup(soupName as NewtonDILObject, querySpec as NewtonDILObject) as NewtonDILCursor"},
    {(void*)AddEntry, nullptr, "AddEntry(item as NewtonDILObject, ByRef id as Integer) as Boolean"},
    {(void*)ChangeEntry, nullptr, "ChangeEntry(item as NewtonDILObject) as Boolean"},
    {(void*)DeleteEntry, nullptr, "DeleteEntry(item as NewtonDILObject) as Boolean"},
    {(void*)DeleteEntryID, nullptr, "DeleteEntryID(id as NewtonDILObject) as Boolean"},
    {(void*)DeleteEntryIDList, nullptr, "DeleteEntryIDList(idList as NewtonDILObject) as Boolean"},
    {(void*)DeleteEntryList, nullptr, "DeleteEntryList(itemList as NewtonDILObject) as Boolean"},
    {(void*)GetSoupInfo, nullptr, "GetSoupInfo() as NewtonDILObject"},
    {(void*)SetSoupInfo, nullptr, "SetSoupInfo(info as NewtonDILObject) as Boolean"},
    {(void*)CreateSoup, nullptr, "CreateSoup(name as NewtonDILObject, index as NewtonDILObject) as Boolean"},
    {(void*)DeleteSoup, nullptr, "DeleteSoup() as Boolean"},
    {(void*)EmptySoup, nullptr, "EmptySoup() as Boolean"},
    {(void*)GetDefaultStore, nullptr, "GetDefaultStore() as NewtonDILObject"},
};
// Computed from the array, so adding or removing a record keeps the count that
// FinishSessionMethods copies correct.
extern const int32_t kStoreMethodCount = sizeof g_storeMethods / sizeof g_storeMethods[0];

// A cursor has no properties; its method count is taken from the array's length.
PluginClassDefinition g_cursorClass = {5, "NewtonDILCursor", nullptr, sizeof(CursorData), 0, Construct, Destruct,
                                       nullptr, 0, g_cursorMethods,
                                       int32_t(sizeof g_cursorMethods / sizeof g_cursorMethods[0]), nullptr, 0,
                                       nullptr, 0, nullptr, {0, 0}};

}  // namespace newtonlink
