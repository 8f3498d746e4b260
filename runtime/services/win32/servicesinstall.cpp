/*
 * Registers the services with runtime start-up through three pieces: a hook that defines their
 * classes, a hook that makes the system object, and a loop participant that polls serial ports.
 */
#include "runtime/services/win32/servicesinstall.h"

#include "runtime/core/win32/application.h"
#include "runtime/core/win32/eventloop.h"
#include "runtime/services/date.h"
#include "runtime/services/dictionary.h"
#include "runtime/services/variant.h"
#include "runtime/services/win32/clipboard.h"
#include "runtime/services/win32/serial.h"
#include "runtime/services/win32/systemobject.h"
#include "runtime/services/win32/timer.h"

namespace vx {
namespace {

// Each class getter shown defines its class on its first call and returns the same class
// afterwards.
void DefineServiceClasses() {
    DateClass();
    TimerClass();
    VariantClass();
    DictionaryClass();
    ClipboardClass();
    SerialPortClass();
    SerialClass();
    SystemClass();
}

}  // namespace

void InstallServices() {
    // Later calls return here, so the hooks and the participant are added once.
    static bool done = false;
    if (done) return;
    done = true;
    AddStartupHook(StartupStage::kBuiltinClasses, DefineServiceClasses);
    AddStartupHook(StartupStage::kSystemObject, MakeSystemObject);
    LoopParticipant serialPorts;
    // Polls the open ports after each message; their timer wakes an idle loop.
    serialPorts.afterMessage = PollSerialPorts;
    AddLoopParticipant(serialPorts);
}

}  // namespace vx
