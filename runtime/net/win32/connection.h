// The connection object behind one Socket: its network socket, the hidden
// window that receives the socket's notifications, the send and receive
// buffers, the state and the pending events. All connection objects stand
// in one process-wide list; everything runs on the UI thread.
//
// Lifetime: the owner ends a connection with Retire (the socket, window and
// timer go at once); the object itself is deleted when nothing is using it
// any more, so a handler that closes or releases its socket while an event
// is being raised leaves the dispatcher a live object to return to.
#pragma once

#include <winsock.h>

#include <cstdint>
#include <string>

#include "runtime/core/objects/objects.h"
#include "runtime/core/text/string.h"
#include "runtime/net/bytequeue.h"
#include "runtime/net/sendqueue.h"
#include "runtime/net/socketerrors.h"
#include "runtime/net/socketevents.h"
#include "runtime/net/win32/winsocklibrary.h"

namespace vx::net {

// What the connection tells the Socket object that owns it.
struct ConnectionOwner {
    ObjectHandle object;
    int32_t* lastErrorCode;  // the object's copy of the code
};

class Connection {
public:
    explicit Connection(const ConnectionOwner& owner);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The operations, in slot order after destroy (Retire).
    virtual void connect(int32_t port, const std::string& address);
    virtual void listen(int32_t port);
    virtual void write(StringHandle data);
    // Strings handed to the caller (nil for none).
    virtual StringHandle read(int32_t count);
    virtual StringHandle readAll();
    virtual StringHandle lookahead();
    // Sends and receives what it can and raises pending events; the
    // method Poll also lets the runtime process pending window messages.
    virtual void poll(bool processMessages);
    virtual int32_t state() const { return state_; }
    virtual void dialUpConnect() {}
    virtual void dialUpDisconnect() {}
    // Events raised or pending since the last call, as EventFlag bits.
    virtual uint32_t getEvents();
    virtual std::string remoteAddress() const { return remote_; }

    int32_t lastErrorCode() const { return lastError_; }
    const std::string& lastErrorMessage() const { return lastMessage_; }

    // Ends the connection for its owner: closes the socket, the window and
    // its timer, forgets the owner; deletes the object once unused.
    static void Retire(Connection* c);
    // The event loop's socket step: every live connection sends, receives
    // and raises its pending events; no window messages are processed.
    static void PollAll();

    // Window procedure of the hidden windows.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual ~Connection();

private:
    class Use;

    bool openSocket();
    bool makeWindow();
    void closeHandles();
    void fail(Failure failure, int32_t systemError = 0);
    void trySend();
    void receive(size_t most);
    void receiveAll(int rounds, bool grow);
    void note(EventFlag e);
    void raisePending();
    void handleNotification(SOCKET s, WORD event, WORD error);
    void handleEvent(WORD event, WORD error);
    void handleAccept();
    void handleClose();
    bool lookUp(const std::string& address, uint32_t* ipv4);

    const WinsockRoutines* ws_;
    ConnectionOwner owner_;
    int32_t lastError_ = 0;
    std::string lastMessage_;
    SOCKET socket_ = INVALID_SOCKET;
    sockaddr_in address_ = {};
    ByteQueue received_;
    SendQueue unsent_;
    std::string remote_;
    HWND window_ = nullptr;
    UINT_PTR timer_ = 0;
    int32_t state_ = kStateClosed;
    PendingEvents pending_;
    uint32_t seen_ = 0;  // for getEvents
    bool connected_ = false;
    bool raising_ = false;
    bool raisePosted_ = false;
    bool notifying_ = false;        // a notification is being handled
    bool peerClosed_ = false;       // a close noted while events were being raised
    bool clearAfterRaise_ = false;  // a failure noted while events were being raised
    bool retired_ = false;
    int uses_ = 0;
    Connection* newer_ = nullptr;
    Connection* older_ = nullptr;
};

// The dotted form of the first address of the machine's own name;
// "127.0.0.1" when the name does not resolve.
std::string LocalAddressText();

}  // namespace vx::net
