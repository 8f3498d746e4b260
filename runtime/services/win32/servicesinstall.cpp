#include "runtime/services/win32/servicesinstall.h"

#include "runtime/core/win32/application.h"
#include "runtime/services/date.h"
#include "runtime/services/dictionary.h"
#include "runtime/services/variant.h"
#include "runtime/services/win32/clipboard.h"
#include "runtime/services/win32/timer.h"

namespace vx {
namespace {

void DefineServiceClasses() {
    DateClass();
    TimerClass();
    VariantClass();
    DictionaryClass();
    ClipboardClass();
}

}  // namespace

void InstallServices() {
    static bool done = false;
    if (done) return;
    done = true;
    AddStartupHook(StartupStage::kBuiltinClasses, DefineServiceClasses);
}

}  // namespace vx
