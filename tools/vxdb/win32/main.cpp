// vxdb as a Windows console program: the shell over Win32 files.
#include <iostream>

#include "runtime/database/store/win32/win32vfs.h"
#include "tools/vxdb/shell.h"

int main(int argc, char** argv) {
    vx::db::Win32Vfs vfs;
    std::vector<std::string> args(argv + 1, argv + argc);
    return vx::db::runShell(vfs, args, std::cin, std::cout, std::cerr);
}
