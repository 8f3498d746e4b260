/* The plain Winsock program that bench/sockets/socket_bench.sh sets the
   runtime's sockets against: one thread, non-blocking sockets and select on
   127.0.0.1. Loopback throughput (one connection, the given megabytes each
   way) and connection rate (connect, accept, close). Prints result lines
   "name value". */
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
    WSACleanup();
    return 0;
}
