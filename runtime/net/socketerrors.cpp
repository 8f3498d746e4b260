/*
 * The switch maps each Failure to a code and a message. Setup failures give 100, reaching or
 * accepting gives 101, a peer close or failed send gives 102, and a receive gives 104. Only
 * connect and send failures go through NetworkErrorText, so only they can show the
 * unreachable-host advice.
 */
#include "runtime/net/socketerrors.h"

namespace vx::net {

std::string NetworkErrorText(int32_t systemError) {
    if (systemError == kHostUnreachable)
        return "Server unreachable.\r\n\r\nPlease check your connection to the Internet.";
    // For example, DescribeFailure(kSendFailed, 10054) gives {102, "Winsock error 10054"}.
    return "Winsock error " + std::to_string(systemError);
}

ErrorReport DescribeFailure(Failure failure, int32_t systemError) {
    switch (failure) {
        case Failure::kLibraryMissing:
            return {kErrorSetup, "Unable to load WinSock"};
        case Failure::kNoSocket:
            return {kErrorSetup, "Unable to open socket"};
        case Failure::kNameNotFound:
            return {kErrorConnect, "Can't locate server"};
        case Failure::kNoAnswer:
            return {kErrorConnect, "Server isn't responding"};
        case Failure::kAcceptFailed:
            return {kErrorConnect, "Connection closed"};
        case Failure::kConnectFailed:
            return {kErrorConnect, NetworkErrorText(systemError)};
        case Failure::kPeerClosed:
            return {kErrorClosed, "Connection closed"};
        case Failure::kSendFailed:
            return {kErrorClosed, NetworkErrorText(systemError)};
        case Failure::kReceiveFailed:
            // A receive failure always shows the raw number, even for 10065.
            return {kErrorReceive, "Winsock error " + std::to_string(systemError)};
    }
    // This is reached only by a value outside the enumerators.
    return {kErrorConnect, NetworkErrorText(systemError)};
}

}  // namespace vx::net
