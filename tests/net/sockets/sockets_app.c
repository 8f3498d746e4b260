/* The socket test application: servers and clients in one process on the
   loopback interface. Each case drives its sockets with its own message
   pump until a condition holds or a deadline passes, and writes one line
   per result to "result.txt". Handlers log the events of each socket as
   letters: C Connected, E Error, D DataAvailable, S SendComplete. */
#include "morvane.h"

#include "../../support/appcode/winapi.h"
#include "../../support/appcode/resultlog.h"
#include "../../support/appcode/pump.h"

typedef struct {
    unsigned cb, pageFaults;
    unsigned peakWorkingSet, workingSet, peakPagedPool, pagedPool, peakNonPaged, nonPaged, pagefile, peakPagefile;
    unsigned privateUsage;
} MEMORY;
typedef struct {
    unsigned short family, port;
    unsigned address;
    char zero[8];
} SOCKADDR;
int WINAPI GetProcessHandleCount(HANDLE, unsigned*);
int WINAPI K32GetProcessMemoryInfo(HANDLE, MEMORY*, unsigned);
HANDLE WINAPI FindWindowExA(HANDLE, HANDLE, const char*, const char*);
int WINAPI WSAStartup(unsigned short, void*);
unsigned WINAPI socket(int, int, int);
int WINAPI bind(unsigned, const SOCKADDR*, int);
int WINAPI getsockname(unsigned, SOCKADDR*, int*);
int WINAPI closesocket(unsigned);
int WINAPI listen(unsigned, int);
int WINAPI connect(unsigned, const SOCKADDR*, int);
unsigned WINAPI accept(unsigned, SOCKADDR*, int*);
int WINAPI send(unsigned, const char*, int, int);
int WINAPI ioctlsocket(unsigned, long, unsigned*);

extern const uint8_t kApp[];
enum { kTestSocketClass = 3, kDeadline = 20000, kRecheck = 20, kMaxRecords = 16, kLogSize = 64 };
enum { kReadNone, kReadAll, kReadInError, kReadAndPoll, kCloseInData, kReleaseInConnected, kReconnectInError };

/* What one socket saw and how its handlers behave. */
typedef struct {
    ObjectHandle socket;
    int mode;
    char log[kLogSize];
    int logLength;
    char data[256];
    int dataLength;
    unsigned received;
    unsigned mismatches;
    int depth, maxDepth;
    int errors;
    unsigned errorTick; /* when Error was first raised */
    const char* reply;  /* written back on DataAvailable */
} Record;

static Record records[kMaxRecords];
static int basePort;
static StringHandle loopback;
static int reconnectPort;

static void TextLine(const char* what, const char* text) {
    Log(what);
    Log(" ");
    Log(text);
    Log("\r\n");
}

/* ---- strings ---- */

static StringHandle Text(const char* t) { return VEXABuildString(t, (int32_t)Length(t)); }

static int Same(StringHandle s, const char* t) {
    int32_t n = s ? s->length : 0, i;
    if (n != (int32_t)Length(t)) return 0;
    for (i = 0; i < n; ++i)
        if ((char)s->text[1 + i] != t[i]) return 0;
    return 1;
}

/* The payload byte at position i of a long transfer. */
static unsigned char Pattern(unsigned i) { return (unsigned char)(i * 7u + i / 251u); }

/* ---- records ---- */

static Record* Find(ObjectHandle s) {
    int i;
    for (i = 0; i < kMaxRecords; ++i)
        if (records[i].socket == s) return &records[i];
    return 0;
}

static Record* NewSocket(int mode) {
    int i;
    for (i = 0; i < kMaxRecords; ++i) {
        if (!records[i].socket) {
            Record* r = &records[i];
            char* bytes = (char*)r;
            unsigned k;
            for (k = 0; k < sizeof *r; ++k) bytes[k] = 0;
            r->socket = RuntimeNewObject(kTestSocketClass);
            r->mode = mode;
            return r;
        }
    }
    return 0;
}

static void Release(Record* r) {
    if (r->socket) RuntimeUnlockObject(r->socket);
    r->socket = 0;
}

static void Note(Record* r, char event) {
    if (r->logLength < kLogSize - 1) {
        /* Repeated DataAvailable events are one letter: how the bytes are cut is the network's. */
        if (!(event == 'D' && r->logLength && r->log[r->logLength - 1] == 'D')) r->log[r->logLength++] = event;
        r->log[r->logLength] = 0;
    }
}

