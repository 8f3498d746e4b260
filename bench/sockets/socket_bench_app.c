/* The runtime side of the socket benchmark: loopback throughput (one
   connection, the same megabytes each way as the plain program), connection
   rate (listen, connect, both connected, close both), and the processor time
   of an idle application holding 100 open connections. Writes "name value"
   lines to "bench.txt". */
#include "morvane.h"

#include "../../tests/support/appcode/winapi.h"
#include "../../tests/support/appcode/resultlog.h"
#include "../../tests/support/appcode/pump.h"
#include "../../tests/support/appcode/cputime.h"

extern const uint8_t kApp[];
/* kTestSocketClass is the class number given to RuntimeNewObject; kDeadline and kRecheck are the
   second and third arguments of every Pump wait except the idle one. */
enum {
    kTestSocketClass = 3,
    kMegabytes = 64,
    kConnections = 1000,
    kIdlePairs = 100,
    kDeadline = 120000,
    kRecheck = 20
};

/* Per-socket state set by the On... handlers: bytes received so far, a connected flag and an error
   count. */
typedef struct {
    ObjectHandle socket;
    unsigned received;
    int connected, errors;
} Peer;

static Peer servers[kIdlePairs], clients[kIdlePairs];
/* The pair that Holds tests; the idle phase moves them along the arrays. */
static Peer *server, *client;

/* Linear search of both arrays; a socket in neither gives 0, and the handlers then ignore it. */
static Peer* Find(ObjectHandle s) {
    int i;
    for (i = 0; i < kIdlePairs; ++i) {
        if (servers[i].socket == s) return &servers[i];
        if (clients[i].socket == s) return &clients[i];
    }
    return 0;
}

void OnConnected(ObjectHandle s) {
    Peer* p = Find(s);
    if (p) p->connected = 1;
}

void OnError(ObjectHandle s) {
    Peer* p = Find(s);
    if (p) ++p->errors;
}

void OnDataAvailable(ObjectHandle s) {
    Peer* p = Find(s);
    /* The data is read and released even for a socket Find does not know. */
    StringHandle got = SocketReadAll(s);
    if (p && got) p->received += (unsigned)got->length;
    if (got) RuntimeUnlockString(got);
}

void OnSendComplete(ObjectHandle s) {}

/* Holds gives 0 for kNever; the idle wait uses it. */
enum { kNever, kBothConnected, kServerHasAll, kClientHasAll };
/* Byte target for kServerHasAll and kClientHasAll, set to 64 << 20 = 67,108,864. */
static unsigned total;

static int Holds(int condition) {
    switch (condition) {
        case kBothConnected:
            return server->connected && client->connected;
        case kServerHasAll:
            return server->received >= total;
        case kClientHasAll:
            return client->received >= total;
        default:
            return 0;
    }
}

/* The port is kept as an int32 inside the socket object at VX_SOCKET_PORT_OFFSET; the start-up
   loop reads the bound port back the same way. */
static void SetPort(Peer* p, int port) { *(int32_t*)((char*)p->socket + VX_SOCKET_PORT_OFFSET) = port; }

/* Clears the flags first, so the result reflects only errors reported during this SocketListen: 1
   if there were none. */
static int Listen(Peer* p, int port) {
    p->errors = p->connected = 0;
    SetPort(p, port);
    SocketListen(p->socket);
    return p->errors == 0;
}

/* Flags are cleared before connecting so kBothConnected waits on this connection, not an earlier
   one. */
static void Connect(Peer* p, int port) {
    StringHandle a = VEXABuildString("127.0.0.1", 9);
    p->connected = p->errors = 0;
    socketDirectConnect(p->socket, a, port);
    RuntimeUnlockString(a);
}

void AppMain(void) {
    static char megabyte[1 << 20];
    StringHandle block;
    int port = 0, i, ok = 1;
    unsigned start;
    OpenResultFile("bench.txt");
    RuntimeInit(kApp);
    for (i = 0; i < kIdlePairs; ++i) {
        servers[i].socket = RuntimeNewObject(kTestSocketClass);
        clients[i].socket = RuntimeNewObject(kTestSocketClass);
    }
    server = &servers[0];
    client = &clients[0];
    /* Tries up to 200 ports from 30000 + GetTickCount() % 20000, one apart, so within
       30000..50198, and keeps the first that listens without error; if none does, port stays 0. */
    for (i = 0; i < 200 && !port; ++i)
        if (Listen(server, 30000 + (int)(GetTickCount() % 20000) + i))
            port = *(int32_t*)((char*)server->socket + VX_SOCKET_PORT_OFFSET);
    Connect(client, port);
    /* ok keeps the AND of every timed wait and is reported as all_done. */
    ok &= Pump(kBothConnected, kDeadline, kRecheck);

    /* Throughput: 64 MB from the client to the server, then back. */
    for (i = 0; i < (int)sizeof megabyte; ++i) megabyte[i] = (char)i;
    /* One 1 MiB string, filled with the byte pattern i mod 256, is written 64 times in each
       direction. */
    block = VEXABuildString(megabyte, sizeof megabyte);
    total = kMegabytes << 20;
    start = GetTickCount();
    for (i = 0; i < kMegabytes; ++i) SocketWrite(client->socket, block);
    ok &= Pump(kServerHasAll, kDeadline, kRecheck);
    for (i = 0; i < kMegabytes; ++i) SocketWrite(server->socket, block);
    ok &= Pump(kClientHasAll, kDeadline, kRecheck);
    /* The figure spans both directions, writes and waits together. */
    Line("throughput_ms", GetTickCount() - start);
    RuntimeUnlockString(block);
    socketClose(client->socket);
    socketClose(server->socket);

    /* Connection rate. */
    start = GetTickCount();
    /* Each cycle reuses pair 0 and the same port. */
    for (i = 0; i < kConnections; ++i) {
        Listen(server, port);
        Connect(client, port);
        ok &= Pump(kBothConnected, kDeadline, kRecheck);
        socketClose(client->socket);
        socketClose(server->socket);
    }
    Line("connections_ms", GetTickCount() - start);

    /* 100 open, idle connections; the application waits for messages. */
    for (i = 0; i < kIdlePairs; ++i) {
        /* Every idle pair listens on the same port in turn, pair 0 included. */
        server = &servers[i];
        client = &clients[i];
        Listen(server, port);
        Connect(client, port);
        ok &= Pump(kBothConnected, kDeadline, kRecheck);
    }
    {
        /* Processor and wall time are taken just around the idle wait. */
        unsigned cpu = CpuMilliseconds(), wall = GetTickCount();
        Pump(kNever, 5000, 1000);
        Line("idle_cpu_ms", CpuMilliseconds() - cpu);
        Line("idle_wall_ms", GetTickCount() - wall);
    }
    Line("all_done", ok);
    for (i = 0; i < kIdlePairs; ++i) {
        RuntimeUnlockObject(servers[i].socket);
        RuntimeUnlockObject(clients[i].socket);
    }
    CloseHandle(out);
}
