// The codes a socket reports in LastErrorCode and the texts its Error event
// finds: one table of what can fail, so the Win32 layer names a failure and
// gets its code and message here.
#pragma once

#include <cstdint>
#include <string>

namespace vx::net {

constexpr int32_t kErrorNone = 0;
constexpr int32_t kErrorSetup = 100;    // the library or a socket is unavailable
constexpr int32_t kErrorConnect = 101;  // reaching the peer or accepting failed
constexpr int32_t kErrorClosed = 102;   // the peer closed, or a send failed
constexpr int32_t kErrorReceive = 104;  // a receive failed

// System error numbers the socket layer treats specially.
constexpr int32_t kWouldBlock = 10035;
constexpr int32_t kHostUnreachable = 10065;

enum class Failure {
    kLibraryMissing,  // the network library cannot be loaded
    kNoSocket,        // a socket cannot be created
    kNameNotFound,    // the host name does not resolve
    kNoAnswer,        // no connection within the time-out
    kAcceptFailed,    // accepting a waiting connection failed
    kConnectFailed,   // connect, bind, listen or the connection attempt failed (system error)
    kPeerClosed,      // the peer closed the connection
    kSendFailed,      // a send failed (system error)
    kReceiveFailed,   // a receive failed (system error)
};

struct ErrorReport {
    int32_t code;
    std::string message;
};

// The code and message of a failure; `systemError` is the system's error
// number for the failures that carry one.
ErrorReport DescribeFailure(Failure failure, int32_t systemError = 0);

// "Winsock error %d", or the unreachable-host advice for 10065.
std::string NetworkErrorText(int32_t systemError);

}  // namespace vx::net
