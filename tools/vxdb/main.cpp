// vxdb on the build host: the shell over POSIX files.
#include <iostream>

#include "runtime/database/store/posix/posixvfs.h"
#include "tools/vxdb/shell.h"

int main(int argc, char** argv) {
    vx::db::PosixVfs vfs;
    std::vector<std::string> args(argv + 1, argv + argc);
    return vx::db::runShell(vfs, args, std::cin, std::cout, std::cerr);
}
