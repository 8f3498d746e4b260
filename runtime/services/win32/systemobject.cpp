/*
 * Defines the System class, whose instances carry only the object header. It keeps the one
 * instance made at start-up in a file-level handle that SystemObject returns.
 */
#include "runtime/services/win32/systemobject.h"

#include <iterator>

#include "runtime/core/objects/classkit.h"
#include "runtime/services/win32/serial.h"

namespace vx {
namespace {

ObjectHandle g_system = nullptr;

// Adapts getSerialPortCount to the property getter shape, ignoring object and parameter. Each read
// scans the ports anew.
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
        BuiltinClassDefinition d = {};
        d.name = "System";
        d.instanceSize = sizeof(ObjectHeader);
        d.properties = properties;
        d.propertyCount = std::size(properties);
        d.methods = methods;
        d.methodCount = std::size(methods);
        return DefineBuiltinClass(d);
    }();
    return cls;
}

void MakeSystemObject() {
    // Creates the instance only while none exists, so repeated start-up stages keep the first one.
    if (!g_system) g_system = CreateInstance(SystemClass());
}

ObjectHandle SystemObject() { return g_system; }

}  // namespace vx
