// A communications endpoint behind a CD_ handle. Reads and writes move
// exactly the bytes asked for or fail; a read waits up to the endpoint's
// time-out. Platform transports (TCP, serial) register a maker at start-up;
// the "sim" tool is built in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/newtonlink/dil2/dil2.h"

namespace dil2 {

class Endpoint {
public:
    virtual ~Endpoint() = default;
    virtual DIL_Error StartListening() { return CD_ERR_BAD_STATE; }
    virtual int32_t State() = 0;
    virtual DIL_Error Accept() { return CD_ERR_BAD_STATE; }
    virtual DIL_Error Read(void* buffer, int32_t count) = 0;
    virtual DIL_Error Write(const void* buffer, int32_t count) = 0;
    virtual DIL_Error BytesAvailable(int32_t* count) = 0;
    virtual DIL_Error Flush() { return DIL_OK; }
    virtual DIL_Error Idle() { return DIL_OK; }
    virtual DIL_Error Disconnect() = 0;
    DIL_Error SetTimeout(int32_t seconds) {
        if (seconds < 0) return CD_ERR_BAD_ARGUMENT;
        timeoutSeconds_ = seconds;
        return DIL_OK;
    }

protected:
    int32_t timeoutSeconds_ = 30;
};

// Makers the platform layer provides; null when the platform has none.
struct TransportMakers {
    DIL_Error (*tcp)(int32_t port, std::unique_ptr<Endpoint>* out) = nullptr;
    DIL_Error (*serial)(int32_t port, int32_t baud, std::unique_ptr<Endpoint>* out) = nullptr;
};
void SetTransportMakers(const TransportMakers& makers);

// The in-process simulator, configured by the tool's configuration text.
DIL_Error MakeSimEndpoint(const std::string& config, std::unique_ptr<Endpoint>* out);

}  // namespace dil2
