/*
 * Implements the Socket class and the C entry points that plug-ins and the class table call. Each
 * SocketObject owns exactly one connection object from construction on. Connect, Listen and Close
 * retire the current connection and install a fresh one, so each starts from a closed connection
 * with no leftover buffers or pending events. Every other method forwards to whatever connection
 * is current.
 */
#include "runtime/net/win32/socket.h"

#include <cstddef>
#include <iterator>
#include <string>

#include "runtime/core/objects/classkit.h"
#include "runtime/net/win32/connection.h"

namespace vx {
namespace {

bool g_socketsInUse = false;

SocketObject* AsSocket(ObjectHandle o) { return reinterpret_cast<SocketObject*>(o); }

// The owner record carries the object's header and the address of its lastErrorCode field, so the
// connection writes error codes straight into the object.
net::Connection* NewConnection(SocketObject* s) {
    return new net::Connection(net::ConnectionOwner{&s->header, &s->lastErrorCode});
}

// Ends the current connection and gives the socket a fresh one.
net::Connection* Renew(SocketObject* s) {
    // The old pointer is overwritten at once, but the retired object is deleted by the connection
    // code only when it is no longer in use, so a handler running inside it can still return
    // safely.
    net::Connection::Retire(s->connection);
    s->connection = NewConnection(s);
    return s->connection;
}

StringHandle ToString(const std::string& text) { return NewString(text.data(), int32_t(text.size())); }

void ConstructSocket(ObjectHandle o, ClassObject*) {
    SocketObject* s = AsSocket(o);
    s->connection = NewConnection(s);
}

// The address field holds the string assigned through the Address property; it is released here
// and cleared.
void DestroySocket(ObjectHandle o, ClassObject*) {
    SocketObject* s = AsSocket(o);
    net::Connection::Retire(s->connection);
    s->connection = nullptr;
    RuntimeUnlockString(s->address);
    s->address = nullptr;
}

}  // namespace

void MarkSocketUsage() { g_socketsInUse = true; }
bool SocketsInUse() { return g_socketsInUse; }

// The class is built once, on the first call, in a function-local static, and later calls return
// the same object. Address, Port and LastErrorCode read and write SocketObject fields by offset,
// while the other properties use getter functions.
ClassObject* SocketClass() {
    static ClassObject* const cls = [] {
        const BuiltinPropertyDefinition properties[] = {
            Property("Address", StringFieldGetter, StringFieldSetter, int32_t(offsetof(SocketObject, address))),
            Property("Port", Int32FieldGetter, Int32FieldSetter, int32_t(offsetof(SocketObject, port))),
            ReadOnlyProperty("LocalAddress", socketLocalAddressGetter),
            ReadOnlyProperty("RemoteAddress", socketRemoteAddressGetter),
            ReadOnlyProperty("LastErrorCode", Int32FieldGetter, int32_t(offsetof(SocketObject, lastErrorCode))),
            ReadOnlyProperty("PPPStatus", socketPPPStatusGetter),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("Connect", SocketConnect),
            Method("Listen", SocketListen),
            Method("Close", socketClose),
            Method("Write", SocketWrite),
            Method("Read", SocketRead),
            Method("ReadAll", SocketReadAll),
            Method("Lookahead", socketLookahead),
            Method("Poll", socketPoll),
            Method("PPPConnect", SocketPPPConnect),
            Method("PPPDisconnect", SocketPPPDisconnect),
        };
        const BuiltinEventDefinition events[] = {
            {"DataAvailable", ""}, {"Connected", ""}, {"Error", ""}, {"SendComplete", ""}};
        return ClassKit("Socket")
            .InstanceSize(sizeof(SocketObject))
            .Constructor(ConstructSocket)
            .Destructor(DestroySocket)
            .Properties(properties)
            .Methods(methods)
            .Events(events)
            .Define();
    }();
    return cls;
}

}  // namespace vx

using namespace vx;

// Port and Address are read at call time, and renewing first discards any unread data and pending
// events of the previous connection.
extern "C" void SocketConnect(ObjectHandle socket) {
    if (!socket) return;
    SocketObject* s = AsSocket(socket);
    Renew(s)->connect(s->port, StringToText(s->address));
}

extern "C" void SocketListen(ObjectHandle socket) {
    if (!socket) return;
    SocketObject* s = AsSocket(socket);
    Renew(s)->listen(s->port);
}

// Close leaves the object a fresh, closed connection rather than none, so later Write, Read or
// Poll calls still reach a valid object.
extern "C" void socketClose(ObjectHandle socket) {
    if (socket) Renew(AsSocket(socket));
}

extern "C" void SocketWrite(ObjectHandle socket, StringHandle data) {
    if (socket) AsSocket(socket)->connection->write(data);
}

extern "C" StringHandle SocketRead(ObjectHandle socket, int32_t count) {
    return socket ? AsSocket(socket)->connection->read(count) : nullptr;
}

extern "C" StringHandle SocketReadAll(ObjectHandle socket) {
    return socket ? AsSocket(socket)->connection->readAll() : nullptr;
}

extern "C" StringHandle socketLookahead(ObjectHandle socket) {
    return socket ? AsSocket(socket)->connection->lookahead() : nullptr;
}

// Passing true lets the runtime process window messages as well, unlike the event loop's PollAll
// step.
extern "C" void socketPoll(ObjectHandle socket) {
    if (socket) AsSocket(socket)->connection->poll(true);
}

extern "C" void SocketPPPConnect(ObjectHandle socket) {
    if (socket) AsSocket(socket)->connection->dialUpConnect();
}

extern "C" void SocketPPPDisconnect(ObjectHandle socket) {
    if (socket) AsSocket(socket)->connection->dialUpDisconnect();
}

// The result does not depend on the object; it comes from the machine's own name.
extern "C" StringHandle socketLocalAddressGetter(ObjectHandle socket, int32_t) {
    return ToString(net::LocalAddressText());
}

extern "C" StringHandle socketRemoteAddressGetter(ObjectHandle socket, int32_t) {
    return socket ? ToString(AsSocket(socket)->connection->remoteAddress()) : nullptr;
}

extern "C" int32_t socketPPPStatusGetter(ObjectHandle socket, int32_t) {
    return socket ? AsSocket(socket)->connection->state() : 0;
}

// The address goes through the same setter as the Address property, and the call then takes the
// ordinary Connect path, so it too renews the connection.
extern "C" void socketDirectConnect(ObjectHandle socket, StringHandle address, int32_t port) {
    if (!socket) return;
    SocketObject* s = AsSocket(socket);
    StringFieldSetter(socket, int32_t(offsetof(SocketObject, address)), address);
    s->port = port;
    SocketConnect(socket);
}

extern "C" int32_t socketGetEvents(ObjectHandle socket) {
    return socket ? int32_t(AsSocket(socket)->connection->getEvents()) : 0;
}

// Reads the object's own copy, which the connection keeps current through the pointer given in
// NewConnection.
extern "C" int32_t socketLastErrorCode(ObjectHandle socket) { return socket ? AsSocket(socket)->lastErrorCode : 0; }

extern "C" StringHandle socketLastErrorMessage(ObjectHandle socket) {
    return socket ? ToString(AsSocket(socket)->connection->lastErrorMessage()) : nullptr;
}
