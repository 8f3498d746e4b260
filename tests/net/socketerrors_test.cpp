/*
 * Checks that DescribeFailure maps each failure kind plus a system error number to a report code
 * and message. A table of cases is run through it one by one.
 */
#include "runtime/net/socketerrors.h"

#include <gtest/gtest.h>

namespace vx::net {
namespace {

TEST(SocketErrors, EachFailureHasItsCodeAndText) {
    struct Case {
        Failure failure;
        int32_t systemError;
        int32_t code;
        const char* message;
    };
    // The same failure can yield different text depending on the system error: 10065 gives the
    // unreachable message for connect and send failures, but the plain error text for receive
    // failures.
    const Case cases[] = {
        {Failure::kLibraryMissing, 0, 100, "Unable to load WinSock"},
        {Failure::kNoSocket, 0, 100, "Unable to open socket"},
        {Failure::kNameNotFound, 0, 101, "Can't locate server"},
        {Failure::kNoAnswer, 0, 101, "Server isn't responding"},
        {Failure::kAcceptFailed, 0, 101, "Connection closed"},
        {Failure::kConnectFailed, 10061, 101, "Winsock error 10061"},
        {Failure::kConnectFailed, 10065, 101,
         "Server unreachable.\r\n\r\nPlease check your connection to the Internet."},
        {Failure::kPeerClosed, 0, 102, "Connection closed"},
        {Failure::kSendFailed, 10054, 102, "Winsock error 10054"},
        {Failure::kSendFailed, 10065, 102, "Server unreachable.\r\n\r\nPlease check your connection to the Internet."},
        {Failure::kReceiveFailed, 10054, 104, "Winsock error 10054"},
        {Failure::kReceiveFailed, 10065, 104, "Winsock error 10065"},
    };
    for (const Case& c : cases) {
        const ErrorReport r = DescribeFailure(c.failure, c.systemError);
        // The expected message labels a failing code check, so the failing row is easy to spot.
        EXPECT_EQ(r.code, c.code) << c.message;
        EXPECT_EQ(r.message, c.message);
    }
}

}  // namespace
}  // namespace vx::net
