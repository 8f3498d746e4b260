// TCP endpoints: listen on a port of the loopback interface; a connection
// that arrives is taken at once and held (state 4) until Accept. Reads wait
// up to the time-out with select, so nothing blocks for ever.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <new>

#include "plugins/newtonlink/dil2/win32/transports.h"

namespace dil2 {

namespace {

bool g_winsock = false;

class TcpEndpoint : public Endpoint {
public:
    explicit TcpEndpoint(int32_t port) : port_(port) {}
    ~TcpEndpoint() override { Disconnect(); }

    DIL_Error StartListening() override {
        if (state_ == CD_STATE_LISTENING) return DIL_OK;
        if (state_ != CD_STATE_OPEN) return CD_ERR_BAD_STATE;
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (listener_ == INVALID_SOCKET) return CD_ERR_IO;
        BOOL yes = TRUE;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_port = htons(u_short(port_));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        u_long nonblocking = 1;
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
        if (state_ == CD_STATE_LISTENING) {
            SOCKET s = accept(listener_, nullptr, nullptr);
            if (s != INVALID_SOCKET) {
                u_long blocking = 0;
                ioctlsocket(s, FIONBIO, &blocking);
                BOOL yes = TRUE;
                setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
                connection_ = s;
                closesocket(listener_);
                listener_ = INVALID_SOCKET;
                state_ = CD_STATE_REQUEST;
            }
        }
        return state_;
    }

    DIL_Error Accept() override {
        if (State() != CD_STATE_REQUEST) return CD_ERR_BAD_STATE;
        state_ = CD_STATE_CONNECTED;
        return DIL_OK;
    }

    DIL_Error Read(void* buffer, int32_t count) override {
        if (count < 0 || (count > 0 && !buffer)) return CD_ERR_BAD_ARGUMENT;
        if (state_ != CD_STATE_CONNECTED) return CD_ERR_NOT_CONNECTED;
        char* p = static_cast<char*>(buffer);
        const DWORD deadline = GetTickCount() + DWORD(timeoutSeconds_) * 1000;
        while (count > 0) {
            LONG left = LONG(deadline - GetTickCount());
            if (left < 0) left = 0;   // a time-out of 0 takes only what is there
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(connection_, &ready);
            timeval wait = {left / 1000, (left % 1000) * 1000};
            const int n = select(0, &ready, nullptr, nullptr, &wait);
            if (n == 0) return CD_ERR_TIMEOUT;
            if (n < 0) return CD_ERR_IO;
            const int got = recv(connection_, p, count, 0);
            if (got <= 0) {
                state_ = CD_STATE_DISCONNECTED;
                return CD_ERR_NOT_CONNECTED;
            }
            p += got;
            count -= got;
        }
        return DIL_OK;
    }

    DIL_Error Write(const void* buffer, int32_t count) override {
        if (count < 0 || (count > 0 && !buffer)) return CD_ERR_BAD_ARGUMENT;
        if (state_ != CD_STATE_CONNECTED) return CD_ERR_NOT_CONNECTED;
        const char* p = static_cast<const char*>(buffer);
        while (count > 0) {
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
        *count = int32_t(n);
        return DIL_OK;
    }

    DIL_Error Disconnect() override {
        if (connection_ != INVALID_SOCKET) closesocket(connection_);
        if (listener_ != INVALID_SOCKET) closesocket(listener_);
        connection_ = listener_ = INVALID_SOCKET;
        state_ = CD_STATE_OPEN;   // ready to listen again
        return DIL_OK;
    }

private:
    int32_t port_;
    int32_t state_ = CD_STATE_OPEN;
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET connection_ = INVALID_SOCKET;
};

}  // namespace

DIL_Error MakeTcpEndpoint(int32_t port, std::unique_ptr<Endpoint>* out) {
    if (!g_winsock) {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return CD_ERR_UNAVAILABLE;
        g_winsock = true;
    }
    out->reset(new (std::nothrow) TcpEndpoint(port));
    return *out ? DIL_OK : FD_ERR_NO_MEMORY;
}

}  // namespace dil2
