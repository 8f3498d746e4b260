/*
 * Checks a plug-in's class, interface and control definitions before the runtime uses them. Each
 * helper returns an empty string when its check passes, or a short reason when it fails. Each
 * Check function runs the helpers in a fixed order and stops at the first reason. Refusal then
 * wraps that reason into a full diagnostic naming the kind and the definition, and passes an empty
 * string through unchanged.
 */
#include "runtime/plugins/recordchecks.h"

namespace vx::plugins {
namespace {

std::string Named(const char* name) { return name ? name : ""; }

// "" when `count` records can be read from `list`.
std::string CheckList(const void* list, int32_t count, const char* what) {
    // A zero count is accepted even with a null list; only a positive count needs records, so a
    // count of 3 with no list gives "no method records for a count of 3".
    if (count < 0) return std::string("a negative ") + what + " count";
    if (count > 0 && !list) return std::string("no ") + what + " records for a count of " + std::to_string(count);
    return std::string();
}

std::string CheckData(int32_t dataSize, int32_t dataOffset) {
    if (dataSize < 0) return "a negative data size";
    // The sum is widened to 64 bits so it cannot overflow. For example, offset 16 plus a size of
    // INT32_MAX - 10 exceeds the limit by 6 and is refused.
    if (int64_t(dataOffset) + dataSize > kMaxInstanceSize)
        return "a data size of " + std::to_string(dataSize) + " overflows the instance size";
    return std::string();
}

std::string Refusal(const char* kind, const char* name, const std::string& why) {
    // An empty reason means the definition is accepted, so the empty string is returned as is; a
    // null name prints as nothing.
    return why.empty() ? why : std::string("Plug-in ") + kind + " " + Named(name) + " refused: " + why;
}

}  // namespace

std::string CheckClassDefinition(const PluginClassDefinition& d, int32_t dataOffset) {
    std::string why = CheckData(d.dataSize, dataOffset);
    if (why.empty()) why = CheckList(d.properties, d.propertyCount, "property");
    if (why.empty()) why = CheckList(d.methods, d.methodCount, "method");
    if (why.empty()) why = CheckList(d.events, d.eventCount, "event");
    if (why.empty()) why = CheckList(d.handlers, d.handlerCount, "event-handler");
    return Refusal("class", d.name, why);
}

std::string CheckInterfaceDefinition(const PluginInterfaceDefinition& d) {
    return Refusal("interface", d.name, CheckList(d.methods, d.methodCount, "method"));
}

std::string CheckControlDefinition(const PluginControlDefinition& d, int32_t dataOffset) {
    std::string why = CheckData(d.dataSize, dataOffset);
    if (why.empty()) why = CheckList(d.properties, d.propertyCount, "property");
    if (why.empty()) why = CheckList(d.methods, d.methodCount, "method");
    if (why.empty()) why = CheckList(d.events, d.eventCount, "event");
    // The handler list is examined only for versions above 3; for lower versions the handler
    // fields are not checked at all.
    if (why.empty() && d.version > 3) why = CheckList(d.handlers, d.handlerCount, "event-handler");
    return Refusal("control", d.name, why);
}

}  // namespace vx::plugins
