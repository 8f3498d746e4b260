// The PD_ routines: each request goes out through the session's write
// routine (then a flush) and its reply comes back through the read routine.
// The routines belong to the caller and may call back into this library: a
// session disposed from inside one of its own routines is freed when its
// call returns, and a routine that calls its own session again is refused.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "plugins/newtonlink/dil2/frames/fdstate.h"
#include "plugins/newtonlink/dil2/protocol/wire.h"

using namespace dil2;

namespace {

// Per-session state. It holds the caller's three routines and context, and the last nonzero code
// the device answered. It holds the info record that PD_GetNewtonInfo hands out, which stays
// readable while the session lives. It also holds the count of calls running on it, and the flag a
// dispose or shutdown sets during a call so that the call's end does the freeing.
struct Session {
    PD_ReadProc read;
    PD_AvailProc avail;
    PD_WriteProc write;
    void* context;
    int32_t newtonError = 0;
    int32_t info[wire::kInfoFields] = {};
    int busy = 0;
    bool disposeAsked = false;
    bool hungUp = false;
};

// The slot owns its session. Its generation starts at 1 and changes on each free, so a handle made
// before the free no longer matches the slot.
struct Slot {
    std::unique_ptr<Session> session;
    uint16_t generation = 1;
};

// Checked by Call, FindCursor and PD_CreateSession. Cleared by PD_Shutdown, which also frees every
// session and cursor.
bool g_started = false;
std::vector<Slot> g_sessions;
// The device's code when it refused the last session being created: such a
// session has no handle, so PD_GetNewtonError(0) answers it.
int32_t g_refusedCode = 0;

// Handles: slot index + 1 in the low 16 bits, the slot's generation above.
PD_Handle HandleOf(size_t index) { return PD_Handle(g_sessions[index].generation) << 16 | PD_Handle(index + 1); }

// Decodes a handle: the low 16 bits are index + 1 and the bits above are the generation. For
// example, 0x00030002 means slot 1 with generation 3. It gives null for handle 0, an empty slot, a
// stale generation, or a session already asked to be disposed, so a session waiting to be freed is
// invisible to every new call.
Session* Find(PD_Handle h, size_t* index = nullptr) {
    // Computed before the zero check below, which catches the wrapped value that a low half of 0
    // gives.
    const size_t i = (h & 0xFFFF) - 1;
    if (h == 0 || (h & 0xFFFF) == 0 || i >= g_sessions.size()) return nullptr;
    Slot& s = g_sessions[i];
    if (!s.session || s.generation != (h >> 16) || s.session->disposeAsked) return nullptr;
    if (index) *index = i;
    return s.session.get();
}

// Deletes the session and moves the generation on. On wrap it goes from 65535 through 0 to 1, so a
// slot's generation is never 0.
void Free(size_t index) {
    g_sessions[index].session.reset();
    ++g_sessions[index].generation;
    if (g_sessions[index].generation == 0) g_sessions[index].generation = 1;
}

// Marks a session busy for one call; frees it at the end if it was disposed meanwhile.
class Call {
public:
    // The checks run in this order: not started, then unknown handle, then a session already
    // inside a call. A routine that calls back into its own session is therefore refused with
    // PD_ERR_IN_CALL. Only the last case counts the call, and only then is session_ kept, so the
    // destructor undoes exactly what was done.
    Call(PD_Handle h) : session_(Find(h, &index_)) {
        if (!g_started) {
            error_ = PD_ERR_NOT_STARTED;
            session_ = nullptr;
        } else if (!session_) {
            error_ = PD_ERR_BAD_SESSION;
        } else if (session_->busy) {
            error_ = PD_ERR_IN_CALL;
            session_ = nullptr;
        } else {
            ++session_->busy;
        }
    }
    // When a dispose came in during the call, Free deletes the Session here. Nothing may use the
    // pointer from session() once the Call is gone.
    ~Call() {
        if (!session_) return;
        --session_->busy;
        if (session_->disposeAsked) Free(index_);
    }
    Session* session() const { return session_; }
    DIL_Error error() const { return error_; }