static void Take(Record* r, StringHandle s) {
    int32_t n = s ? s->length : 0, i;
    for (i = 0; i < n; ++i) {
        char ch = (char)s->text[1 + i];
        if (r->dataLength < (int)sizeof r->data - 1) r->data[r->dataLength++] = ch;
        if ((unsigned char)ch != Pattern(r->received)) ++r->mismatches;
        ++r->received;
    }
    r->data[r->dataLength] = 0;
    if (s) RuntimeUnlockString(s);
}

/* ---- handlers ---- */

void OnConnected(ObjectHandle s) {
    Record* r = Find(s);
    if (!r) return;
    Note(r, 'C');
    if (r->mode == kReleaseInConnected) Release(r);
}

void OnError(ObjectHandle s) {
    Record* r = Find(s);
    if (!r) return;
    Note(r, 'E');
    if (!r->errors) r->errorTick = GetTickCount();
    ++r->errors;
    if (r->mode == kReadInError) Take(r, SocketReadAll(s));
    if (r->mode == kReconnectInError && r->errors == 1) {
        StringHandle message = Text("written after reconnecting");
        socketDirectConnect(s, loopback, reconnectPort);
        SocketWrite(s, message);
        RuntimeUnlockString(message);
    }
}

void OnDataAvailable(ObjectHandle s) {
    Record* r = Find(s);
    if (!r) return;
    Note(r, 'D');
    ++r->depth;
    if (r->depth > r->maxDepth) r->maxDepth = r->depth;
    if (r->mode == kReadAll || r->mode == kReadAndPoll || r->mode == kReconnectInError) Take(r, SocketReadAll(s));
    if (r->mode == kReadAndPoll) socketPoll(s);
    if (r->mode == kCloseInData) socketClose(s);
    if (r->reply) {
        StringHandle reply = Text(r->reply);
        SocketWrite(s, reply);
        RuntimeUnlockString(reply);
        r->reply = 0;
    }
    --r->depth;
}

void OnSendComplete(ObjectHandle s) {
    Record* r = Find(s);
    if (r) Note(r, 'S');
}

/* ---- pumping ---- */

/* What a pump waits for (the image format holds no code addresses, so no
   function pointers). */
enum {
    kNever,
    kBothConnected,
    kClientFailed,
    kServerFailed,
    kClientHasReply,
    kClientClosed,
    kSlowDone,
    kAllEchoed,
    kCurrentConnected,
    kOtherHasData,
    kClientHasData,
    kClientConnected,
    kUnanswered
};

static int Never(void) { return 0; }

static Record *server, *client, *other;

static int Has(Record* r, char event) {
    int i;
    for (i = 0; i < r->logLength; ++i)
        if (r->log[i] == event) return 1;
    return 0;
}

static int BothConnected(void) { return Has(server, 'C') && Has(client, 'C'); }
static int ClientFailed(void) { return client->errors > 0; }
static int ServerFailed(void) { return server->errors > 0; }

/* Port is a stored field that compiled code writes in place. */
static void SetPort(Record* r, int port) { *(int32_t*)((char*)r->socket + VX_SOCKET_PORT_OFFSET) = port; }

/* Listens on the first free port from the process's base port; the port. */
static int ListenSomewhere(Record* r) {
    int i;
    for (i = 0; i < 50; ++i) {
        int port = basePort + i;
        r->errors = 0;
        r->logLength = 0;
        r->log[0] = 0;
        SetPort(r, port);
        SocketListen(r->socket);
        if (!r->errors) return port;
    }
    return 0;
}

static void Connect(Record* r, const char* address, int port) {
    StringHandle a = Text(address);
    socketDirectConnect(r->socket, a, port);
    if (a) RuntimeUnlockString(a);
}

static void WriteText(Record* r, const char* text) {
    StringHandle s = Text(text);
    SocketWrite(r->socket, s);
    if (s) RuntimeUnlockString(s);
}

static void WritePattern(Record* r, unsigned from, unsigned n) {
    StringHandle s;
    unsigned i;
    /* Built in one piece: the runtime's strings hold any byte. */
    static char chunk[1 << 16];
    while (n) {
        unsigned take = n < sizeof chunk ? n : sizeof chunk;
        for (i = 0; i < take; ++i) chunk[i] = (char)Pattern(from + i);
        s = VEXABuildString(chunk, (int32_t)take);
        SocketWrite(r->socket, s);
        RuntimeUnlockString(s);
        from += take;
        n -= take;
    }
}

