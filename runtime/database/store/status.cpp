/*
 * Builds the two error statuses for damaged files and failed file operations, each with its own
 * message prefix.
 */
#include "runtime/database/store/status.h"

namespace vx {
namespace db {

Status corrupt(const std::string& what) { return Status(Err::Corrupt, "corrupt database: " + what); }

Status ioError(const std::string& what) { return Status(Err::Io, "file error: " + what); }

}  // namespace db
}  // namespace vx
