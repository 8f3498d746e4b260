// Protocol sessions against the simulated device through the in-process
// "sim" tool: the endpoint states, each request of a session, device errors
// injected into the device, transports that fail, and routines that dispose
// or re-enter their own session. The device's request reader on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins/newtonlink/dil2/dil2.h"
#include "plugins/newtonlink/dil2/protocol/wire.h"
#include "plugins/newtonlink/dil2/sim/device.h"

namespace {

// The transport routines: straight to an endpoint, with hooks a test sets.
struct Pipe {
    // The endpoint that all transport bytes go to.
    CD_Handle endpoint = 0;
    int writes = 0;
    int reads = 0;
    // When nonzero, every write answers this code without reaching the endpoint.
    DIL_Error failWrites = 0;
    // Runs before each read, while a session call waits for its reply; a hook clears itself so it
    // runs only once.
    void (*onRead)(Pipe*) = nullptr;
    // session and nested serve the hook: the session it acts on, and the code its nested call
    // answered.
    PD_Handle session = 0;
    DIL_Error nested = 0;
};
DIL_Error PipeRead(void* buffer, int32_t count, void* context) {
    auto* p = static_cast<Pipe*>(context);
    ++p->reads;
    // The hook runs before CD_Read, so it acts in the middle of a session call.
    if (p->onRead) p->onRead(p);
    return CD_Read(p->endpoint, buffer, count);
}
DIL_Error PipeAvail(int32_t* count, void* context) {
    return CD_BytesAvailable(static_cast<Pipe*>(context)->endpoint, count);
}
DIL_Error PipeWrite(const void* buffer, int32_t count, void* context) {
    auto* p = static_cast<Pipe*>(context);
    ++p->writes;
    if (p->failWrites) return p->failWrites;
    // A negative count asks for the endpoint's output to be flushed, not for a write.
    return count < 0 ? CD_FlushOutput(p->endpoint) : CD_Write(p->endpoint, buffer, count);
}

class Session : public ::testing::Test {
protected:
    Pipe pipe;
    PD_Handle pd = 0;