/* A connected pair: server listening on a free port, client connected to it. */
static int Pair(int serverMode, int clientMode, const char* address) {
    int port;
    server = NewSocket(serverMode);
    client = NewSocket(clientMode);
    port = ListenSomewhere(server);
    if (!port) return 0;
    Connect(client, address, port);
    return Pump(kBothConnected, kDeadline, kRecheck) ? port : 0;
}

static void EndPair(void) {
    Release(server);
    Release(client);
}

/* ---- cases ---- */

static int ClientHasReply(void) { return client->dataLength >= (int)Length("reply from server") && Has(client, 'S'); }

static void BothWays(void) {
    int port = Pair(kReadAll, kReadAll, "localhost");
    Line("both ways connected", port != 0);
    Line("server state", socketPPPStatusGetter(server->socket, 0));
    Line("client state", socketPPPStatusGetter(client->socket, 0));
    {
        StringHandle remote = socketRemoteAddressGetter(server->socket, 0);
        Line("remote address is loopback", Same(remote, "127.0.0.1"));
        if (remote) RuntimeUnlockString(remote);
    }
    server->reply = "reply from server";
    WriteText(client, "hello from client");
    Pump(kClientHasReply, kDeadline, kRecheck);
    TextLine("server got", server->data);
    TextLine("client got", client->data);
    TextLine("client events", client->log);
    TextLine("server events", server->log);
    Line("plug-in events of the client", socketGetEvents(client->socket));
    Line("plug-in events after asking", socketGetEvents(client->socket));
    {
        /* Read with a count beyond the buffer returns the whole buffer. */
        StringHandle ahead, part, rest;
        client->mode = kReadNone;
        server->reply = "0123456789";
        WriteText(client, "more");
        Pump(kNever, 300, kRecheck);
        ahead = socketLookahead(client->socket);
        part = pluginSocketRead(client->socket, 4);
        rest = SocketRead(client->socket, 1000);
        Line("lookahead keeps the bytes", Same(ahead, "0123456789"));
        Line("read 4", Same(part, "0123"));
        Line("read beyond the buffer", Same(rest, "456789"));
        if (ahead) RuntimeUnlockString(ahead);
        if (part) RuntimeUnlockString(part);
        if (rest) RuntimeUnlockString(rest);
    }
    EndPair();
}

static void Refused(void) {
    /* A socket bound to a loopback port without listening: connecting to it is refused. */
    char data[512];
    SOCKADDR a = {2, 0, 0x0100007F, {0}};
    int n = sizeof a;
    unsigned blocker;
    WSAStartup(0x0101, data);
    blocker = socket(2, 1, 0);
    bind(blocker, &a, sizeof a);
    getsockname(blocker, &a, &n);
    client = NewSocket(kReadAll);
    Connect(client, "127.0.0.1", ((a.port & 0xFF) << 8) | (a.port >> 8));
    Pump(kClientFailed, kDeadline, kRecheck);
    TextLine("refused events", client->log);
    Line("refused code", socketLastErrorCode(client->socket));
    {
        StringHandle m = socketLastErrorMessage(client->socket);
        TextLine("refused message", m ? (const char*)m->text + 1 : "");
        if (m) RuntimeUnlockString(m);
    }
    Line("refused state", socketPPPStatusGetter(client->socket, 0));
    Release(client);
    closesocket(blocker);

    /* An empty address resolves to nothing, at once. */
    client = NewSocket(kReadAll);
    Connect(client, "", 80);
    TextLine("empty address events", client->log);
    Line("empty address code", socketLastErrorCode(client->socket));
    Release(client);
}

static int ClientClosed(void) { return client->errors > 0; }
static int ClientConnected(void) { return Has(client, 'C'); }

