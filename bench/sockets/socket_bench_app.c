/* The runtime side of the socket benchmark: loopback throughput (one
   connection, the same megabytes each way as the plain program), connection
   rate (listen, connect, both connected, close both), and the processor time
   of an idle application holding 100 open connections. Writes "name value"
   lines to "bench.txt". */
#include "morvane.h"

#define WINAPI __attribute__((stdcall))
typedef void* HANDLE;
typedef struct {
    HANDLE window;
    unsigned message, wParam, lParam, time;
    int x, y;
} MSG;
typedef struct {
    unsigned low, high;
} FILETIME;
HANDLE WINAPI CreateFileA(const char*, unsigned, unsigned, void*, unsigned, unsigned, HANDLE);
int WINAPI WriteFile(HANDLE, const void*, unsigned, unsigned*, void*);
int WINAPI CloseHandle(HANDLE);
unsigned WINAPI GetTickCount(void);
HANDLE WINAPI GetCurrentProcess(void);
int WINAPI GetProcessTimes(HANDLE, FILETIME*, FILETIME*, FILETIME*, FILETIME*);
int WINAPI PeekMessageA(MSG*, HANDLE, unsigned, unsigned, unsigned);
int WINAPI DispatchMessageA(const MSG*);
unsigned WINAPI MsgWaitForMultipleObjects(unsigned, const HANDLE*, int, unsigned, unsigned);

extern const uint8_t kApp[];
enum { kTestSocketClass = 3, kMegabytes = 64, kConnections = 1000, kIdlePairs = 100, kDeadline = 120000 };

typedef struct {
    ObjectHandle socket;
    unsigned received;
    int connected, errors;
} Peer;

static HANDLE out;
static Peer servers[kIdlePairs], clients[kIdlePairs];
static Peer *server, *client;

static void Log(const char* text) {
    unsigned written, n = 0;
    while (text[n]) ++n;
    WriteFile(out, text, n, &written, 0);
}

static void Line(const char* what, unsigned v) {
    char digits[12];
    int i = 11;
    digits[i] = 0;
    do {
        digits[--i] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    Log(what);
    Log(" ");
    Log(digits + i);
    Log("\n");
}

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
    StringHandle got = SocketReadAll(s);
    if (p && got) p->received += (unsigned)got->length;
    if (got) RuntimeUnlockString(got);
}

void OnSendComplete(ObjectHandle s) {}

enum { kNever, kBothConnected, kServerHasAll, kClientHasAll };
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

static int Pump(int condition, unsigned milliseconds, unsigned wait) {
    unsigned start = GetTickCount();
    MSG message;
    while (!Holds(condition)) {
        if (GetTickCount() - start >= milliseconds) return 0;
        if (PeekMessageA(&message, 0, 0, 0, 1))
            DispatchMessageA(&message);
        else
            MsgWaitForMultipleObjects(0, 0, 0, wait, 0x04FF);
    }
    return 1;
}

static void SetPort(Peer* p, int port) { *(int32_t*)((char*)p->socket + VX_SOCKET_PORT_OFFSET) = port; }

static int Listen(Peer* p, int port) {
    p->errors = p->connected = 0;
    SetPort(p, port);
    SocketListen(p->socket);
    return p->errors == 0;
}

static void Connect(Peer* p, int port) {
    StringHandle a = VEXABuildString("127.0.0.1", 9);
    p->connected = p->errors = 0;
    socketDirectConnect(p->socket, a, port);
    RuntimeUnlockString(a);
}

static unsigned CpuMilliseconds(void) {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return kernel.low / 10000 + user.low / 10000;
}

void AppMain(void) {
    static char megabyte[1 << 20];
    StringHandle block;
    int port = 0, i, ok = 1;
    unsigned start;
    out = CreateFileA("bench.txt", 0x40000000, 0, 0, 2, 0x80, 0);
    RuntimeInit(kApp);
    for (i = 0; i < kIdlePairs; ++i) {
        servers[i].socket = RuntimeNewObject(kTestSocketClass);
        clients[i].socket = RuntimeNewObject(kTestSocketClass);
    }
    server = &servers[0];
    client = &clients[0];
    for (i = 0; i < 200 && !port; ++i)
        if (Listen(server, 30000 + (int)(GetTickCount() % 20000) + i))
            port = *(int32_t*)((char*)server->socket + VX_SOCKET_PORT_OFFSET);
    Connect(client, port);
    ok &= Pump(kBothConnected, kDeadline, 20);

    /* Throughput: 64 MB from the client to the server, then back. */
    for (i = 0; i < (int)sizeof megabyte; ++i) megabyte[i] = (char)i;
    block = VEXABuildString(megabyte, sizeof megabyte);
    total = kMegabytes << 20;
    start = GetTickCount();
    for (i = 0; i < kMegabytes; ++i) SocketWrite(client->socket, block);
    ok &= Pump(kServerHasAll, kDeadline, 20);
    for (i = 0; i < kMegabytes; ++i) SocketWrite(server->socket, block);
    ok &= Pump(kClientHasAll, kDeadline, 20);
    Line("throughput_ms", GetTickCount() - start);
    RuntimeUnlockString(block);
    socketClose(client->socket);
    socketClose(server->socket);

    /* Connection rate. */
    start = GetTickCount();
    for (i = 0; i < kConnections; ++i) {
        Listen(server, port);
        Connect(client, port);
        ok &= Pump(kBothConnected, kDeadline, 20);
        socketClose(client->socket);
        socketClose(server->socket);
    }
    Line("connections_ms", GetTickCount() - start);

    /* 100 open, idle connections; the application waits for messages. */
    for (i = 0; i < kIdlePairs; ++i) {
        server = &servers[i];
        client = &clients[i];
        Listen(server, port);
        Connect(client, port);
        ok &= Pump(kBothConnected, kDeadline, 20);
    }
    {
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
