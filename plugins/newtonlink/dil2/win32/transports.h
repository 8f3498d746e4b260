// The Windows transports behind CD_CreateTCP and CD_CreateMNPSerial.
#pragma once

#include "plugins/newtonlink/dil2/comms/endpoint.h"

namespace dil2 {
DIL_Error MakeTcpEndpoint(int32_t port, std::unique_ptr<Endpoint>* out);
DIL_Error MakeSerialEndpoint(int32_t port, int32_t baud, std::unique_ptr<Endpoint>* out);
}  // namespace dil2
