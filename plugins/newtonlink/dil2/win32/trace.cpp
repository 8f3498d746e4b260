// The exported routines: each calls the routine of the same name and, when
// the environment variable DIL2_TRACE names a file, appends one line to it:
// "name(arguments) -> result". Out arguments show the value the call left;
// texts are quoted; buffers and routines show as ptr or null.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "plugins/newtonlink/dil2/dil2.h"

namespace {

FILE* g_trace = nullptr;

std::string Str(const char* s) { return s ? "\"" + std::string(s) + "\"" : "null"; }
template <typename T>
const char* Ptr(T p) { return p ? "ptr" : "null"; }
template <typename T>
std::string Out(const T* p) {
    if (!p) return "null";
    char buf[24];
    std::snprintf(buf, sizeof buf, "&0x%X", unsigned(*p));
    return buf;
}
const char* C(const std::string& s) { return s.c_str(); }

std::string Args(const char* format, ...) {
    char buf[1024];
    va_list list;
    va_start(list, format);
    std::vsnprintf(buf, sizeof buf, format, list);
    va_end(list);
    return buf;
}

std::string Code(int32_t r) { return std::to_string(r); }
std::string Handle(FD_Handle r) { return Args("0x%X", unsigned(r)); }
std::string Real(double r) { return Args("%g", r); }
std::string Text(const char* r) { return Str(r); }
std::string Pointer(const void* r) { return Ptr(r); }

void Line(const char* name, const std::string& args, const std::string& result) {
    std::fprintf(g_trace, "%s(%s) -> %s\n", name, args.c_str(), result.c_str());
    std::fflush(g_trace);   // a test reads the file while the process may still run
}

}  // namespace

namespace dil2 {
void OpenTrace() {
    char path[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("DIL2_TRACE", path, sizeof path);
    if (n > 0 && n < sizeof path) g_trace = std::fopen(path, "a");
}
void CloseTrace() {
    if (g_trace) std::fclose(g_trace);
    g_trace = nullptr;
}
}  // namespace dil2

#define Str(x) C(Str(x))
#define Out(x) C(Out(x))
#define TRACED(kind, type, name, params, args, format, ...)                  \
    extern "C" type Traced_##name params {                                   \
        type r = name args;                                                  \
        if (g_trace) Line(#name, Args(format, ##__VA_ARGS__), kind(r));      \
        return r;                                                            \
    }
#include "plugins/newtonlink/dil2/win32/exports.inc"
