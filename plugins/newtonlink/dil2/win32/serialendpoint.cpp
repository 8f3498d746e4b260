// Serial endpoints on COM1 to COM9. While listening, the device announces
// itself with a header-only "rqst" message (FORMAT.md); seeing it makes the
// state 4. Reads wait up to the time-out through the port's own time-outs.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "plugins/newtonlink/dil2/protocol/wire.h"
#include "plugins/newtonlink/dil2/win32/transports.h"

namespace dil2 {

namespace {

class SerialEndpoint : public Endpoint {
public:
    // Takes ownership of the port handle; the destructor closes it, so the handle must not be
    // closed elsewhere.
    explicit SerialEndpoint(HANDLE port) : port_(port) {}
    ~SerialEndpoint() override { CloseHandle(port_); }

    // Calling it again while already listening keeps the partly heard header; from any state other
    // than open it refuses. Resetting heard_ drops bytes left over from an earlier listen.
    DIL_Error StartListening() override {
        if (state_ == CD_STATE_LISTENING) return DIL_OK;
        if (state_ != CD_STATE_OPEN) return CD_ERR_BAD_STATE;
        heard_ = 0;
        state_ = CD_STATE_LISTENING;
        return DIL_OK;
    }

    int32_t State() override {
        if (state_ != CD_STATE_LISTENING) return state_;
        // Takes what has come, byte by byte, until a request is seen.
        for (;;) {
            int32_t ready = 0;
            if (Queued(&ready) != DIL_OK || ready == 0) break;
            uint8_t b;
            DWORD got = 0;
            if (!ReadFile(port_, &b, 1, &got, nullptr) || got != 1) break;
            if (heard_ < sizeof header_) header_[heard_++] = b;
            if (heard_ == sizeof header_) {
                wire::Header h;
                if (wire::ReadHeader(header_, &h) && wire::IsCommand(h, "rqst") && h.length == 0) {
                    state_ = CD_STATE_REQUEST;
                    break;
                }
                // With one stray byte ahead of a real request, the first full window fails, the
                // stray byte slides out, and the next byte completes the true header.
                std::memmove(header_, header_ + 1, sizeof header_ - 1);   // slide on: noise before a request
                --heard_;
            }
        }
        return state_;
    }

    DIL_Error Accept() override {
        if (State() != CD_STATE_REQUEST) return CD_ERR_BAD_STATE;
        state_ = CD_STATE_CONNECTED;
        return DIL_OK;
    }

    // Read blocks until all count bytes have arrived.
    DIL_Error Read(void* buffer, int32_t count) override {
        if (count < 0 || (count > 0 && !buffer)) return CD_ERR_BAD_ARGUMENT;
        if (state_ != CD_STATE_CONNECTED) return CD_ERR_NOT_CONNECTED;
        COMMTIMEOUTS t = {};
        // With no interval or multiplier set, each ReadFile call waits up to this constant: a
        // time-out of 5 seconds gives 5000 ms per call. A partial read loops with a fresh wait, so
        // the total can exceed the time-out.
        t.ReadTotalTimeoutConstant = DWORD(timeoutSeconds_) * 1000;
        SetCommTimeouts(port_, &t);
        char* p = static_cast<char*>(buffer);
        while (count > 0) {
            DWORD got = 0;
            if (!ReadFile(port_, p, DWORD(count), &got, nullptr)) return CD_ERR_IO;
            if (got == 0) return CD_ERR_TIMEOUT;
            p += got;
            count -= int32_t(got);
        }
        return DIL_OK;
    }

    DIL_Error Write(const void* buffer, int32_t count) override {
        if (count < 0 || (count > 0 && !buffer)) return CD_ERR_BAD_ARGUMENT;
        if (state_ != CD_STATE_CONNECTED) return CD_ERR_NOT_CONNECTED;
        const char* p = static_cast<const char*>(buffer);
        while (count > 0) {
            DWORD put = 0;
            // A write that moves zero bytes counts as an error, so the loop cannot spin forever.
            if (!WriteFile(port_, p, DWORD(count), &put, nullptr) || put == 0) return CD_ERR_IO;
            p += put;
            count -= int32_t(put);
        }
        return DIL_OK;
    }

    DIL_Error BytesAvailable(int32_t* count) override {
        if (!count) return CD_ERR_BAD_ARGUMENT;
        *count = 0;
        if (state_ != CD_STATE_CONNECTED) return CD_ERR_NOT_CONNECTED;
        return Queued(count);
    }

    DIL_Error Flush() override { return FlushFileBuffers(port_) ? DIL_OK : CD_ERR_IO; }

    // What was written still goes out (a session's goodbye is the last of
    // it); what came in and was not read is dropped.
    DIL_Error Disconnect() override {
        FlushFileBuffers(port_);
        PurgeComm(port_, PURGE_RXCLEAR);
        // Back to open rather than listening, so StartListening must be called before the next
        // request can be heard.
        state_ = CD_STATE_OPEN;
        return DIL_OK;
    }

private:
    HANDLE port_;
    int32_t state_ = CD_STATE_OPEN;
    uint8_t header_[wire::kHeaderSize] = {};
    size_t heard_ = 0;

    DIL_Error Queued(int32_t* count) {
        COMSTAT status = {};
        DWORD errors = 0;
        // ClearCommError reports the input queue's byte count and clears the port's error flags,
        // which would otherwise block further I/O.
        if (!ClearCommError(port_, &errors, &status)) return CD_ERR_IO;
        *count = int32_t(status.cbInQue);
        return DIL_OK;
    }
};

}  // namespace

DIL_Error MakeSerialEndpoint(int32_t port, int32_t baud, std::unique_ptr<Endpoint>* out) {
    // Only COM1 to COM9, matching the single-digit device-namespace name built below.
    if (port < 1 || port > 9 || baud <= 0) return CD_ERR_BAD_ARGUMENT;
    char name[16];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", int(port));
    // Share mode 0 opens the port exclusively; without the overlapped flag every read and write is
    // synchronous.
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return CD_ERR_UNAVAILABLE;
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    // Starts from the port's current settings so that fields not set here, such as flow control,
    // keep their values; only the speed and 8-N-1 framing are forced.
    GetCommState(h, &dcb);
    dcb.BaudRate = DWORD(baud);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    SetCommState(h, &dcb);
    out->reset(new (std::nothrow) SerialEndpoint(h));
    // The endpoint did not take the handle if allocation failed, so it is closed here.
    if (!*out) {
        CloseHandle(h);
        return FD_ERR_NO_MEMORY;
    }
    return DIL_OK;
}

}  // namespace dil2
