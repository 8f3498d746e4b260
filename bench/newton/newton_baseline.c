/* The plain side of the session-call benchmark: listens on a port of
   127.0.0.1, takes the simulator's connection and exchanges with it the
   very bytes a GetNewtonName call does (a "name" request, its reply), with
   Winsock alone. Prints "session_call_us <microseconds per call>".
   usage: newton_baseline PORT CALLS */
#include <winsock2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One request of the given command (payload of up to 4 bytes) and its whole reply. */
static int Exchange(SOCKET s, const char* command, const char* payload, int n) {
    char message[20] = "newtdock";
    memcpy(message + 8, command, 4);
    message[12] = message[13] = message[14] = 0;
    message[15] = (char)n;
    memcpy(message + 16, payload, (size_t)n);
    if (send(s, message, 16 + n, 0) != 16 + n) return 0;
    /* The reply as it comes: as many bytes as each receive brings. */
    char reply[256];
    int have = 0, whole = 16;
    while (have < whole) {
        int got = recv(s, reply + have, (int)sizeof reply - have, 0);
        if (got <= 0) return 0;
        have += got;
        if (have >= 16) {
            int length = ((unsigned char)reply[14] << 8) | (unsigned char)reply[15];
            whole = 16 + length + (4 - length % 4) % 4;
            if (whole > (int)sizeof reply) return 0;
        }
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int port = atoi(argv[1]), calls = atoi(argv[2]);
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct sockaddr_in at;
    memset(&at, 0, sizeof at);
    at.sin_family = AF_INET;
    at.sin_port = htons((u_short)port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, (struct sockaddr*)&at, sizeof at) != 0 || listen(listener, 1) != 0) return 1;
    SOCKET s = accept(listener, NULL, NULL);
    BOOL yes = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char*)&yes, sizeof yes);
    const char version[4] = {0, 0, 0, 1};
    if (!Exchange(s, "sess", version, 4)) return 1;
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < calls; ++i)
        if (!Exchange(s, "name", "", 0)) return 1;
    QueryPerformanceCounter(&t1);
    send(s, "newtdockdisc\0\0\0\0", 16, 0);
    closesocket(s);
    closesocket(listener);
    printf("session_call_us %.1f\n", (double)(t1.QuadPart - t0.QuadPart) * 1e6 / (double)f.QuadPart / calls);
    return 0;
}
