// TCP endpoints: listen on a port of the loopback interface; a connection
// that arrives is taken at once and held (state 4) until Accept. Reads wait
// up to the time-out with select, so nothing blocks for ever.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <new>
#include <vector>

#include "plugins/newtonlink/dil2/win32/transports.h"

namespace dil2 {

namespace {

// Set after the first successful WSAStartup, so Winsock is started at most once per process;
// nothing here clears it or calls WSACleanup.
bool g_winsock = false;

class TcpEndpoint : public Endpoint {
public:
    explicit TcpEndpoint(int32_t port) : port_(port) {}
    ~TcpEndpoint() override { Disconnect(); }

    // A second call while listening succeeds without doing anything. From any state but open it
    // fails, so a connected endpoint must be disconnected before it listens again.
    DIL_Error StartListening() override {
        if (state_ == CD_STATE_LISTENING) return DIL_OK;
        if (state_ != CD_STATE_OPEN) return CD_ERR_BAD_STATE;
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (listener_ == INVALID_SOCKET) return CD_ERR_IO;
        // Exclusive: no other program may bind the port while the device is awaited.
        BOOL yes = TRUE;
        setsockopt(listener_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_port = htons(u_short(port_));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        u_long nonblocking = 1;
        // The listener binds to loopback only and keeps a backlog of one. It is made non-blocking
        // so that the accept in State returns at once. If any step fails, the socket is closed and
        // the state stays open.
        if (bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(listener_, 1) != 0 ||
            ioctlsocket(listener_, FIONBIO, &nonblocking) != 0) {
            closesocket(listener_);
            listener_ = INVALID_SOCKET;
            return CD_ERR_IO;
        }
        state_ = CD_STATE_LISTENING;
        return DIL_OK;
    }

    int32_t State() override {
        // State doubles as the poll for a caller: each call while listening tries one accept, and
        // the result can only be listening or request.
        if (state_ == CD_STATE_LISTENING) {
            SOCKET s = accept(listener_, nullptr, nullptr);
            if (s != INVALID_SOCKET) {
                u_long blocking = 0;
                // The accepted socket is put back into blocking mode, so that reads wait through
                // SO_RCVTIMEO or select rather than failing at once.
                ioctlsocket(s, FIONBIO, &blocking);
                BOOL yes = TRUE;
                // TCP_NODELAY sends small writes straight away instead of holding them to merge
                // with later ones.
                setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
                connection_ = s;
                // Resetting this makes the first Receive on the new socket set its receive
                // time-out.
                appliedTimeout_ = -1;
                // Closing the listener means no second connection can arrive on this port while
                // the first is held.
                closesocket(listener_);
                listener_ = INVALID_SOCKET;
                state_ = CD_STATE_REQUEST;
            }
        }
        return state_;
    }

    DIL_Error Accept() override {
        // Calling State first takes a connection that has arrived but was not yet polled, so
        // Accept works even if State was never called.
        if (State() != CD_STATE_REQUEST) return CD_ERR_BAD_STATE;
        state_ = CD_STATE_CONNECTED;
        return DIL_OK;
    }

    // Reads come from a buffer filled by as much as one receive brings, so a
    // reply's header and payload usually cost one call; a receive waits up to
    // the time-out (the socket's own receive time-out).
    DIL_Error Read(void* buffer, int32_t count) override {
        if (count < 0 || (count > 0 && !buffer)) return CD_ERR_BAD_ARGUMENT;
        if (state_ != CD_STATE_CONNECTED) return CD_ERR_NOT_CONNECTED;
        // Consumed bytes are dropped from the front before each receive so the buffer does not
        // grow. For example, with 10 bytes held, 6 taken and a count of 8, the 6 are erased,
        // leaving 4, and receiving goes on until at least 8 are held. A failed receive keeps what
        // is held, so a timed-out read can be retried.
        while (received_.size() - taken_ < size_t(count)) {
            if (taken_ > 0) {
                received_.erase(received_.begin(), received_.begin() + std::ptrdiff_t(taken_));
                taken_ = 0;
            }
            if (DIL_Error e = Receive()) return e;
        }
        std::memcpy(buffer, received_.data() + taken_, size_t(count));
        taken_ += size_t(count);
        return DIL_OK;
    }

    DIL_Error Write(const void* buffer, int32_t count) override {
        if (count < 0 || (count > 0 && !buffer)) return CD_ERR_BAD_ARGUMENT;
        if (state_ != CD_STATE_CONNECTED) return CD_ERR_NOT_CONNECTED;
        const char* p = static_cast<const char*>(buffer);
        while (count > 0) {
            // send may take only part of the data, so the loop moves past what it took. A result
            // of zero or less marks the connection as lost.
            const int sent = send(connection_, p, count, 0);
            if (sent <= 0) {
                state_ = CD_STATE_DISCONNECTED;
                return CD_ERR_NOT_CONNECTED;
            }
            p += sent;
            count -= sent;
        }
        return DIL_OK;
    }

    DIL_Error BytesAvailable(int32_t* count) override {
        if (!count) return CD_ERR_BAD_ARGUMENT;
        *count = 0;
        if (state_ != CD_STATE_CONNECTED) return CD_ERR_NOT_CONNECTED;
        u_long n = 0;
        if (ioctlsocket(connection_, FIONREAD, &n) != 0) return CD_ERR_IO;
        *count = int32_t(n + (received_.size() - taken_));
        return DIL_OK;
    }

    DIL_Error Disconnect() override {
        if (connection_ != INVALID_SOCKET) closesocket(connection_);
        if (listener_ != INVALID_SOCKET) closesocket(listener_);
        connection_ = listener_ = INVALID_SOCKET;
        received_.clear();
        taken_ = 0;
        // The destructor calls this too. Resetting to open is what lets StartListening run again.
        state_ = CD_STATE_OPEN;   // ready to listen again
        return DIL_OK;
    }

private:
    int32_t port_;
    int32_t state_ = CD_STATE_OPEN;
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET connection_ = INVALID_SOCKET;
    std::vector<char> received_;
    // Count of bytes at the front of received_ that reads have already handed out.
    size_t taken_ = 0;
    // The time-out in seconds last set as SO_RCVTIMEO on the connection, or -1 when none has been
    // set yet.
    int32_t appliedTimeout_ = -1;

    DIL_Error Receive() {
        // A zero time-out never sets SO_RCVTIMEO. Instead, select with a zero wait checks
        // readiness, so the recv below runs only when data or a close is already pending.
        if (timeoutSeconds_ == 0) {
            // No waiting at all: only what is there already.
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(connection_, &ready);
            timeval none = {0, 0};
            if (select(0, &ready, nullptr, nullptr, &none) <= 0) return CD_ERR_TIMEOUT;
        } else if (appliedTimeout_ != timeoutSeconds_) {
            // Seconds are turned into milliseconds for SO_RCVTIMEO; for example, 5 becomes 5000.
            const DWORD ms = DWORD(timeoutSeconds_) * 1000;
            setsockopt(connection_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
            appliedTimeout_ = timeoutSeconds_;
        }
        char chunk[16384];
        const int got = recv(connection_, chunk, sizeof chunk, 0);
        if (got > 0) {
            received_.insert(received_.end(), chunk, chunk + got);
            return DIL_OK;
        }
        // Only a receive time-out leaves the connection usable. Zero bytes (the peer closed) or
        // any other error marks it disconnected.
        if (got < 0 && WSAGetLastError() == WSAETIMEDOUT) return CD_ERR_TIMEOUT;
        state_ = CD_STATE_DISCONNECTED;
        return CD_ERR_NOT_CONNECTED;
    }
};

}  // namespace

DIL_Error MakeTcpEndpoint(int32_t port, std::unique_ptr<Endpoint>* out) {
    if (!g_winsock) {
        WSADATA data;
        // If WSAStartup fails, g_winsock stays false, so the next call tries again.
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return CD_ERR_UNAVAILABLE;
        g_winsock = true;
    }
    // The nothrow new gives null rather than throwing, which turns into the no-memory error below.
    // out must not be null.
    out->reset(new (std::nothrow) TcpEndpoint(port));
    return *out ? DIL_OK : FD_ERR_NO_MEMORY;
}

}  // namespace dil2