static void PeerClosesWithDataInFlight(void) {
    /* The client reads nothing until the close: everything that was sent
       before it must still be there in its Error handler. */
    const unsigned size = 300000;
    Pair(kReadNone, kReadInError, "127.0.0.1");
    WritePattern(server, 0, size);
    Pump(kNever, 0, kRecheck);
    {
        /* Close once the server's buffer has been handed to the system. */
        unsigned start = GetTickCount();
        MSG message;
        while (!Has(server, 'S') && GetTickCount() - start < kDeadline) {
            if (PeekMessageA(&message, 0, 0, 0, 1))
                DispatchMessageA(&message);
            else
                MsgWaitForMultipleObjects(0, 0, 0, 20, 0x04FF);
        }
    }
    socketClose(server->socket);
    Pump(kClientClosed, kDeadline, kRecheck);
    TextLine("closing peer client events", client->log);
    Line("closing peer bytes before the close", client->received);
    Line("closing peer bytes wrong", client->mismatches);
    Line("closing peer code", socketLastErrorCode(client->socket));
    Line("closing peer state", socketPPPStatusGetter(client->socket, 0));
    EndPair();

    /* A plain peer writes as much as the system takes without a reader and
       closes, all while the client processes no message: the close is
       already known when the first of the data is read. */
    {
        char data[512];
        SOCKADDR a = {2, 0, 0x0100007F, {0}};
        int n = sizeof a, sent = 0, i;
        unsigned listener, peer, on = 1;
        static char chunk[4096];
        WSAStartup(0x0101, data);
        listener = socket(2, 1, 0);
        bind(listener, &a, sizeof a);
        listen(listener, 1);
        getsockname(listener, &a, &n);
        client = NewSocket(kReadInError);
        Connect(client, "127.0.0.1", ((a.port & 0xFF) << 8) | (a.port >> 8));
        Pump(kClientConnected, kDeadline, kRecheck);
        peer = accept(listener, 0, 0);
        ioctlsocket(peer, 0x8004667E /* FIONBIO */, &on);
        for (i = 0; i < 256; ++i) {
            int k, got;
            for (k = 0; k < (int)sizeof chunk; ++k) chunk[k] = (char)Pattern((unsigned)(sent + k));
            got = send(peer, chunk, sizeof chunk, 0);
            if (got <= 0) break;
            sent += got;
        }
        closesocket(peer);
        closesocket(listener);
        Pump(kClientClosed, kDeadline, kRecheck);
        Line("plain peer bytes lost", sent - (int)client->received);
        Line("plain peer bytes wrong", client->mismatches);
        TextLine("plain peer client events", client->log);
        Release(client);
    }
}

/* A listener that never accepts, with its queue full: the system drops
   further attempts without an answer. Started first, checked last, as the
   answer time-out is 30 seconds. */
static Record* unanswered;
static unsigned noAnswerListener, noAnswerFillers[4], noAnswerStart;

static void StartNoAnswer(void) {
    char data[512];
    SOCKADDR a = {2, 0, 0x0100007F, {0}};
    int n = sizeof a, i;
    unsigned on = 1;
    WSAStartup(0x0101, data);
    noAnswerListener = socket(2, 1, 0);
    bind(noAnswerListener, &a, sizeof a);
    listen(noAnswerListener, 1);
    getsockname(noAnswerListener, &a, &n);
    for (i = 0; i < 4; ++i) {
        noAnswerFillers[i] = socket(2, 1, 0);
        ioctlsocket(noAnswerFillers[i], 0x8004667E /* FIONBIO */, &on);
        connect(noAnswerFillers[i], &a, sizeof a);
    }
    unanswered = NewSocket(kReadNone);
    noAnswerStart = GetTickCount();
    Connect(unanswered, "127.0.0.1", ((a.port & 0xFF) << 8) | (a.port >> 8));
}

static int Unanswered(void) { return unanswered->errors > 0; }

static void FinishNoAnswer(void) {
    int i;
    Pump(kUnanswered, 60000, kRecheck);
    TextLine("no answer events", unanswered->log);
    Line("no answer code", socketLastErrorCode(unanswered->socket));
    {
        StringHandle m = socketLastErrorMessage(unanswered->socket);
        TextLine("no answer message", m ? (const char*)m->text + 1 : "");
        if (m) RuntimeUnlockString(m);
    }
    /* Not before the time-out (the timer may come a little early, never 5 s). */
    Line("no answer not before 25 seconds", unanswered->errors && unanswered->errorTick - noAnswerStart >= 25000);
    Release(unanswered);
    for (i = 0; i < 4; ++i) closesocket(noAnswerFillers[i]);
    closesocket(noAnswerListener);
}

static unsigned slowTotal;
static int SlowDone(void) { return client->received >= slowTotal && Has(server, 'S'); }

