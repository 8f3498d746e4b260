/*
 * Steps past the program name, then past every character below 33.
 */
#include "runtime/core/base/commandline.h"

namespace vx {

const char* SkipProgramName(const char* p) {
    if (!p) return "";
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p && static_cast<unsigned char>(*p) < 33) ++p;
    return p;
}

}  // namespace vx
