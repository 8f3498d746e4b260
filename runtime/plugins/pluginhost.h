// The plug-in host's registrations: one record per loaded plug-in (newest
// first), the current plug-in (set only while its VEXAPluginMain runs; every
// registration entry works on it and is refused outside it), the plug-in
// classes, controls, interfaces and global methods, and the building of the
// plug-in classes once every plug-in is loaded.
//
// Version rules: a plug-in has version 1 until it calls
// RegisterPluginVersion. Classes and class extensions need version 3,
// interfaces version 4; global methods are ignored from version 2 and read in
// the version-1 layout from version 1; controls go by the record's own
// version word (1 converted, 2 ignored, 3 and later registered).
//
// Building: superclass first, whatever the load order. A class's data
// follows its superclass's instance (rounded up to a whole word; offset 24
// without one) and the offset
// is written into its definition, and into every later definition of the
// same name whose data fits; a superclass chain that comes back to a class
// is cut there. Failures are diagnostics on the debugger output, and the
// member or link in question is left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/objects/objects.h"
#include "runtime/plugins/pluginrecords.h"

namespace vx::plugins {

struct PluginRecord {
    int32_t version = 1;
    const PluginExportEntry* exports = nullptr;
    bool usesSockets = false;
    PluginRecord* next = nullptr;
    std::string fileName;
};

// Creates the record of a plug-in about to run its VEXAPluginMain, puts it
// in front of the list and makes it current (the first call connects the
// deferred-link pass to the plug-in's global methods);
// EndPlugin clears the current plug-in.
PluginRecord* BeginPlugin(const std::string& fileName);
void EndPlugin();
PluginRecord* CurrentPlugin();
const PluginRecord* FirstPlugin();

// The runtime's classes, then the plug-in controls and classes (the plug-in
// layer of the class registry, where the host registers them).
ClassObject* FindRuntimeClassOrPlugin(const std::string& name);

// Builds every registered plug-in class that is not built yet.
void BuildPluginClasses();

// The routine ('M') or second routine ('W') of the first global method of
// that name in registration order (with a type list, "Name(Integer)", of
// the first whose parameters have those types); null for other kinds or no
// match.
void* FindGlobalMethod(char kind, const std::string& member);
// True when a method the host added declares parameters of these types.
bool MethodMatchesSignature(const MethodRecord* method, const std::vector<std::string>& types);

// The embedded plug-in list handed to Win32InstallPlugins (null: none).
const void* EmbeddedPluginListHead();

// What the Win32 side contributes: the standard control class, the set-up
// of a control class's pane handling, and the flag of sockets in use.
struct HostHooks {
    ClassObject* (*controlBaseClass)() = nullptr;
    void (*prepareControlClass)(ClassObject* cls, const PluginControlDefinition* definition) = nullptr;
    // A new instance of a plug-in control, before its open entry runs (its
    // default size).
    void (*initControl)(ObjectHandle control, const PluginControlDefinition* definition) = nullptr;
    void (*markSocketUsage)() = nullptr;
};
void SetHostHooks(const HostHooks& hooks);

// The definition of a plug-in control class (the converted one for version-1
// records), or null.
const PluginControlDefinition* ControlDefinitionOf(const ClassObject* cls);

// Forgets every plug-in, class and method (their class objects stay, out of
// the registry); for tests that register many plug-ins in one process.
void ResetPluginHostForTesting();

// 24 on i686; never inside the object header where pointers are wider.
constexpr int32_t kClassDataOffset = sizeof(ObjectHeader) > 24 ? int32_t(sizeof(ObjectHeader)) : 24;
constexpr int32_t kControlDataOffset = 96;
// The newest plug-in interface version, which VEXAGetVXVersion answers.
constexpr int32_t kRuntimeInterfaceVersion = 5;

}  // namespace vx::plugins

extern "C" {
void Win32InstallPlugins(const void* listHead);
void RegisterPluginVersion(int32_t version);
void RegisterPluginExports(const PluginExportEntry* table);
ClassObject* PluginRegisterClass(PluginClassDefinition* definition);
void PluginRegisterClassExtension(PluginClassDefinition* definition);
ClassObject* PluginRegisterInterface(PluginInterfaceDefinition* definition);
void PluginRegisterMethod(void* record);
void PluginRegisterControl(void* definition);
ClassObject* pluginObjectType(StringHandle name);
ObjectHandle PluginNewInstance(StringHandle name);
void* GetEventInstancePPC(void* any);
void* GetInterfaceRoutine(ObjectHandle object, StringHandle interfaceName, StringHandle methodName);
StringHandle PluginDefaultControlFont(void);
StringHandle PluginDefaultControlCaption(void);
int32_t PluginDefaultControlFontSize(void);
StringHandle PluginInterpretConstantValue(StringHandle value);
void PluginMarkSocketUsage(void);
uint8_t VEXAinRuntime(void);
int32_t VEXAGetVXVersion(void);
}
