// The database shell behind the vxdb command: opens or creates a database
// file, runs SQL statements from the command line or from an input stream,
// prints result rows as an aligned table or as CSV, and lists the schema.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "runtime/database/store/file.h"

namespace vx {
namespace db {

// args: the command-line arguments after the program name. Returns the
// exit code: 0, 1 after a failed statement, 2 for a usage or file error.
int runShell(Vfs& vfs, const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace db
}  // namespace vx
