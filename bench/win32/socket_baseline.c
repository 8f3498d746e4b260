/* The plain Winsock programs that bench/sockets/socket_bench.sh sets the
   runtime's sockets against, on 127.0.0.1:
   - one thread, non-blocking sockets and select: loopback throughput (one
     connection, the given megabytes each way) and connection rate (connect,
     accept, close);
   - the runtime's design without the runtime: every socket reports to a
     hidden window of its own through WSAAsyncSelect, a connecting socket
     has a 30-second answer timer, and a listening socket is replaced by
     the one it accepts. Connection rate: listen, connect, both connected
     (the accept and connect notifications handled), close both.
   Prints result lines "name value". */
#include <winsock2.h>

#include <stdio.h>
#include <stdlib.h>

static SOCKET Listener(unsigned short* port) {
    struct sockaddr_in a = {0};
    int n = sizeof a;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, (struct sockaddr*)&a, sizeof a);
    listen(s, 16);
    getsockname(s, (struct sockaddr*)&a, &n);
    *port = a.sin_port;
    return s;
}

static void NonBlocking(SOCKET s) {
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}

static SOCKET Connect(unsigned short port) {
    struct sockaddr_in a = {0};
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = port;
    NonBlocking(s);
    connect(s, (struct sockaddr*)&a, sizeof a);
    return s;
}

/* Moves `total` bytes from `from` to `to`, both non-blocking. */
static int Transfer(SOCKET from, SOCKET to, long long total) {
    static char out[1 << 20], in[1 << 20];
    long long sent = 0, received = 0;
    while (received < total) {
        fd_set r, w;
        FD_ZERO(&r);
        FD_ZERO(&w);
        FD_SET(to, &r);
        if (sent < total) FD_SET(from, &w);
        if (select(0, &r, &w, 0, 0) <= 0) return 0;
        if (FD_ISSET(from, &w)) {
            int n = send(from, out, (int)(total - sent < (long long)sizeof out ? total - sent : sizeof out), 0);
            if (n > 0) sent += n;
        }
        if (FD_ISSET(to, &r)) {
            int n = recv(to, in, sizeof in, 0);
            if (n <= 0) return 0;
            received += n;
        }
    }
    return 1;
}

/* The notification design: one hidden window per socket, message 1024. */
enum { kNotify = 1024, kAnswerTimer = 1, kAnswerMilliseconds = 30000 };

typedef struct {
    SOCKET socket;
    HWND window;
    int connected;
} Notified;

static LRESULT CALLBACK NotifiedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Notified* n = (Notified*)GetWindowLongPtrA(window, 0);
    if (!n || message != kNotify || (SOCKET)wParam != n->socket) return DefWindowProcA(window, message, wParam, lParam);
    switch (WSAGETSELECTEVENT(lParam)) {
        case FD_ACCEPT: {
            struct sockaddr_in peer;
            int length = sizeof peer;
            SOCKET accepted = accept(n->socket, (struct sockaddr*)&peer, &length);
            KillTimer(window, kAnswerTimer);
            if (accepted == INVALID_SOCKET) break;
            closesocket(n->socket);
            n->socket = accepted;
            WSAAsyncSelect(accepted, window, kNotify, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
            n->connected = 1;
            break;
        }
        case FD_CONNECT:
            KillTimer(window, kAnswerTimer);
            n->connected = WSAGETSELECTERROR(lParam) == 0;
            break;
        default:
            break;
    }
    return 0;
}

static HWND NotifiedWindow(Notified* n) {
    HWND w = CreateWindowExA(0, "NotifiedSocket", "", 0, 0, 0, 1, 1, 0, 0, GetModuleHandleA(0), 0);
    SetWindowLongPtrA(w, 0, (LONG_PTR)n);
    return w;
}

static void NotifiedClose(Notified* n) {
    KillTimer(n->window, kAnswerTimer);
    SetWindowLongPtrA(n->window, 0, 0);
    DestroyWindow(n->window);
    closesocket(n->socket);
}

