// vxdb on the build host: the shell over POSIX files.
#include <iostream>

#include "runtime/database/posix/posix_vfs.h"
#include "tools/vxdb/shell.h"

int main(int argc, char** argv) {
    vxdb::PosixVfs vfs;
    std::vector<std::string> args(argv + 1, argv + argc);
    return vxdb::runShell(vfs, args, std::cin, std::cout, std::cerr);
}
