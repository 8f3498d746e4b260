#include "runtime/net/win32/netinstall.h"

#include "runtime/core/win32/application.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/net/win32/connection.h"
#include "runtime/net/win32/socket.h"

namespace vx {
namespace {

void DefineNetClasses() { SocketClass(); }

}  // namespace

void InstallNet() {
    static bool done = false;
    if (done) return;
    done = true;
    AddStartupHook(StartupStage::kBuiltinClasses, DefineNetClasses);
    LoopParticipant sockets;
    // Sends, receives and raises pending events; messages are the loop's own.
    sockets.afterMessage = net::Connection::PollAll;
    AddLoopParticipant(sockets);
}

}  // namespace vx