static void NotifiedListen(Notified* n, unsigned short port) {
    struct sockaddr_in a = {0};
    int on = 1;
    n->connected = 0;
    n->socket = socket(AF_INET, SOCK_STREAM, 0);
    setsockopt(n->socket, SOL_SOCKET, SO_REUSEADDR, (const char*)&on, sizeof on);
    a.sin_family = AF_INET;
    a.sin_port = port;
    bind(n->socket, (struct sockaddr*)&a, sizeof a);
    n->window = NotifiedWindow(n);
    WSAAsyncSelect(n->socket, n->window, kNotify, FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
    listen(n->socket, 1);
}

static void NotifiedConnect(Notified* n, unsigned short port) {
    struct sockaddr_in a = {0};
    n->connected = 0;
    n->socket = socket(AF_INET, SOCK_STREAM, 0);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    a.sin_port = port;
    n->window = NotifiedWindow(n);
    WSAAsyncSelect(n->socket, n->window, kNotify, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE);
    SetTimer(n->window, kAnswerTimer, kAnswerMilliseconds, 0);
    connect(n->socket, (struct sockaddr*)&a, sizeof a);
}

/* Messages until both ends are connected; 0 after 10 seconds without. */
static int PumpUntilConnected(Notified* a, Notified* b) {
    DWORD start = GetTickCount();
    MSG message;
    while (!(a->connected && b->connected)) {
        if (GetTickCount() - start > 10000) return 0;
        if (PeekMessageA(&message, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        else
            MsgWaitForMultipleObjects(0, 0, FALSE, 20, QS_ALLINPUT);
    }
    return 1;
}

/* Connection rate of the notification design; the listening port is the
   one the select listener left free. */
static int NotifiedConnections(unsigned short port, int connections, double* ms) {
    WNDCLASSA wc = {0};
    LARGE_INTEGER f, t0, t1;
    Notified server, client;
    int i, ok = 1;
    wc.lpfnWndProc = NotifiedProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = GetModuleHandleA(0);
    wc.lpszClassName = "NotifiedSocket";
    RegisterClassA(&wc);
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    for (i = 0; i < connections && ok; ++i) {
        NotifiedListen(&server, port);
        NotifiedConnect(&client, port);
        ok = PumpUntilConnected(&server, &client);
        NotifiedClose(&client);
        NotifiedClose(&server);
    }
    QueryPerformanceCounter(&t1);
    *ms = (t1.QuadPart - t0.QuadPart) * 1000.0 / f.QuadPart;
    return ok;
}

/* The share of the design's hidden windows alone: the two windows of a
   connection cycle made, given their word and destroyed, without sockets.
   Runs after NotifiedConnections, which registers the class. */
static double WindowsAlone(int connections) {
    LARGE_INTEGER f, t0, t1;
    Notified n;
    int i, k;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    for (i = 0; i < connections; ++i) {
        for (k = 0; k < 2; ++k) {
            n.window = NotifiedWindow(&n);
            SetWindowLongPtrA(n.window, 0, 0);
            DestroyWindow(n.window);
        }
    }
    QueryPerformanceCounter(&t1);
    return (t1.QuadPart - t0.QuadPart) * 1000.0 / f.QuadPart;
}

int main(int argc, char** argv) {
    WSADATA data;
    LARGE_INTEGER f, t0, t1;
    unsigned short port;
    long long megabytes = argc > 1 ? atoll(argv[1]) : 64;
    int connections = argc > 2 ? atoi(argv[2]) : 1000, i;
    SOCKET listener, client, server;
    WSAStartup(MAKEWORD(2, 2), &data);
    QueryPerformanceFrequency(&f);

    listener = Listener(&port);
    client = Connect(port);
    server = accept(listener, 0, 0);
    NonBlocking(server);
    QueryPerformanceCounter(&t0);
    if (!Transfer(client, server, megabytes << 20) || !Transfer(server, client, megabytes << 20)) {
        printf("transfer failed\n");
        return 1;
    }
    QueryPerformanceCounter(&t1);
    printf("throughput_ms %.1f\n", (t1.QuadPart - t0.QuadPart) * 1000.0 / f.QuadPart);
    closesocket(client);
    closesocket(server);

    QueryPerformanceCounter(&t0);
    for (i = 0; i < connections; ++i) {
        fd_set w;
        client = Connect(port);
        FD_ZERO(&w);
        FD_SET(client, &w);
        select(0, 0, &w, 0, 0);
        server = accept(listener, 0, 0);
        closesocket(client);
        closesocket(server);
    }
    QueryPerformanceCounter(&t1);
    printf("connections_ms %.1f\n", (t1.QuadPart - t0.QuadPart) * 1000.0 / f.QuadPart);
    closesocket(listener);

    {
        double ms = 0;
        if (!NotifiedConnections(port, connections, &ms)) {
            printf("notified connection failed\n");
            return 1;
        }
        printf("window_connections_ms %.1f\n", ms);
        printf("windows_alone_ms %.1f\n", WindowsAlone(connections));
    }
    WSACleanup();
    return 0;
}
