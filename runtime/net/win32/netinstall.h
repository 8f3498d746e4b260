// Sockets join start-up (the Socket class at the built-in-classes stage)
// and the event loop (the socket step after each message).
#pragma once

namespace vx {

void InstallNet();

}  // namespace vx
