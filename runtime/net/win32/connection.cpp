#include "runtime/net/win32/connection.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/win32/abandonguard.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/core/win32/process.h"

namespace vx::net {
namespace {

constexpr char kWindowClass[] = "VXSocketClass";
constexpr UINT kNotifyMessage = 1024;
// Asks the window to raise events that were noted outside any notification
// (a write that completed at once, data a Lookahead received).
constexpr UINT kRaiseMessage = 1025;
constexpr long kClientEvents = 0x33;  // read, write, connect, close
constexpr long kListenEvents = 0x3B;  // read, write, accept, connect, close
constexpr UINT_PTR kAnswerTimer = 1;
constexpr UINT kAnswerMilliseconds = 30000;
constexpr int kSocketOptionLevel = 0xFFFF;
constexpr int kReuseAddressOption = 4;
constexpr int kListenBacklog = 1;
// One receive takes at most this much; the system notifies again for the rest.
constexpr size_t kMaxReceive = 1 << 20;
// A further receive in the same turn wants at least this much room.
constexpr size_t kMinReceive = 64 << 10;
// One send offers at most this much.
constexpr size_t kMaxSend = 1 << 20;
// Bounds the draining of a closing connection and the messages one Poll handles.
constexpr int kMaxDrainRounds = 4096;
constexpr int kReadRounds = 8;
constexpr int kMaxPolledMessages = 256;

Connection* g_newest = nullptr;

uint16_t NetworkOrder(int32_t port) { return uint16_t(((port & 0xFF) << 8) | ((port >> 8) & 0xFF)); }

bool RegisterWindowClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Connection::WindowProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = Process().instance;
    wc.lpszClassName = kWindowClass;
    registered = RegisterClassA(&wc) != 0;
    return registered;
}

const char* EventName(uint32_t e) {
    switch (e) {
        case kEventConnected:
            return "Connected";
        case kEventError:
            return "Error";
        case kEventDataAvailable:
            return "DataAvailable";
        default:
            return "SendComplete";
    }
}

void RaiseEvent(ObjectHandle object, uint32_t e) {
    const EventDeclaration* declaration = FindEventDeclaration(object->cls, EventName(e));
    void* handler = declaration ? GetEventInstance(object, declaration) : nullptr;
    if (handler) reinterpret_cast<void (*)(ObjectHandle)>(handler)(object);
}

}  // namespace

// Keeps a connection object alive while a routine works on it, also when a
// handler's language exception leaves the routine.
class Connection::Use {
public:
    explicit Use(Connection* c) : c_(c), abandoned_(&Use::Abandon, c) { ++c_->uses_; }
    ~Use() { Leave(c_); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    static void Leave(Connection* c) {
        if (--c->uses_ == 0 && c->retired_) delete c;
    }
    static void Abandon(void* c) { Leave(static_cast<Connection*>(c)); }

    Connection* c_;
    AbandonGuard abandoned_;
};

Connection::Connection(const ConnectionOwner& owner) : ws_(AcquireWinsock()), owner_(owner) {
    older_ = g_newest;
    if (g_newest) g_newest->newer_ = this;
    g_newest = this;
}

Connection::~Connection() {
    closeHandles();
    if (newer_)
        newer_->older_ = older_;
    else
        g_newest = older_;
    if (older_) older_->newer_ = newer_;
    if (ws_) ReleaseWinsock();
}

void Connection::Retire(Connection* c) {
    if (!c) return;
    c->closeHandles();
    c->owner_ = {};
    c->pending_.clear();
    c->retired_ = true;
    if (c->uses_ == 0) delete c;
}

bool Connection::openSocket() {
    if (!ws_) {
        fail(Failure::kLibraryMissing);
        return false;
    }
    socket_ = ws_->socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ == INVALID_SOCKET) {
        fail(Failure::kNoSocket);
        return false;
    }
    return true;
}

bool Connection::makeWindow() {
    if (!RegisterWindowClass()) return false;
    window_ = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 1, 1, nullptr, nullptr, Process().instance, nullptr);
    if (!window_) return false;
    SetWindowLongPtrA(window_, 0, reinterpret_cast<LONG_PTR>(this));
    return true;
}

