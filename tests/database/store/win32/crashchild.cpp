// Child process for the kill test: commits rows 0..999 to the database named
// on its command line, then opens a transaction that changes and adds rows
// with a small cache (so pages of the transaction reach the file), writes
// the ready file named second, and waits to be killed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "runtime/database/store/database.h"
#include "runtime/database/store/win32/win32vfs.h"

using namespace vx::db;

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    Win32Vfs vfs;
    std::unique_ptr<Database> db;
    if (!Database::create(vfs, argv[1], db).ok()) return 3;
    db->setCacheBytes(16 * 8192);
    Column k{"k", ColType::Integer, 0, false}, v{"v", ColType::Char, 0, false};
    if (!db->createTable("t", {k, v}, {0}).ok()) return 4;
    for (int i = 0; i < 1000; ++i)
        if (!db->insert("t", {Value::integer(i), Value::text("committed " + std::to_string(i))}).ok()) return 5;
    if (!db->commit().ok()) return 6;
    for (int i = 0; i < 1000; i += 2) {
        bool found;
        if (!db->update("t", {Value::integer(i)}, {Value::integer(i), Value::text(std::string(200, 'x'))}, found).ok())
            return 7;
    }
    for (int i = 1000; i < 3000; ++i)
        if (!db->insert("t", {Value::integer(i), Value::text(std::string(300, 'u'))}).ok()) return 8;
    HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 9;
    CloseHandle(ready);
    for (;;) Sleep(1000);
}