static void SlowReader(void) {
    /* 8 MB written at once; the client takes 4 KB per turn of its loop. */
    unsigned start;
    MSG message;
    slowTotal = 8u << 20;
    Pair(kReadNone, kReadNone, "127.0.0.1");
    WritePattern(server, 0, slowTotal);
    start = GetTickCount();
    while (!SlowDone() && GetTickCount() - start < 120000) {
        unsigned before = client->received;
        Take(client, SocketRead(client->socket, 4096));
        if (PeekMessageA(&message, 0, 0, 0, 1)) DispatchMessageA(&message);
        /* Waits only when it has read everything there was. */
        else if (client->received - before < 4096)
            MsgWaitForMultipleObjects(0, 0, 0, 20, 0x04FF);
    }
    Line("slow reader bytes", client->received);
    Line("slow reader bytes wrong", client->mismatches);
    TextLine("slow reader server events", server->log);
    EndPair();
}

static Record* clients[3];
static Record* servers[3];
static int AllEchoed(void) {
    int i;
    for (i = 0; i < 3; ++i)
        if (!clients[i]->dataLength) return 0;
    return 1;
}
static int current;
static int CurrentConnected(void) { return Has(servers[current], 'C') && Has(clients[current], 'C'); }

static void SeveralClients(void) {
    /* One port: a listener accepts one client and stops listening; the
       next listener takes the port for the next client. */
    static const char* names[3] = {"first", "second", "third"};
    static const char* replies[3] = {"to first", "to second", "to third"};
    int port = 0, i, ok = 1;
    for (i = 0; i < 3; ++i) {
        servers[i] = NewSocket(kReadAll);
        clients[i] = NewSocket(kReadAll);
        if (i == 0) {
            port = ListenSomewhere(servers[0]);
        } else {
            SetPort(servers[i], port);
            SocketListen(servers[i]->socket);
        }
        current = i;
        Connect(clients[i], "127.0.0.1", port);
        ok &= Pump(kCurrentConnected, kDeadline, kRecheck);
        servers[i]->reply = replies[i];
    }
    for (i = 0; i < 3; ++i) WriteText(clients[i], names[i]);
    Pump(kAllEchoed, kDeadline, kRecheck);
    Line("several clients connected", ok);
    for (i = 0; i < 3; ++i) {
        TextLine("server heard", servers[i]->data);
        TextLine("client heard", clients[i]->data);
    }
    for (i = 0; i < 3; ++i) {
        Release(servers[i]);
        Release(clients[i]);
    }
}

static int OtherHasData(void) { return other->dataLength > 0; }
static int ClientHasData(void) { return client->received > 0; }

static void HandlersThatEndTheirSocket(void) {
    /* Close from DataAvailable: the dispatcher returns to a live object;
       the socket works afterwards (it gets a fresh connection). */
    Pair(kReadNone, kCloseInData, "127.0.0.1");
    WriteText(server, "x");
    Pump(kClientHasData, 500, kRecheck);
    Pump(kNever, 200, kRecheck);
    TextLine("closed in handler events", client->log);
    Line("closed in handler state", socketPPPStatusGetter(client->socket, 0));
    EndPair();

    /* Release the last reference from Connected. */
    server = NewSocket(kReadNone);
    client = NewSocket(kReleaseInConnected);
    {
        int port = ListenSomewhere(server);
        Record* released = client;
        Connect(client, "127.0.0.1", port);
        Pump(kNever, 500, kRecheck);
        Line("released in handler gone", released->socket == 0);
        released->socket = 0;
    }
    Release(server);

    /* Poll inside DataAvailable: the handler is not entered again. */
    Pair(kReadNone, kReadAndPoll, "127.0.0.1");
    WritePattern(server, 0, 200000);
    {
        unsigned start = GetTickCount();
        MSG message;
        while (client->received < 200000 && GetTickCount() - start < kDeadline) {
            if (PeekMessageA(&message, 0, 0, 0, 1))
                DispatchMessageA(&message);
            else
                MsgWaitForMultipleObjects(0, 0, 0, 20, 0x04FF);
        }
    }
    Line("poll in handler bytes", client->received);
    Line("poll in handler deepest", client->maxDepth);
    EndPair();

    /* Reconnect from Error: what the handler wrote on the new connection
       is sent, not emptied with the old connection's buffers. */
    {
        Record* second = NewSocket(kReadAll);
        other = second;
        Pair(kReadNone, kReconnectInError, "127.0.0.1");
        {
            int i;
            for (i = 0; i < 50 && !reconnectPort; ++i) {
                second->errors = 0;
                SetPort(second, basePort + 100 + i);
                SocketListen(second->socket);
                if (!second->errors) reconnectPort = basePort + 100 + i;
            }
        }
        socketClose(server->socket);
        Pump(kOtherHasData, kDeadline, kRecheck);
        TextLine("reconnected writer events", client->log);
        TextLine("second server heard", second->data);
        Release(second);
        EndPair();
    }
}