    // Sends one request and reads its reply's payload (the reply's code
    // taken off). A device error answers DIL_DEVICE_ERROR and keeps the
    // device's code for PD_GetNewtonError.
    DIL_Error Exchange(const char* command, const wire::PayloadWriter& request, std::vector<uint8_t>* reply) {
        Session* s = session_;
        // Builds the whole message (header, payload and padding) and sends it in one write.
        const std::vector<uint8_t> m = request.Message(command);
        DIL_Error e = s->write(m.data(), int32_t(m.size()), s->context);
        // A write with null and -1 asks the routine to flush. It is skipped when the write routine
        // disposed the session meanwhile.
        if (!e && !s->disposeAsked) e = s->write(nullptr, -1, s->context);
        if (e) return e;
        // Checked after each caller routine, since any of them may dispose the session. The
        // Session object itself stays allocated until this Call ends, so reading s here is still
        // valid.
        if (s->disposeAsked) return PD_ERR_BAD_SESSION;
        uint8_t header[wire::kHeaderSize];
        if ((e = s->read(header, int32_t(sizeof header), s->context))) return e;
        wire::Header h;
        // The reply must echo the request's command and hold at least the 4-byte result code.
        // ReadHeader has already rejected lengths above kMaxPayload, which bounds the allocation
        // below.
        if (!wire::ReadHeader(header, &h) || !wire::IsCommand(h, command) || h.length < 4) return PD_ERR_BAD_REPLY;
        // The payload and its padding are read in one go. For a length of 10, 12 bytes are read
        // and the resize below drops the 2 pad bytes.
        std::vector<uint8_t> payload(h.length + wire::Padding(h.length));
        if (s->disposeAsked) return PD_ERR_BAD_SESSION;
        if ((e = s->read(payload.data(), int32_t(payload.size()), s->context))) return e;
        payload.resize(h.length);
        wire::PayloadReader in(payload.data(), payload.size());
        // The first payload field is the device's result code. Only a nonzero code overwrites
        // newtonError, so the last failure stays readable after later successes.
        const int32_t code = in.Int();
        if (code != 0) {
            s->newtonError = code;
            return DIL_DEVICE_ERROR;
        }
        // With a null reply (the hello), the payload after the code is dropped unchecked.
        if (reply) reply->assign(payload.begin() + 4, payload.end());
        return DIL_OK;
    }

private:
    // Filled by Find only when the handle is found.
    size_t index_ = 0;
    Session* session_;
    DIL_Error error_ = DIL_OK;
};

// A request whose reply is one object, unflattened into the frames store.
DIL_Error ObjectRequest(PD_Handle pd, const char* command, const wire::PayloadWriter& request, FD_Handle* out) {
    // A null output is refused before anything is sent.
    if (!out) return PD_ERR_BAD_ARGUMENT;
    Call call(pd);
    if (!call.session()) return call.error();
    // The session check comes first, so a bad handle is reported ahead of a frames family that is
    // not started.
    if (!Frames()) return FD_ERR_NOT_STARTED;
    std::vector<uint8_t> reply;
    DIL_Error e = call.Exchange(command, request, &reply);
    if (e) return e;
    FrameStore* store = Frames();   // a routine may have shut the frames family down
    if (!store) return FD_ERR_NOT_STARTED;
    wire::PayloadReader in(reply.data(), reply.size());
    Ref r = in.Object(*store);
    // The reply must hold exactly one object with nothing after it. The object is disposed only
    // when it was read: a failed read answers FD_NIL, and Unflatten has already disposed what it
    // made. *out is left unchanged on every failure.
    if (!in.ok() || !in.AtEnd()) {
        if (in.ok()) store->DeepDispose(r);
        return PD_ERR_BAD_REPLY;
    }
    *out = r;
    return DIL_OK;
}

// For requests whose reply carries no data: any byte after the result code makes the reply bad.
DIL_Error PlainRequest(PD_Handle pd, const char* command, const wire::PayloadWriter& request) {
    Call call(pd);
    if (!call.session()) return call.error();
    std::vector<uint8_t> reply;
    DIL_Error e = call.Exchange(command, request, &reply);
    return e ? e : (reply.empty() ? DIL_OK : PD_ERR_BAD_REPLY);
}

// A request whose reply is one integer.
DIL_Error IntRequest(PD_Handle pd, const char* command, const wire::PayloadWriter& request, int32_t* out) {
    Call call(pd);
    if (!call.session()) return call.error();
    std::vector<uint8_t> reply;
    DIL_Error e = call.Exchange(command, request, &reply);
    if (e) return e;
    // The reply must be exactly one 4-byte integer, no more and no less.
    if (reply.size() != 4) return PD_ERR_BAD_REPLY;
    *out = wire::PayloadReader(reply.data(), reply.size()).Int();
    return DIL_OK;
}

// Cursors: the session they were made on and the device's number for them.
struct CursorSlot {
    // The handle of the session, not a pointer to it. A cursor whose session was freed then fails
    // in Find with PD_ERR_BAD_SESSION.
    PD_Handle session = 0;
    int32_t number = 0;
    bool used = false;
    uint16_t generation = 1;
};
std::vector<CursorSlot> g_cursors;

// Uses the same encoding as session handles. All cursors are invisible while the family is not
// started.
CursorSlot* FindCursor(PD_Cursor c) {
    const size_t i = (c & 0xFFFF) - 1;
    if (!g_started || (c & 0xFFFF) == 0 || i >= g_cursors.size()) return nullptr;
    CursorSlot& s = g_cursors[i];
    return s.used && s.generation == (c >> 16) ? &s : nullptr;
}

// Expects a handle that FindCursor has accepted, because the index is not checked here.
void FreeCursor(PD_Cursor c) {
    CursorSlot& s = g_cursors[(c & 0xFFFF) - 1];
    s.used = false;
    if (++s.generation == 0) s.generation = 1;
}

// Reuses the first unused slot, or appends one. For example, with three slots where the second is
// unused, i is 1 and the handle is that slot's generation << 16 | 2. The index limit keeps index +
// 1 inside the low 16 bits.
DIL_Error NewCursor(PD_Handle session, int32_t number, PD_Cursor* out) {
    size_t i = 0;
    while (i < g_cursors.size() && g_cursors[i].used) ++i;
    if (i >= 0xFFFF) return FD_ERR_NO_MEMORY;
    if (i == g_cursors.size()) g_cursors.emplace_back();
    g_cursors[i].session = session;
    g_cursors[i].number = number;
    g_cursors[i].used = true;
    *out = PD_Cursor(g_cursors[i].generation) << 16 | PD_Cursor(i + 1);
    return DIL_OK;
}

// Flattens an argument from the frames store into a request.
DIL_Error AddObject(wire::PayloadWriter& w, FD_Handle h) {
    // Flattens the object onto the end of the request. An error here returns before any message is
    // sent.
    FrameStore* store = Frames();
    if (!store) return FD_ERR_NOT_STARTED;
    return w.Object(*store, h);
}

}  // namespace

