/*
 * Builds Err::Corrupt and Err::Io statuses, prefixing each detail with a fixed label.
 */
#include "runtime/database/status.h"

namespace vxdb {

Status corrupt(const std::string& what) { return Status(Err::Corrupt, "corrupt database: " + what); }

Status ioError(const std::string& what) { return Status(Err::Io, "file error: " + what); }

}  // namespace vxdb