static int SocketWindows(void) {
    int n = 0;
    HANDLE w = 0;
    while (n < 100000 && (w = FindWindowExA(0, w, "VXSocketClass", 0)) != 0) ++n;
    return n;
}

/* The unanswered attempt of the no-answer case keeps its window while it waits. */
static int UnansweredWindow(void) { return socketPPPStatusGetter(unanswered->socket, 0) == 4; }

static void Round(int port) {
    server->logLength = client->logLength = 0;
    server->log[0] = client->log[0] = 0;
    SetPort(server, port);
    SocketListen(server->socket);
    Connect(client, "127.0.0.1", port);
    Pump(kBothConnected, kDeadline, kRecheck);
    WriteText(client, "x");
    socketClose(client->socket);
    socketClose(server->socket);
}

/* `rounds` connections on `port`; how many had both sides connected. */
static int Rounds(int port, int rounds) {
    int i, connected = 0;
    for (i = 0; i < rounds; ++i) {
        Round(port);
        connected += BothConnected();
    }
    return connected;
}

/* The process's handles and memory once pending messages are handled; the
   socket windows besides the no-answer case's. */
static int Measure(unsigned* handles, MEMORY* memory) {
    Pump(kNever, 100, kRecheck);
    GetProcessHandleCount(GetCurrentProcess(), handles);
    memory->cb = sizeof *memory;
    K32GetProcessMemoryInfo(GetCurrentProcess(), memory, sizeof *memory);
    return SocketWindows() - UnansweredWindow();
}

static void Soak(void) {
    /* 1000 connections opened and closed: handles, windows and memory stay level. */
    int port, connected;
    unsigned handlesBefore = 0, handlesAfter = 0;
    MEMORY before, after;
    int windowsBefore, windowsAfter;
    server = NewSocket(kReadAll);
    client = NewSocket(kReadAll);
    port = ListenSomewhere(server);
    socketClose(server->socket);
    connected = Rounds(port, 100);
    windowsBefore = Measure(&handlesBefore, &before);
    connected += Rounds(port, 900);
    windowsAfter = Measure(&handlesAfter, &after);
    Line("soak connections", connected);
    Line("soak handle growth", (int)handlesAfter - (int)handlesBefore > 4 ? (int)handlesAfter - (int)handlesBefore : 0);
    Line("soak windows", windowsAfter - windowsBefore);
    Line("soak windows open", windowsAfter);
    {
        int grown = (int)after.privateUsage - (int)before.privateUsage;
        /* 900 leaked connection objects with their buffers would pass 256 KB. */
        Line("soak memory grew past 256 KB", grown > 256 * 1024);
    }
    EndPair();
}

static int Holds(int condition) {
    switch (condition) {
        case kNever:
            return Never();
        case kBothConnected:
            return BothConnected();
        case kClientFailed:
            return ClientFailed();
        case kServerFailed:
            return ServerFailed();
        case kClientHasReply:
            return ClientHasReply();
        case kClientClosed:
            return ClientClosed();
        case kSlowDone:
            return SlowDone();
        case kAllEchoed:
            return AllEchoed();
        case kCurrentConnected:
            return CurrentConnected();
        case kOtherHasData:
            return OtherHasData();
        case kClientHasData:
            return ClientHasData();
        case kClientConnected:
            return ClientConnected();
        case kUnanswered:
            return Unanswered();
    }
    return 0;
}

void AppMain(void) {
    OpenResults();
    RuntimeInit(kApp);
    basePort = 20000 + (int)((GetCurrentProcessId() * 37u) % 20000u);
    loopback = Text("127.0.0.1");
    Line("instance size", VX_SOCKET_INSTANCE_SIZE);

    StartNoAnswer();
    BothWays();
    Refused();
    PeerClosesWithDataInFlight();
    SlowReader();
    SeveralClients();
    HandlersThatEndTheirSocket();
    Soak();
    FinishNoAnswer();

    Log("done\r\n");
    CloseHandle(out);
}