void Connection::closeHandles() {
    if (window_) {
        if (timer_) KillTimer(window_, timer_);
        // The window may be the one whose procedure is running: it forgets
        // the connection before it goes.
        SetWindowLongPtrA(window_, 0, 0);
        DestroyWindow(window_);
        window_ = nullptr;
    }
    timer_ = 0;
    raisePosted_ = false;
    if (socket_ != INVALID_SOCKET) {
        ws_->closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }
    connected_ = false;
}

bool Connection::lookUp(const std::string& address, uint32_t* ipv4) {
    const unsigned long dotted = ws_->inet_addr(address.c_str());
    if (dotted != INADDR_NONE) {
        *ipv4 = uint32_t(dotted);
        return true;
    }
    if (address.empty()) return false;
    const hostent* host = ws_->gethostbyname(address.c_str());
    if (!host || host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list || !host->h_addr_list[0])
        return false;
    memcpy(ipv4, host->h_addr_list[0], 4);
    return true;
}

void Connection::connect(int32_t port, const std::string& address) {
    if (retired_ || !openSocket()) return;
    uint32_t ipv4 = 0;
    if (!lookUp(address, &ipv4)) {
        fail(Failure::kNameNotFound);
        return;
    }
    address_.sin_family = AF_INET;
    address_.sin_port = NetworkOrder(port);
    address_.sin_addr.s_addr = ipv4;
    if (!makeWindow()) {
        fail(Failure::kNoSocket);
        return;
    }
    state_ = kStateConnecting;
    if (ws_->asyncSelect(socket_, window_, kNotifyMessage, kClientEvents) != 0) {
        fail(Failure::kConnectFailed, ws_->getLastError());
        return;
    }
    timer_ = SetTimer(window_, kAnswerTimer, kAnswerMilliseconds, nullptr);
    if (ws_->connect(socket_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0) {
        const int error = ws_->getLastError();
        if (error != kWouldBlock) fail(Failure::kConnectFailed, error);
    }
}

void Connection::listen(int32_t port) {
    if (retired_ || !openSocket()) return;
    const int on = 1;
    ws_->setsockopt(socket_, kSocketOptionLevel, kReuseAddressOption, reinterpret_cast<const char*>(&on), sizeof on);
    address_.sin_family = AF_INET;
    address_.sin_port = NetworkOrder(port);
    address_.sin_addr.s_addr = INADDR_ANY;
    if (ws_->bind(socket_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0) {
        fail(Failure::kConnectFailed, ws_->getLastError());
        return;
    }
    if (!makeWindow()) {
        fail(Failure::kNoSocket);
        return;
    }
    if (ws_->asyncSelect(socket_, window_, kNotifyMessage, kListenEvents) != 0 ||
        ws_->listen(socket_, kListenBacklog) != 0) {
        fail(Failure::kConnectFailed, ws_->getLastError());
    }
}

void Connection::write(StringHandle data) {
    if (retired_) return;
    // Bytes that cannot be kept cannot be sent in order: the connection fails.
    if (!unsent_.append(data)) {
        fail(Failure::kSendFailed, ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    trySend();
}

void Connection::trySend() {
    if (!connected_ || socket_ == INVALID_SOCKET || unsent_.empty()) return;
    while (!unsent_.empty()) {
        const int chunk = int(std::min(unsent_.frontSize(), kMaxSend));
        const int sent = ws_->send(socket_, unsent_.front(), chunk, 0);
        if (sent == SOCKET_ERROR) {
            const int error = ws_->getLastError();
            // The system takes nothing now and notifies when it can: 0 bytes sent.
            if (error == kWouldBlock) return;
            fail(Failure::kSendFailed, error);
            return;
        }
        if (sent <= 0) return;
        unsent_.drop(size_t(sent));
    }
    note(kEventSendComplete);
}

void Connection::receive(size_t most) {
    if (!connected_ || socket_ == INVALID_SOCKET) return;
    // Straight into the receive buffer; on a non-blocking socket a receive
    // with nothing waiting answers would-block, so no size query comes first.
    char* room = received_.reserve(most);
    if (!room) {
        fail(Failure::kReceiveFailed, ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    const int got = ws_->recv(socket_, room, int(most), 0);
    if (got == SOCKET_ERROR) {
        const int error = ws_->getLastError();
        if (error != kWouldBlock) fail(Failure::kReceiveFailed, error);
        return;
    }
    if (got <= 0) return;
    received_.commit(size_t(got));
    note(kEventDataAvailable);
}

void Connection::receiveAll(int rounds, bool grow) {
    for (int round = 0; round < rounds && socket_ != INVALID_SOCKET; ++round) {
        // Later rounds fill the room the buffer has rather than growing it:
        // a streaming reader keeps one buffer of warm memory.
        size_t most = kMaxReceive;
        if (round > 0 && !grow) {
            most = std::min(received_.spare(), kMaxReceive);
            if (most < kMinReceive) return;
        }
        const size_t before = received_.size();
        receive(most);
        if (received_.size() == before) return;
    }
}

StringHandle Connection::read(int32_t count) {
    // Without memory for the string the bytes stay for a later read.
    return count > 0 ? received_.take(size_t(count)) : nullptr;
}

StringHandle Connection::readAll() { return received_.take(received_.size()); }

StringHandle Connection::lookahead() {
    receive(kMaxReceive);
    return NewString(received_.data(), int32_t(std::min<size_t>(received_.size(), kMaxStringLength)));
}

void Connection::poll(bool processMessages) {
    {
        Use use(this);
        trySend();
        receive(kMaxReceive);
        raisePending();
    }
    if (!processMessages) return;
    MSG message;
    for (int i = 0; i < kMaxPolledMessages && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

uint32_t Connection::getEvents() {
    const uint32_t events = seen_ | pending_.flags();
    seen_ = 0;
    return events;
}

void Connection::note(EventFlag e) {
    pending_.note(e);
    if (raising_ || raisePosted_ || notifying_ || !window_) return;
    raisePosted_ = PostMessageA(window_, kRaiseMessage, 0, 0) != 0;
}

void Connection::fail(Failure failure, int32_t systemError) {
    const ErrorReport report = DescribeFailure(failure, systemError);
    lastError_ = report.code;
    lastMessage_ = report.message;
    if (owner_.lastErrorCode) *owner_.lastErrorCode = report.code;
    closeHandles();
    if (state_ != kStatePeerClosed) state_ = kStateClosed;
    pending_.note(kEventError);
    if (raising_) {
        // The raising in progress reaches Error next; the buffers go after it.
        clearAfterRaise_ = true;
        return;
    }
    Use use(this);
    raisePending();
    // Only this connection's buffers: a handler that reconnected the socket
    // owns a new connection whose buffers it may already have filled.
    received_.clear();
    unsent_.clear();
}

void Connection::raisePending() {
    if (raising_ || retired_ || !owner_.object) return;
    Use use(this);
    ObjectHandle object = owner_.object;
    // A handler may release the application's last reference to the socket.
    RuntimeLockObject(object);
    raising_ = true;
    // A handler that raises ends this raising: the socket's later events are
    // raised again, and what the raising owed is settled.
    struct Raising {
        Connection* c;
        ObjectHandle object;
    } raising = {this, object};
    AbandonGuard raised(
        [](void* context) {
            const Raising* r = static_cast<Raising*>(context);
            r->c->raising_ = false;
            if (r->c->clearAfterRaise_) {
                r->c->clearAfterRaise_ = false;
                r->c->received_.clear();
                r->c->unsent_.clear();
            }
            DeferRelease(r->object);
        },
        &raising);
    while (!retired_) {
        uint32_t e = pending_.takeNext();
        if (!e && peerClosed_) {
            // The peer closed while an event was being raised: the data that
            // came first has been raised; now the close.
            peerClosed_ = false;
            fail(Failure::kPeerClosed);
            continue;
        }
        if (!e) break;
        // Written again since the buffer emptied: SendComplete waits for the new bytes.
        if (e == kEventSendComplete && !unsent_.empty()) continue;
        seen_ |= e;
        RaiseEvent(object, e);
    }
    raising_ = false;
    if (clearAfterRaise_) {
        clearAfterRaise_ = false;
        received_.clear();
        unsent_.clear();
    }
    RuntimeUnlockObject(object);
}

void Connection::handleAccept() {
    sockaddr_in peer = {};
    int length = sizeof peer;
    const SOCKET accepted = ws_->accept(socket_, reinterpret_cast<sockaddr*>(&peer), &length);
    if (timer_) KillTimer(window_, timer_);
    timer_ = 0;
    if (accepted == INVALID_SOCKET) {
        const int error = ws_->getLastError();
        if (error != kWouldBlock) fail(Failure::kAcceptFailed);
        return;
    }
    ws_->closesocket(socket_);
    socket_ = accepted;
    ws_->asyncSelect(socket_, window_, kNotifyMessage, kClientEvents);
    state_ = kStateConnected;
    connected_ = true;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&peer.sin_addr.s_addr);
    remote_ =
        std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
    note(kEventConnected);
}

void Connection::handleClose() {
    state_ = kStatePeerClosed;
    // What arrived before the close is received and raised first.
    receiveAll(kMaxDrainRounds, true);
    if (raising_) {
        peerClosed_ = true;
        return;
    }
    raisePending();
    if (!retired_ && socket_ != INVALID_SOCKET) fail(Failure::kPeerClosed);
}

void Connection::handleNotification(SOCKET s, WORD event, WORD error) {
    // A notification about a socket this connection no longer holds (the
    // listening socket after an accept) is stale.
    if (s != socket_ || socket_ == INVALID_SOCKET) return;
    // Events noted here are raised at the end of this notification.
    notifying_ = true;
    handleEvent(event, error);
    notifying_ = false;
    raisePending();
}

void Connection::handleEvent(WORD event, WORD error) {
    switch (event) {
        // What keeps arriving while it is read is taken in the same turn:
        // fewer notifications when data streams in.
        case FD_READ:
            receiveAll(kReadRounds, false);
            break;
        case FD_WRITE:
            trySend();
            break;
        case FD_ACCEPT:
            handleAccept();
            break;
        case FD_CONNECT:
            if (timer_) KillTimer(window_, timer_);
            timer_ = 0;
            if (error != 0) {
                // A refused or failed attempt: the system's error, never Connected.
                fail(Failure::kConnectFailed, error);
                return;
            }
            state_ = kStateConnected;
            connected_ = true;
            note(kEventConnected);
            trySend();
            break;
        case FD_CLOSE:
            handleClose();
            break;
        default:
            break;
    }
}

LRESULT CALLBACK Connection::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Connection* c = reinterpret_cast<Connection*>(GetWindowLongPtrA(window, 0));
    if (!c || (message != WM_TIMER && message != kNotifyMessage && message != kRaiseMessage))
        return DefWindowProcA(window, message, wParam, lParam);
    Use use(c);
    switch (message) {
        case WM_TIMER:
            if (wParam == kAnswerTimer && c->socket_ != INVALID_SOCKET && c->state_ == kStateConnecting)
                c->fail(Failure::kNoAnswer);
            break;
        case kNotifyMessage:
            c->handleNotification(SOCKET(wParam), WSAGETSELECTEVENT(lParam), WSAGETSELECTERROR(lParam));
            break;
        default:
            c->raisePosted_ = false;
            c->raisePending();
            break;
    }
    return 0;
}

void Connection::PollAll() {
    std::vector<Connection*> live;
    for (Connection* c = g_newest; c; c = c->older_) {
        if (c->retired_) continue;
        ++c->uses_;
        live.push_back(c);
    }
    for (Connection* c : live) {
        Use use(c);
        --c->uses_;  // the Use now holds the reference taken above
        if (c->retired_ || !c->owner_.object) continue;
        c->trySend();
        c->receive(kMaxReceive);
        c->raisePending();
    }
}

std::string LocalAddressText() {
    std::string text = "127.0.0.1";
    const WinsockRoutines* ws = AcquireWinsock();
    if (!ws) return text;
    char name[256] = {};
    if (ws->gethostname(name, sizeof name - 1) == 0) {
        const hostent* host = ws->gethostbyname(name);
        if (host && host->h_addrtype == AF_INET && host->h_length == 4 && host->h_addr_list && host->h_addr_list[0]) {
            const unsigned char* b = reinterpret_cast<const unsigned char*>(host->h_addr_list[0]);
            text = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." +
                   std::to_string(b[3]);
        }
    }
    ReleaseWinsock();
    return text;
}

}  // namespace vx::net