extern "C" {

// Only sets the flag. Sessions and cursors made before an earlier shutdown are already gone.
DIL_Error PD_Startup(void) {
    g_started = true;
    return DIL_OK;
}

// Cursor handles all become stale here. The device is not told about them.
DIL_Error PD_Shutdown(void) {
    // Sessions inside a call are freed when the call returns.
    for (size_t i = 0; i < g_sessions.size(); ++i) {
        Session* s = g_sessions[i].session.get();
        if (!s) continue;
        if (s->busy)
            s->disposeAsked = true;
        else
            Free(i);
    }
    for (size_t i = 0; i < g_cursors.size(); ++i)
        if (g_cursors[i].used) FreeCursor(PD_Cursor(g_cursors[i].generation) << 16 | PD_Cursor(i + 1));
    g_started = false;
    return DIL_OK;
}

// Options are not read.
DIL_Error PD_CreateSession(PD_Handle* out, PD_ReadProc read, PD_AvailProc avail, PD_WriteProc write, void* context,
                           const void* options) {
    if (!g_started) return PD_ERR_NOT_STARTED;
    if (!out || !read || !avail || !write) return PD_ERR_BAD_ARGUMENT;
    *out = 0;
    size_t index = 0;
    while (index < g_sessions.size() && g_sessions[index].session) ++index;
    if (index >= 0xFFFF) return FD_ERR_NO_MEMORY;
    if (index == g_sessions.size()) g_sessions.emplace_back();
    g_sessions[index].session.reset(new (std::nothrow) Session{read, avail, write, context});
    if (!g_sessions[index].session) return FD_ERR_NO_MEMORY;
    const PD_Handle h = HandleOf(index);
    wire::PayloadWriter hello;
    hello.Int(int32_t(wire::kProtocolVersion));
    DIL_Error e;
    {
        Call call(h);
        e = call.session() ? call.Exchange(wire::cmd::kHello, hello, nullptr) : call.error();
    }
    // The session is freed if it still exists. The device's refusal code is kept for
    // PD_GetNewtonError(0), because the caller never gets a handle to ask with.
    if (e) {
        if (Session* s = Find(h)) {
            if (e == DIL_DEVICE_ERROR) g_refusedCode = s->newtonError;
            Free(index);
        }
        return e;
    }
    if (!Find(h)) return PD_ERR_BAD_SESSION;   // disposed by its own routine meanwhile
    *out = h;
    return DIL_OK;
}

// Returns success for a busy session without sending anything. The disconnect goes out later, and
// only from here, not from the running call's end.
DIL_Error PD_Dispose(PD_Handle pd) {
    size_t index;
    Session* s = Find(pd, &index);
    if (!s) return PD_ERR_BAD_SESSION;
    if (s->busy) {
        s->disposeAsked = true;   // freed when the running call returns
        return DIL_OK;
    }
    // Tell the device; it does not answer, and a device already gone is no error.
    ++s->busy;
    const std::vector<uint8_t> m = wire::PayloadWriter().Message(wire::cmd::kDisconnect);
    // The write's result is ignored and the session is freed either way.
    if (s->write(m.data(), int32_t(m.size()), s->context) == 0 && !s->disposeAsked) s->write(nullptr, -1, s->context);
    --s->busy;
    Free(index);
    return DIL_OK;
}

// Asks the avail routine once. The count it gives is dropped and only its error is returned.
DIL_Error PD_Idle(PD_Handle pd) {
    Call call(pd);
    if (!call.session()) return call.error();
    int32_t count = 0;
    return call.session()->avail(&count, call.session()->context);
}

// For an unknown or stale handle the error value PD_ERR_BAD_SESSION is returned in place of a
// device code.
int32_t PD_GetNewtonError(PD_Handle pd) {
    if (pd == 0) return g_refusedCode;
    size_t index;
    Session* s = Find(pd, &index);
    return s ? s->newtonError : PD_ERR_BAD_SESSION;
}

DIL_Error PD_GetNewtonName(PD_Handle pd, FD_Handle* name) {
    return ObjectRequest(pd, wire::cmd::kName, wire::PayloadWriter(), name);
}

DIL_Error PD_GetNewtonData(PD_Handle pd, FD_Handle* data) {
    return ObjectRequest(pd, wire::cmd::kData, wire::PayloadWriter(), data);
}

// Records its code for FD_GetError as well: callers read it from there.
const void* PD_GetNewtonInfo(PD_Handle pd) {
    Call call(pd);
    if (!call.session()) {
        SetFramesError(call.error());
        return nullptr;
    }
    std::vector<uint8_t> reply;
    DIL_Error e = call.Exchange(wire::cmd::kInfo, wire::PayloadWriter(), &reply);
    // The reply must hold exactly kInfoFields integers, which is 72 bytes for 18 fields.
    if (!e && reply.size() != 4 * wire::kInfoFields) e = PD_ERR_BAD_REPLY;
    SetFramesError(e);
    if (e) return nullptr;
    Session* s = call.session();
    wire::PayloadReader in(reply.data(), reply.size());
    // The record is copied into the session. The returned pointer is overwritten by the next
    // successful info call and becomes invalid once the session is freed.
    for (int32_t& field : s->info) field = in.Int();
    return s->info;
}

DIL_Error PD_SetStatusText(PD_Handle pd, const char* text) {
    wire::PayloadWriter w;
    // A null text is sent as an empty counted text.
    w.Text(text ? text : "");
    return PlainRequest(pd, wire::cmd::kStatus, w);
}

namespace {
// The request is the name as a counted text, followed by the flattened argument object. The reply
// is one object.
DIL_Error CallNamed(PD_Handle pd, const char* command, const char* name, FD_Handle args, FD_Handle* result) {
    if (!name || !result) return PD_ERR_BAD_ARGUMENT;
    wire::PayloadWriter w;
    w.Text(name);
    if (DIL_Error e = AddObject(w, args)) return e;
    return ObjectRequest(pd, command, w, result);
}
}  // namespace

DIL_Error PD_CallGlobalFunction(PD_Handle pd, const char* name, FD_Handle args, FD_Handle* result) {
    return CallNamed(pd, wire::cmd::kGlobalFunction, name, args, result);
}

DIL_Error PD_CallRootMethod(PD_Handle pd, const char* name, FD_Handle args, FD_Handle* result) {
    return CallNamed(pd, wire::cmd::kRootMethod, name, args, result);
}

DIL_Error PD_LoadPackage(PD_Handle pd, int32_t length, int32_t chunkSize, FD_ReadProc read, void* context) {
    // Length plus its 4-byte count field must fit kMaxPayload.
    if (!read || length < 0 || uint32_t(length) > wire::kMaxPayload - 4) return PD_ERR_BAD_ARGUMENT;
    // A chunk size of zero or less means 4096.
    if (chunkSize <= 0) chunkSize = 4096;
    {
        Call check(pd);   // a bad session is told before the reader is asked for anything
        if (!check.session()) return check.error();
    }
    wire::PayloadWriter w;
    w.Int(length);
    std::vector<uint8_t> chunk;
    // Reads the package in pieces of chunkSize, the last one shorter. For a length of 10000 and a
    // chunk size of 4096, that gives 4096, 4096 and 1808 bytes. The whole package is gathered in
    // memory and sent as one request. A reader error returns before anything is sent.
    for (int32_t at = 0; at < length; at += chunkSize) {
        const int32_t n = length - at < chunkSize ? length - at : chunkSize;
        chunk.assign(size_t(n), 0);
        if (DIL_Error e = read(chunk.data(), n, context)) return e;
        w.Bytes(chunk.data(), chunk.size());
    }
    return PlainRequest(pd, wire::cmd::kPackage, w);
}

// The request is the id followed by the flattened extension object. The reply must be empty.
DIL_Error PD_LoadExtension(PD_Handle pd, int32_t id, FD_Handle extension) {
    wire::PayloadWriter w;
    w.Int(id);
    if (DIL_Error e = AddObject(w, extension)) return e;
    return PlainRequest(pd, wire::cmd::kLoadExtension, w);
}

// The request is the id and the flattened arguments. The reply is one object.
DIL_Error PD_CallExtension(PD_Handle pd, int32_t id, FD_Handle args, FD_Handle* result) {
    wire::PayloadWriter w;
    w.Int(id);
    if (DIL_Error e = AddObject(w, args)) return e;
    return ObjectRequest(pd, wire::cmd::kCallExtension, w, result);
}

DIL_Error PD_RemoveExtension(PD_Handle pd, int32_t id) {
    wire::PayloadWriter w;
    w.Int(id);
    return PlainRequest(pd, wire::cmd::kRemoveExtension, w);
}


// ---- stores, soups, entries ----

DIL_Error PD_GetAllStores(PD_Handle pd, FD_Handle* h) { return ObjectRequest(pd, wire::cmd::kAllStores, {}, h); }
DIL_Error PD_GetDefaultStore(PD_Handle pd, FD_Handle* h) { return ObjectRequest(pd, wire::cmd::kDefaultStore, {}, h); }
DIL_Error PD_GetAllSoups(PD_Handle pd, FD_Handle* h) { return ObjectRequest(pd, wire::cmd::kAllSoups, {}, h); }
DIL_Error PD_GetSoupIndexes(PD_Handle pd, FD_Handle* h) { return ObjectRequest(pd, wire::cmd::kSoupIndexes, {}, h); }
DIL_Error PD_GetEntryIDs(PD_Handle pd, FD_Handle* h) { return ObjectRequest(pd, wire::cmd::kEntryIDs, {}, h); }
DIL_Error PD_GetSoupInfo(PD_Handle pd, FD_Handle* h) { return ObjectRequest(pd, wire::cmd::kSoupInfo, {}, h); }

DIL_Error PD_GetEntry(PD_Handle pd, FD_Handle* h, int32_t id) {
    wire::PayloadWriter w;
    w.Int(id);
    return ObjectRequest(pd, wire::cmd::kGetEntry, w, h);
}

// Field order: the store object, then the integer.
DIL_Error PD_SetCurrentStore(PD_Handle pd, FD_Handle store, int32_t storeInfo) {
    wire::PayloadWriter w;
    if (DIL_Error e = AddObject(w, store)) return e;
    w.Int(storeInfo);
    return PlainRequest(pd, wire::cmd::kSetStore, w);
}

namespace {
// For requests made of one flattened object and answered with no data.
DIL_Error OneObject(PD_Handle pd, const char* command, FD_Handle h) {
    wire::PayloadWriter w;
    if (DIL_Error e = AddObject(w, h)) return e;
    return PlainRequest(pd, command, w);
}
}  // namespace

DIL_Error PD_SetCurrentSoup(PD_Handle pd, FD_Handle name) { return OneObject(pd, wire::cmd::kSetSoup, name); }
DIL_Error PD_ChangeEntry(PD_Handle pd, FD_Handle e) { return OneObject(pd, wire::cmd::kChangeEntry, e); }
DIL_Error PD_DeleteEntry(PD_Handle pd, FD_Handle e) { return OneObject(pd, wire::cmd::kDeleteEntry, e); }
DIL_Error PD_DeleteEntryID(PD_Handle pd, FD_Handle id) { return OneObject(pd, wire::cmd::kDeleteEntryID, id); }
DIL_Error PD_DeleteEntryIDList(PD_Handle pd, FD_Handle l) { return OneObject(pd, wire::cmd::kDeleteEntryIDList, l); }
DIL_Error PD_DeleteEntryList(PD_Handle pd, FD_Handle l) { return OneObject(pd, wire::cmd::kDeleteEntryList, l); }
DIL_Error PD_SetSoupInfo(PD_Handle pd, FD_Handle info) { return OneObject(pd, wire::cmd::kSetSoupInfo, info); }
DIL_Error PD_DeleteSoup(PD_Handle pd) { return PlainRequest(pd, wire::cmd::kDeleteSoup, {}); }
DIL_Error PD_EmptySoup(PD_Handle pd) { return PlainRequest(pd, wire::cmd::kEmptySoup, {}); }

// Field order: the name, then the index description.
DIL_Error PD_CreateSoup(PD_Handle pd, FD_Handle name, FD_Handle indexes) {
    wire::PayloadWriter w;
    if (DIL_Error e = AddObject(w, name)) return e;
    if (DIL_Error e = AddObject(w, indexes)) return e;
    return PlainRequest(pd, wire::cmd::kCreateSoup, w);
}

// Leaves *id as it was unless the device answers with the new entry's id.
DIL_Error PD_AddEntry(PD_Handle pd, FD_Handle entry, int32_t* id) {
    // The answer goes to a local first, so *id is written only on success.
    if (!id) return PD_ERR_BAD_ARGUMENT;
    wire::PayloadWriter w;
    if (DIL_Error e = AddObject(w, entry)) return e;
    int32_t answer;
    DIL_Error e = IntRequest(pd, wire::cmd::kAddEntry, w, &answer);
    if (!e) *id = answer;
    return e;
}

// ---- cursors ----

DIL_Error PD_Query(PD_Handle pd, PD_Cursor* cursor, FD_Handle soup, FD_Handle spec) {
    if (!cursor) return PD_ERR_BAD_ARGUMENT;
    wire::PayloadWriter w;
    if (DIL_Error e = AddObject(w, soup)) return e;
    if (DIL_Error e = AddObject(w, spec)) return e;
    int32_t number;
    // The device answers with its own number for the cursor. The handle made below records this
    // session for every later cursor request.
    if (DIL_Error e = IntRequest(pd, wire::cmd::kQuery, w, &number)) return e;
    return NewCursor(pd, number, cursor);
}

// The request goes to the session the cursor was made on, carrying the device's cursor number.
DIL_Error PD_CountEntries(PD_Cursor c, int32_t* count) {
    if (!count) return PD_ERR_BAD_ARGUMENT;
    CursorSlot* slot = FindCursor(c);
    if (!slot) return PD_ERR_BAD_CURSOR;
    wire::PayloadWriter w;
    w.Int(slot->number);
    return IntRequest(slot->session, wire::cmd::kCursorCount, w, count);
}

namespace {
// The request is the cursor number followed by the bytes already built in more, such as a
// flattened key or an offset.
DIL_Error CursorMove(PD_Cursor c, const char* command, FD_Handle* entry, const wire::PayloadWriter* more) {
    if (!entry) return PD_ERR_BAD_ARGUMENT;
    CursorSlot* slot = FindCursor(c);
    if (!slot) return PD_ERR_BAD_CURSOR;
    wire::PayloadWriter w;
    w.Int(slot->number);
    if (more) w.Bytes(more->bytes().data(), more->bytes().size());
    return ObjectRequest(slot->session, command, w, entry);
}
}  // namespace

// The key is flattened first, so a flattening error is returned before the cursor is even looked
// up.
DIL_Error PD_GotoKey(PD_Cursor c, FD_Handle* entry, FD_Handle key) {
    wire::PayloadWriter k;
    if (DIL_Error e = AddObject(k, key)) return e;
    return CursorMove(c, wire::cmd::kCursorGotoKey, entry, &k);
}
DIL_Error PD_Move(PD_Cursor c, FD_Handle* entry, int32_t offset) {
    wire::PayloadWriter o;
    o.Int(offset);
    return CursorMove(c, wire::cmd::kCursorMove, entry, &o);
}
DIL_Error PD_Entry(PD_Cursor c, FD_Handle* e) { return CursorMove(c, wire::cmd::kCursorEntry, e, nullptr); }
DIL_Error PD_Next(PD_Cursor c, FD_Handle* e) { return CursorMove(c, wire::cmd::kCursorNext, e, nullptr); }
DIL_Error PD_Prev(PD_Cursor c, FD_Handle* e) { return CursorMove(c, wire::cmd::kCursorPrev, e, nullptr); }
DIL_Error PD_Reset(PD_Cursor c, FD_Handle* e) { return CursorMove(c, wire::cmd::kCursorReset, e, nullptr); }
DIL_Error PD_ResetToEnd(PD_Cursor c, FD_Handle* e) { return CursorMove(c, wire::cmd::kCursorResetToEnd, e, nullptr); }

// The handle goes whatever the device answers; its session may be gone already.
DIL_Error PD_DisposeCursor(PD_Cursor c) {
    // The slot's fields are copied before FreeCursor. The handle is released before the request,
    // so it is gone even when the request fails.
    CursorSlot* slot = FindCursor(c);
    if (!slot) return PD_ERR_BAD_CURSOR;
    const CursorSlot copy = *slot;
    FreeCursor(c);
    wire::PayloadWriter w;
    w.Int(copy.number);
    return PlainRequest(copy.session, wire::cmd::kCursorDispose, w);
}

}  // extern "C"
