#include "runtime/services/win32/systemobject.h"

#include "runtime/core/objects/classkit.h"
#include "runtime/services/win32/serial.h"

namespace vx {
namespace {

ObjectHandle g_system = nullptr;

int32_t SerialPortCountProperty(ObjectHandle, int32_t) { return getSerialPortCount(); }

}  // namespace

ClassObject* SystemClass() {
    static ClassObject* const cls = [] {
        const BuiltinPropertyDefinition properties[] = {
            ReadOnlyProperty("SerialPortCount", SerialPortCountProperty),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("SerialPort", getSerialPort),
        };
        return ClassKit("System").InstanceSize(sizeof(ObjectHeader)).Properties(properties).Methods(methods).Define();
    }();
    return cls;
}

void MakeSystemObject() {
    if (!g_system) g_system = CreateInstance(SystemClass());
}

ObjectHandle SystemObject() { return g_system; }

}  // namespace vx
