// The runtime class "Socket": one TCP connection per object, client or
// server side, whose network events arrive as the class's events Connected,
// Error, DataAvailable and SendComplete. The object owns one connection
// object and gets a fresh one on Close, Connect and Listen. The same
// operations serve plug-ins through the socket entries, which take the
// Socket object.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/objects.h"
#include "runtime/core/text/string.h"

namespace vx {
namespace net {
class Connection;
}

struct SocketObject {
    ObjectHeader header;
    net::Connection* connection;
    StringHandle address;
    int32_t port;
    int32_t lastErrorCode;
};

#if defined(__i386__)
static_assert(sizeof(SocketObject) == 32, "socket instance size");
#endif

ClassObject* SocketClass();

// Set when a plug-in declares that it uses sockets. The plug-in host marks
// it; nothing reads it yet.
void MarkSocketUsage();
bool SocketsInUse();

}  // namespace vx

extern "C" {
// Methods of Socket.
void SocketConnect(ObjectHandle socket);
void SocketListen(ObjectHandle socket);
void socketClose(ObjectHandle socket);
void SocketWrite(ObjectHandle socket, StringHandle data);
StringHandle SocketRead(ObjectHandle socket, int32_t count);
StringHandle SocketReadAll(ObjectHandle socket);
StringHandle socketLookahead(ObjectHandle socket);
void socketPoll(ObjectHandle socket);
void SocketPPPConnect(ObjectHandle socket);
void SocketPPPDisconnect(ObjectHandle socket);
// Properties of Socket.
StringHandle socketLocalAddressGetter(ObjectHandle socket, int32_t parameter);
StringHandle socketRemoteAddressGetter(ObjectHandle socket, int32_t parameter);
int32_t socketPPPStatusGetter(ObjectHandle socket, int32_t parameter);
// The plug-in family: connect to address and port in one call, the events
// raised or pending since the last call (1 Connected, 2 Error,
// 4 DataAvailable, 8 SendComplete), the last error code and its message.
void socketDirectConnect(ObjectHandle socket, StringHandle address, int32_t port);
int32_t socketGetEvents(ObjectHandle socket);
int32_t socketLastErrorCode(ObjectHandle socket);
StringHandle socketLastErrorMessage(ObjectHandle socket);
}
