// The system object: one instance of the runtime class "System", made at
// start-up once the plug-ins are in, through which programs ask about the
// machine. Its members: SerialPortCount (read-only, getSerialPortCount) and
// SerialPort(index) (getSerialPort).
#pragma once

#include "runtime/core/objects/objects.h"

namespace vx {

ClassObject* SystemClass();
// Makes the one instance (the start-up stage of the system object); later
// calls keep it.
void MakeSystemObject();
// The instance, or nil before start-up made it.
ObjectHandle SystemObject();

}  // namespace vx
