/* The host-name test application: a server listening on a loopback port and
   clients that reach it by names the test's own hosts file gives, plus a
   name nothing resolves. Runs inside the test's private network namespace
   (names_test.sh). One line per result goes to "result.txt"; handlers log
   each socket's events as letters: C Connected, E Error, D DataAvailable,
   S SendComplete. */
#include "morvane.h"

#include "../../support/appcode/winapi.h"
#include "../../support/appcode/resultlog.h"
#include "../../support/appcode/pump.h"

extern const uint8_t kApp[];
enum { kNamedSocketClass = 3, kDeadline = 20000, kRecheck = 20, kMaxRecords = 4, kLogSize = 32 };

typedef struct {
    ObjectHandle socket;
    char log[kLogSize];
    int logLength;
    char data[64];
    int dataLength;
    const char* reply; /* written back on DataAvailable */
} Record;

static Record records[kMaxRecords];

static void TextLine(const char* what, const char* text) {
    Log(what);
    Log(" ");
    Log(text);
    Log("\r\n");
}

/* A string handle's text as a line; nil is empty. */
static void StringLine(const char* what, StringHandle s) {
    TextLine(what, s ? (const char*)s->text + 1 : "");
    if (s) RuntimeUnlockString(s);
}

static StringHandle Text(const char* t) { return VEXABuildString(t, (int32_t)Length(t)); }

static Record* Find(ObjectHandle s) {
    int i;
    for (i = 0; i < kMaxRecords; ++i)
        if (records[i].socket == s) return &records[i];
    return 0;
}

static Record* NewSocket(void) {
    int i;
    for (i = 0; i < kMaxRecords; ++i) {
        if (!records[i].socket) {
            records[i].socket = RuntimeNewObject(kNamedSocketClass);
            return &records[i];
        }
    }
    return 0;
}

static void Release(Record* r) {
    char* bytes = (char*)r;
    unsigned k;
    if (r->socket) RuntimeUnlockObject(r->socket);
    for (k = 0; k < sizeof *r; ++k) bytes[k] = 0;
}

static void Note(Record* r, char event) {
    /* Repeated DataAvailable events are one letter: how the bytes are cut is the network's. */
    if (event == 'D' && r->logLength && r->log[r->logLength - 1] == 'D') return;
    if (r->logLength < kLogSize - 1) {
        r->log[r->logLength++] = event;
        r->log[r->logLength] = 0;
    }
}

void OnConnected(ObjectHandle s) {
    Record* r = Find(s);
    if (r) Note(r, 'C');
}

void OnError(ObjectHandle s) {
    Record* r = Find(s);
    if (r) Note(r, 'E');
}

void OnSendComplete(ObjectHandle s) {
    Record* r = Find(s);
    if (r) Note(r, 'S');
}

void OnDataAvailable(ObjectHandle s) {
    Record* r = Find(s);
    StringHandle got;
    int32_t i;
    if (!r) return;
    Note(r, 'D');
    got = SocketReadAll(s);
    for (i = 0; got && i < got->length && r->dataLength < (int)sizeof r->data - 1; ++i)
        r->data[r->dataLength++] = (char)got->text[1 + i];
    r->data[r->dataLength] = 0;
    if (got) RuntimeUnlockString(got);
    if (r->reply) {
        StringHandle reply = Text(r->reply);
        SocketWrite(s, reply);
        RuntimeUnlockString(reply);
        r->reply = 0;
    }
}

static Record *server, *client;

static int Has(Record* r, char event) {
    int i;
    for (i = 0; i < r->logLength; ++i)
        if (r->log[i] == event) return 1;
    return 0;
}

enum { kBothConnected, kClientHasReply };

static int Holds(int condition) {
    if (condition == kBothConnected) return Has(server, 'C') && Has(client, 'C');
    return client->dataLength > 0;
}

static void Connect(Record* r, const char* address, int port) {
    StringHandle a = Text(address);
    socketDirectConnect(r->socket, a, port);
    RuntimeUnlockString(a);
}

/* Listens on the first free port from the process's base port; the port. */
static int Listen(Record* r) {
    int base = 20000 + (int)((GetCurrentProcessId() * 37u) % 20000u), i;
    for (i = 0; i < 50; ++i) {
        *(int32_t*)((char*)r->socket + VX_SOCKET_PORT_OFFSET) = base + i;
        r->logLength = 0;
        r->log[0] = 0;
        SocketListen(r->socket);
        if (!Has(r, 'E')) return base + i;
    }
    return 0;
}

/* A client reaches the listener through a name of the hosts file, both ways. */
static void Named(const char* label, const char* name) {
    int port;
    server = NewSocket();
    client = NewSocket();
    port = Listen(server);
    Connect(client, name, port);
    Log(label);
    Line(" connected", Pump(kBothConnected, kDeadline, kRecheck));
    Log(label);
    StringLine(" remote address", socketRemoteAddressGetter(server->socket, 0));
    server->reply = "reply";
    {
        StringHandle hello = Text("hello");
        SocketWrite(client->socket, hello);
        RuntimeUnlockString(hello);
    }
    Pump(kClientHasReply, kDeadline, kRecheck);
    Log(label);
    TextLine(" server got", server->data);
    Log(label);
    TextLine(" client got", client->data);
    Log(label);
    TextLine(" client events", client->log);
    Release(server);
    Release(client);
}

/* A name nothing resolves fails in Connect itself, before any message. */
static void Unresolved(const char* label, const char* name) {
    client = NewSocket();
    Connect(client, name, 80);
    Log(label);
    TextLine(" events", client->log);
    Log(label);
    Line(" code", socketLastErrorCode(client->socket));
    Log(label);
    StringLine(" message", socketLastErrorMessage(client->socket));
    Log(label);
    Line(" state", socketPPPStatusGetter(client->socket, 0));
    Release(client);
}

void AppMain(void) {
    OpenResults();
    RuntimeInit(kApp);
    Named("made-up name", "vx-test-host.invalid");
    Named("name in other letter case", "VX-Test-Host.Invalid");
    Unresolved("unknown name", "vx-no-such-host.invalid");
    Log("done\r\n");
    CloseHandle(out);
}