    // Each test starts the endpoint, protocol and frames families; TearDown shuts them down with
    // the protocol family first.
    void SetUp() override {
        ASSERT_EQ(CD_Startup(), 0);
        ASSERT_EQ(PD_Startup(), 0);
        ASSERT_EQ(FD_RealStartup(0, 8), 0);
    }
    void TearDown() override {
        PD_Shutdown();
        CD_Shutdown();
        FD_Shutdown();
    }
    // Makes a sim endpoint from config, listens, and expects the request state in the low byte of
    // the state. It then accepts and opens a session whose transport routines use pipe as their
    // context.
    void Open(const char* config) {
        ASSERT_EQ(CD_CreateCTB(&pipe.endpoint, "sim", config), 0);
        ASSERT_EQ(CD_StartListening(pipe.endpoint), 0);
        ASSERT_EQ(CD_GetState(pipe.endpoint) & 0xFF, CD_STATE_REQUEST);
        ASSERT_EQ(CD_Accept(pipe.endpoint), 0);
        ASSERT_EQ(PD_CreateSession(&pd, PipeRead, PipeAvail, PipeWrite, &pipe, "\0\0\0\0"), 0);
        ASSERT_NE(pd, 0u);
    }
    static std::string Text(FD_Handle h) {
        char buf[128];
        return FD_GetString(h, buf, sizeof buf) == 0 ? buf : "<error>";
    }
};

TEST_F(Session, AsksTheDevice) {
    // The name and info slot 7 come from this config: "info=7:640" reads back as info[7] == 640.
    Open("name=Pocket Test;info=7:640");
    FD_Handle name = 0;
    ASSERT_EQ(PD_GetNewtonName(pd, &name), 0);
    EXPECT_EQ(Text(name), "Pocket Test");

    // The info block comes back as a pointer, and any failure is reported through FD_GetError.
    const auto* info = static_cast<const int32_t*>(PD_GetNewtonInfo(pd));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(FD_GetError(), 0);
    EXPECT_EQ(info[0], 1);            // NewtonID
    EXPECT_EQ(info[6], 480);          // ScreenHeight
    EXPECT_EQ(info[7], 640);          // ScreenWidth, as configured
    EXPECT_EQ(info[17], 10);          // TargetProtocol

    FD_Handle data = 0;
    ASSERT_EQ(PD_GetNewtonData(pd, &data), 0);
    // This name comes from the sim device's own data frame.
    EXPECT_EQ(Text(FD_GetFrameSlot(data, "name")), "Pat Smith");
    EXPECT_EQ(PD_SetStatusText(pd, "Synchronising"), 0);

    const FD_Handle args = FD_MakeArray(0, nullptr);
    FD_AppendArraySlot(args, FD_MakeInt(40));
    FD_AppendArraySlot(args, FD_MakeInt(2));
    FD_Handle result = 0;
    // The result is 40 + 2 from the args array.
    ASSERT_EQ(PD_CallGlobalFunction(pd, "Add", args, &result), 0);
    EXPECT_EQ(FD_GetInt(result), 42);
    ASSERT_EQ(PD_CallRootMethod(pd, "Echo", args, &result), 0);
    EXPECT_EQ(FD_GetLength(result), 2);
    EXPECT_NE(result, args);   // a copy made from the reply

    EXPECT_EQ(PD_Idle(pd), 0);
    // Disposing sends the device its goodbye; afterwards the handle is refused and the endpoint is
    // disconnected.
    EXPECT_EQ(PD_Dispose(pd), 0);
    EXPECT_EQ(PD_GetNewtonName(pd, &name), PD_ERR_BAD_SESSION);
    EXPECT_EQ(CD_GetState(pipe.endpoint), CD_STATE_DISCONNECTED);   // the device heard the goodbye
}

TEST_F(Session, DeviceErrorsComeBackWithTheDevicesCode) {
    // Each fail=REQUEST:CODE setting makes the sim answer that request once with that code.
    Open("fail=name:-48020;fail=dinf:-48021");
    FD_Handle name = 123;
    // The call answers DIL_DEVICE_ERROR, and the device's code is kept for PD_GetNewtonError.
    EXPECT_EQ(PD_GetNewtonName(pd, &name), DIL_DEVICE_ERROR);
    EXPECT_EQ(PD_GetNewtonError(pd), -48020);
    EXPECT_EQ(name, 123u);   // left as it was
    EXPECT_EQ(PD_GetNewtonInfo(pd), nullptr);
    EXPECT_EQ(FD_GetError(), DIL_DEVICE_ERROR);
    EXPECT_EQ(PD_GetNewtonError(pd), -48021);
    // Each injected error fails one request.
    EXPECT_EQ(PD_GetNewtonName(pd, &name), 0);
    EXPECT_NE(PD_GetNewtonInfo(pd), nullptr);
    EXPECT_EQ(FD_GetError(), 0);

    FD_Handle result = 0;
    struct Case {
        const char* what;
        DIL_Error code;
        int32_t device;
    } cases[] = {
        {"unknown function", DIL_DEVICE_ERROR, dil2::sim::kErrUndefinedFunction},
        {"arguments not an array", DIL_DEVICE_ERROR, dil2::sim::kErrWrongArguments},
    };
    EXPECT_EQ(PD_CallGlobalFunction(pd, "NoSuchThing", FD_MakeArray(0, nullptr), &result), cases[0].code);
    EXPECT_EQ(PD_GetNewtonError(pd), cases[0].device);
    // Passes an integer where the argument array belongs.
    EXPECT_EQ(PD_CallGlobalFunction(pd, "Add", FD_MakeInt(1), &result), cases[1].code);
    EXPECT_EQ(PD_GetNewtonError(pd), cases[1].device);

    // A refused session has no handle: session 0 tells the device's code.
    CD_Handle second;
    // This endpoint refuses the session request.
    ASSERT_EQ(CD_CreateCTB(&second, "sim", "fail=sess:-48030"), 0);
    CD_Accept(second);
    Pipe other;
    other.endpoint = second;
    PD_Handle refused = 77;
    // The handle is set to 0 even though it held 77.
    EXPECT_EQ(PD_CreateSession(&refused, PipeRead, PipeAvail, PipeWrite, &other, nullptr), DIL_DEVICE_ERROR);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(PD_GetNewtonError(0), -48030);
}

// Hands out its bytes in order and counts the calls.
struct PackageReader {
    std::string bytes;
    size_t at = 0;
    int calls = 0;
};
DIL_Error ReadPackage(void* buffer, int32_t count, void* context) {
    auto* r = static_cast<PackageReader*>(context);
    ++r->calls;
    std::memcpy(buffer, r->bytes.data() + r->at, size_t(count));
    r->at += size_t(count);
    return 0;
}

TEST_F(Session, PackagesAndExtensions) {
    Open("");
    // The 8 bytes of "package0" plus 100 more make 108, read in chunks of 32, 32, 32 and 12: four
    // calls.
    PackageReader good{"package0" + std::string(100, 'x')};
    EXPECT_EQ(PD_LoadPackage(pd, int32_t(good.bytes.size()), 32, ReadPackage, &good), 0);
    EXPECT_EQ(good.calls, 4);   // 108 bytes in chunks of 32
    PackageReader bad{"notapackage"};
    // The sim refuses these bytes as a package; a chunk size of 0 is accepted as an argument.
    EXPECT_EQ(PD_LoadPackage(pd, int32_t(bad.bytes.size()), 0, ReadPackage, &bad), DIL_DEVICE_ERROR);
    EXPECT_EQ(PD_GetNewtonError(pd), dil2::sim::kErrBadPackage);
    // A null reader is refused with PD_ERR_BAD_ARGUMENT.
    EXPECT_EQ(PD_LoadPackage(pd, 4, 4, nullptr, nullptr), PD_ERR_BAD_ARGUMENT);

    const FD_Handle ext = FD_MakeFrame();
    FD_SetFrameSlot(ext, "title", FD_MakeString("tool"));
    EXPECT_EQ(PD_LoadExtension(pd, 7, ext), 0);
    FD_Handle result = 0;
    // The sim's reply frame names the extension id that was called.
    ASSERT_EQ(PD_CallExtension(pd, 7, FD_MakeArray(1, nullptr), &result), 0);
    EXPECT_EQ(FD_GetInt(FD_GetFrameSlot(result, "extension")), 7);
    EXPECT_EQ(PD_RemoveExtension(pd, 7), 0);
    // After removal, both calling and removing again fail on the device.
    EXPECT_EQ(PD_CallExtension(pd, 7, FD_MakeArray(0, nullptr), &result), DIL_DEVICE_ERROR);
    EXPECT_EQ(PD_GetNewtonError(pd), dil2::sim::kErrNoExtension);
    EXPECT_EQ(PD_RemoveExtension(pd, 7), DIL_DEVICE_ERROR);
}

TEST_F(Session, TransportFailuresAreReturned) {
    Open("");
    // A write failure comes back as the transport's own code, -5.
    pipe.failWrites = -5;
    FD_Handle name = 0;
    EXPECT_EQ(PD_GetNewtonName(pd, &name), -5);
    pipe.failWrites = 0;
    // A device that hung up leaves nothing to read.
    CD_Disconnect(pipe.endpoint);
    EXPECT_EQ(PD_GetNewtonName(pd, &name), CD_ERR_NOT_CONNECTED);
    // Calls on handles that are not sessions.
    EXPECT_EQ(PD_GetNewtonName(0, &name), PD_ERR_BAD_SESSION);
    // A session handle changed by 0x10000 is not a session.
    EXPECT_EQ(PD_GetNewtonName(pd + 0x10000, &name), PD_ERR_BAD_SESSION);
    EXPECT_EQ(PD_GetNewtonError(pd + 0x10000), PD_ERR_BAD_SESSION);
}

TEST_F(Session, RoutinesMayDisposeOrReenterTheirSession) {
    Open("");
    pipe.session = pd;
    // The hook first tries a nested call, which is refused with PD_ERR_IN_CALL. It then disposes
    // of the session the outer call is using.
    pipe.onRead = [](Pipe* p) {
        FD_Handle ignored;
        p->nested = PD_GetNewtonName(p->session, &ignored);
        PD_Dispose(p->session);
        p->onRead = nullptr;
    };
    FD_Handle name = 0;
    // The outer call fails once its session is gone beneath it, and the handle is refused
    // afterwards.
    EXPECT_NE(PD_GetNewtonName(pd, &name), 0);
    EXPECT_EQ(pipe.nested, PD_ERR_IN_CALL);
    EXPECT_EQ(PD_GetNewtonName(pd, &name), PD_ERR_BAD_SESSION);
    // A shutdown of the frames family under a call ends it cleanly.
    Pipe second;
    second.endpoint = 0;
    ASSERT_EQ(CD_CreateCTB(&second.endpoint, "sim", ""), 0);
    CD_StartListening(second.endpoint);
    CD_Accept(second.endpoint);
    PD_Handle pd2 = 0;
    ASSERT_EQ(PD_CreateSession(&pd2, PipeRead, PipeAvail, PipeWrite, &second, nullptr), 0);
    // Shuts the frames family down while the call is waiting for its reply.
    second.onRead = [](Pipe* p) {
        FD_Shutdown();
        p->onRead = nullptr;
    };
    // The outer call answers FD_ERR_NOT_STARTED.
    EXPECT_EQ(PD_GetNewtonName(pd2, &name), FD_ERR_NOT_STARTED);
}

// Stores, soups, entries and queries on the simulated device.
TEST_F(Session, StoresSoupsAndEntries) {
    Open("");
    FD_Handle stores = 0;
    // The sim device has two stores; the default, "Internal", holds two soups, with "Names" first.
    ASSERT_EQ(PD_GetAllStores(pd, &stores), 0);
    ASSERT_EQ(FD_GetLength(stores), 2);
    FD_Handle internal = 0;
    ASSERT_EQ(PD_GetDefaultStore(pd, &internal), 0);
    EXPECT_EQ(Text(FD_GetFrameSlot(internal, "name")), "Internal");
    EXPECT_EQ(PD_SetCurrentStore(pd, internal, 0), 0);
    FD_Handle soups = 0;
    ASSERT_EQ(PD_GetAllSoups(pd, &soups), 0);
    EXPECT_EQ(FD_GetLength(soups), 2);
    EXPECT_EQ(Text(FD_GetArraySlot(soups, 0)), "Names");

    // Without a current soup the soup calls fail on the device.
    FD_Handle ids = 0;
    // No soup is current yet, so the device answers kErrNoSoup.
    EXPECT_EQ(PD_GetEntryIDs(pd, &ids), DIL_DEVICE_ERROR);
    EXPECT_EQ(PD_GetNewtonError(pd), dil2::sim::kErrNoSoup);

    ASSERT_EQ(PD_CreateSoup(pd, FD_MakeString("Contacts"), FD_MakeArray(0, nullptr)), 0);
    // Soup names clash regardless of case.
    EXPECT_EQ(PD_CreateSoup(pd, FD_MakeString("contacts"), FD_NIL), DIL_DEVICE_ERROR);
    EXPECT_EQ(PD_GetNewtonError(pd), dil2::sim::kErrSoupExists);
    ASSERT_EQ(PD_SetCurrentSoup(pd, FD_MakeString("Contacts")), 0);
    const char* names[] = {"Carol", "alice", "Bob"};
    int32_t added[3] = {};
    for (int i = 0; i < 3; ++i) {
        const FD_Handle entry = FD_MakeFrame();
        FD_SetFrameSlot(entry, "name", FD_MakeString(names[i]));
        FD_SetFrameSlot(entry, "age", FD_MakeInt(30 + i));
        // Preset to -1, so a call that left it unset would show up.
        added[i] = -1;
        ASSERT_EQ(PD_AddEntry(pd, entry, &added[i]), 0);
    }
    // Each added entry gets its own id.
    EXPECT_NE(added[0], added[1]);
    ASSERT_EQ(PD_GetEntryIDs(pd, &ids), 0);
    EXPECT_EQ(FD_GetLength(ids), 3);
    FD_Handle bob = 0;
    ASSERT_EQ(PD_GetEntry(pd, &bob, added[2]), 0);
    EXPECT_EQ(Text(FD_GetFrameSlot(bob, "name")), "Bob");
    // A fetched entry carries its id in _uniqueID.
    EXPECT_EQ(FD_GetInt(FD_GetFrameSlot(bob, "_uniqueID")), added[2]);
    FD_SetFrameSlot(bob, "age", FD_MakeInt(99));
    EXPECT_EQ(PD_ChangeEntry(pd, bob), 0);
    FD_Handle again = 0;
    ASSERT_EQ(PD_GetEntry(pd, &again, added[2]), 0);
    EXPECT_EQ(FD_GetInt(FD_GetFrameSlot(again, "age")), 99);
    int32_t untouched = 1234;
    // An entry that is not a frame is refused, and the id output keeps its value.
    EXPECT_EQ(PD_AddEntry(pd, FD_MakeInt(5), &untouched), DIL_DEVICE_ERROR);
    EXPECT_EQ(untouched, 1234);   // left as it was

    // A query ordered by name: the device compares the texts as they are.
    const FD_Handle spec = FD_MakeFrame();
    FD_SetFrameSlot(spec, "indexPath", FD_MakeSymbol("name"));
    PD_Cursor cursor = 0;
    ASSERT_EQ(PD_Query(pd, &cursor, FD_MakeString("Contacts"), spec), 0);
    int32_t count = 0;
    EXPECT_EQ(PD_CountEntries(cursor, &count), 0);
    EXPECT_EQ(count, 3);
    FD_Handle e = 0;
    // Byte order puts capitals first, so "Bob" and "Carol" come before "alice". Moving past the
    // end reads nil with no error, and PD_ResetToEnd goes to the last entry.
    struct Step {
        const char* what;
        DIL_Error (*move)(PD_Cursor, FD_Handle*);
        const char* name;   // null: nil
    } steps[] = {
        {"reset", PD_Reset, "Bob"},    {"next", PD_Next, "Carol"}, {"next", PD_Next, "alice"},
        {"past the end", PD_Next, nullptr}, {"to the end", PD_ResetToEnd, "alice"}, {"prev", PD_Prev, "Carol"},
        {"current", PD_Entry, "Carol"},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(step.move(cursor, &e), 0) << step.what;
        if (step.name)
            EXPECT_EQ(Text(FD_GetFrameSlot(e, "name")), step.name) << step.what;
        else
            EXPECT_EQ(e, FD_NIL) << step.what;
    }
    // Moving 5 back from Carol goes before the first entry and reads nil.
    ASSERT_EQ(PD_Move(cursor, &e, -5), 0);
    EXPECT_EQ(e, FD_NIL);
    // "C" sorts between "Bob" and "Carol", and the cursor lands on Carol.
    ASSERT_EQ(PD_GotoKey(cursor, &e, FD_MakeString("C")), 0);
    EXPECT_EQ(Text(FD_GetFrameSlot(e, "name")), "Carol");

    // A range of ages (30, 31 and Bob's 99), both ends included.
    struct Range {
        int32_t begin, end, count;
    } ranges[] = {{31, 99, 2}, {31, 98, 1}, {100, 200, 0}, {0, 30, 1}};
    for (const Range& r : ranges) {
        const FD_Handle byAge = FD_MakeFrame();
        FD_SetFrameSlot(byAge, "indexPath", FD_MakeSymbol("age"));
        FD_SetFrameSlot(byAge, "beginKey", FD_MakeInt(r.begin));
        FD_SetFrameSlot(byAge, "endKey", FD_MakeInt(r.end));
        PD_Cursor ranged = 0;
        ASSERT_EQ(PD_Query(pd, &ranged, FD_MakeString("Contacts"), byAge), 0);
        int32_t n = -1;
        EXPECT_EQ(PD_CountEntries(ranged, &n), 0);
        EXPECT_EQ(n, r.count) << r.begin << ".." << r.end;
        ASSERT_EQ(PD_Reset(ranged, &e), 0);
        if (r.count) {
            // The first entry in the range is no younger than its begin key.
            EXPECT_GE(FD_GetInt(FD_GetFrameSlot(e, "age")), r.begin);
        }
        EXPECT_EQ(PD_DisposeCursor(ranged), 0);
    }

    // Deletions: by entry, by id, by lists; an entry deleted since the query reads nil.
    EXPECT_EQ(PD_DeleteEntry(pd, bob), 0);
    // Bob is already deleted, so deleting by his id fails with kErrNoEntry.
    EXPECT_EQ(PD_DeleteEntryID(pd, FD_MakeInt(added[2])), DIL_DEVICE_ERROR);
    EXPECT_EQ(PD_GetNewtonError(pd), dil2::sim::kErrNoEntry);
    // The query's first entry was Bob; the cursor now reads nil in his place rather than moving to
    // the next entry.
    ASSERT_EQ(PD_Reset(cursor, &e), 0);
    EXPECT_EQ(e, FD_NIL);
    const FD_Handle list = FD_MakeArray(0, nullptr);
    FD_AppendArraySlot(list, FD_MakeInt(added[0]));
    // Deleting Carol by id leaves only alice.
    EXPECT_EQ(PD_DeleteEntryIDList(pd, list), 0);
    ASSERT_EQ(PD_GetEntryIDs(pd, &ids), 0);
    EXPECT_EQ(FD_GetLength(ids), 1);

    // Soup information, emptying and deleting the soup.
    const FD_Handle info = FD_MakeFrame();
    FD_SetFrameSlot(info, "owner", FD_MakeString("test"));
    EXPECT_EQ(PD_SetSoupInfo(pd, info), 0);
    FD_Handle back = 0;
    ASSERT_EQ(PD_GetSoupInfo(pd, &back), 0);
    EXPECT_EQ(Text(FD_GetFrameSlot(back, "owner")), "test");
    EXPECT_EQ(PD_EmptySoup(pd), 0);
    ASSERT_EQ(PD_GetEntryIDs(pd, &ids), 0);
    EXPECT_EQ(FD_GetLength(ids), 0);
    EXPECT_EQ(PD_DeleteSoup(pd), 0);
    // With the soup deleted, the cursor fails with kErrNoCursor.
    EXPECT_EQ(PD_Reset(cursor, &e), DIL_DEVICE_ERROR);   // its soup is gone
    EXPECT_EQ(PD_GetNewtonError(pd), dil2::sim::kErrNoCursor);
    // The failed disposal still releases the handle, so the next call is refused.
    EXPECT_EQ(PD_DisposeCursor(cursor), DIL_DEVICE_ERROR);
    EXPECT_EQ(PD_DisposeCursor(cursor), PD_ERR_BAD_CURSOR);   // the handle went the first time
    EXPECT_EQ(PD_CountEntries(0, &count), PD_ERR_BAD_CURSOR);

    // The card store has no soups.
    const FD_Handle card = FD_GetArraySlot(stores, 1);
    // Slot 1 of the store list is the card store.
    EXPECT_EQ(PD_SetCurrentStore(pd, card, 0), 0);
    ASSERT_EQ(PD_GetAllSoups(pd, &soups), 0);
    EXPECT_EQ(FD_GetLength(soups), 0);
    // With its signature slot changed, the frame no longer names a store the device knows.
    FD_SetFrameSlot(card, "signature", FD_MakeInt(7));
    EXPECT_EQ(PD_SetCurrentStore(pd, card, 0), DIL_DEVICE_ERROR);
    EXPECT_EQ(PD_GetNewtonError(pd), dil2::sim::kErrNoStore);
}

TEST_F(Session, EndpointsAndTools) {
    // Only the sim tool is available; empty and null names are not.
    EXPECT_EQ(CD_CheckCTB("sim"), 0);
    EXPECT_EQ(CD_CheckCTB(""), CD_ERR_UNAVAILABLE);
    EXPECT_EQ(CD_CheckCTB(nullptr), CD_ERR_UNAVAILABLE);
    EXPECT_EQ(CD_CheckADSP(), CD_ERR_UNAVAILABLE);
    CD_Handle h = 99;
    EXPECT_EQ(CD_CreateADSP(&h, "x", nullptr), CD_ERR_UNAVAILABLE);
    EXPECT_EQ(CD_CreateCTB(&h, "modem", ""), CD_ERR_UNAVAILABLE);
    // An unknown config key is refused.
    EXPECT_EQ(CD_CreateCTB(&h, "sim", "volume=11"), CD_ERR_BAD_ARGUMENT);
    ASSERT_EQ(CD_CreateCTB(&h, "sim", ""), 0);
    // A new sim endpoint starts in the request state without StartListening.
    EXPECT_EQ(CD_GetState(h), CD_STATE_REQUEST);
    char byte;
    EXPECT_EQ(CD_Read(h, &byte, 1), CD_ERR_NOT_CONNECTED);   // not accepted yet
    EXPECT_EQ(CD_Accept(h), 0);
    // Once accepted, a read with nothing queued times out.
    EXPECT_EQ(CD_Read(h, &byte, 1), CD_ERR_TIMEOUT);          // nothing was asked
    EXPECT_EQ(CD_SetTimeout(h, -1), CD_ERR_BAD_ARGUMENT);
    EXPECT_EQ(CD_Dispose(h), 0);
    EXPECT_EQ(CD_Dispose(h), CD_ERR_BAD_ENDPOINT);
    EXPECT_EQ(CD_Read(h, &byte, 1), CD_ERR_BAD_ENDPOINT);
    // A disposed endpoint reads as closed.
    EXPECT_EQ(CD_GetState(h), CD_STATE_CLOSED);
    CD_Shutdown();
    // After shutdown no endpoint can be made; TearDown then shuts down again.
    EXPECT_EQ(CD_CreateCTB(&h, "sim", ""), CD_ERR_NOT_STARTED);
}

// The device's request reader: messages split anywhere, requests before
// the session's hello, bytes that are not the protocol.
TEST(Device, ReadsRequestsSplitAnywhere) {
    dil2::sim::Device device;
    dil2::wire::PayloadWriter hello;
    hello.Int(1);
    std::vector<uint8_t> bytes = hello.Message("sess");
    dil2::wire::PayloadWriter status;
    status.Text("abc");   // 7 bytes: one padding byte follows
    const std::vector<uint8_t> second = status.Message("stat");
    bytes.insert(bytes.end(), second.begin(), second.end());
    // Fed one byte at a time, the device still finds both messages.
    for (uint8_t b : bytes) device.Feed(&b, 1);
    EXPECT_EQ(device.statusText(), "abc");
    EXPECT_EQ(device.requests(), 2u);
    EXPECT_FALSE(device.Closed());

    dil2::sim::Device early;
    // A name request with no hello before it.
    const std::vector<uint8_t> name = dil2::wire::PayloadWriter().Message("name");
    early.Feed(name.data(), name.size());
    const std::vector<uint8_t> reply = early.TakeOutput();
    // The reply is 20 bytes, with the device's error code in the last 4.
    ASSERT_EQ(reply.size(), 20u);
    dil2::wire::PayloadReader code(reply.data() + 16, 4);
    EXPECT_EQ(code.Int(), dil2::sim::kErrNotConnected);

    dil2::sim::Device garbage;
    const char noise[] = "GET / HTTP/1.1\r\n\r\n";
    // sizeof includes the trailing zero byte. Given bytes that are not a message, the device
    // closes and answers nothing.
    garbage.Feed(reinterpret_cast<const uint8_t*>(noise), sizeof noise);
    EXPECT_TRUE(garbage.Closed());
    EXPECT_EQ(garbage.OutputSize(), 0u);
}

}  // namespace
