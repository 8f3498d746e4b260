// The network library, loaded at run time: "wsock32.dll" with its routines
// fetched by name. It is loaded (and WSAStartup called for version 1.1) by
// the first Acquire and freed (after WSACleanup) when the last holder
// releases it; a connection object holds it for its whole life.
#pragma once

#include <winsock.h>

namespace vx::net {

struct WinsockRoutines {
    int(WINAPI* startup)(WORD, WSADATA*);
    int(WINAPI* cleanup)();
    SOCKET(WINAPI* socket)(int, int, int);
    int(WINAPI* closesocket)(SOCKET);
    unsigned long(WINAPI* inet_addr)(const char*);
    int(WINAPI* connect)(SOCKET, const sockaddr*, int);
    int(WINAPI* bind)(SOCKET, const sockaddr*, int);
    int(WINAPI* send)(SOCKET, const char*, int, int);
    int(WINAPI* recv)(SOCKET, char*, int, int);
    int(WINAPI* ioctlsocket)(SOCKET, long, u_long*);
    hostent*(WINAPI* gethostbyname)(const char*);
    int(WINAPI* asyncSelect)(SOCKET, HWND, u_int, long);
    int(WINAPI* getLastError)();
    SOCKET(WINAPI* accept)(SOCKET, sockaddr*, int*);
    int(WINAPI* listen)(SOCKET, int);
    int(WINAPI* getsockname)(SOCKET, sockaddr*, int*);
    int(WINAPI* gethostname)(char*, int);
    int(WINAPI* setsockopt)(SOCKET, int, int, const char*, int);
};

// Loads the library on the first call; null when it or one of its routines
// is missing (the next call tries again).
const WinsockRoutines* AcquireWinsock();
// One release for every successful Acquire.
void ReleaseWinsock();

}  // namespace vx::net
