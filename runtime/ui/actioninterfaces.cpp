/*
 * Registers two built-in interface classes with the class kit, each from a zero-initialised
 * definition in which only the fields shown are set.
 */
#include "runtime/ui/actioninterfaces.h"

#include "runtime/core/objects/classkit.h"

namespace vx::ui {

void DefineActionInterfaces() {
    BuiltinClassDefinition source = {};
    source.name = "ActionSource";
    source.isInterface = true;
    DefineBuiltinClass(source);

    // PerformAction carries no implementation here.
    const BuiltinMethodDefinition receiverMethods[] = {{"PerformAction", nullptr}};
    BuiltinClassDefinition receiver = {};
    receiver.name = "actionNotificationReceiver";
    receiver.isInterface = true;
    receiver.methods = receiverMethods;
    receiver.methodCount = 1;
    DefineBuiltinClass(receiver);
}

}  // namespace vx::ui
