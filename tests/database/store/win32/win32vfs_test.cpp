// The Win32 file layer: a database held for writing is not shared, a file
// that cannot be opened for writing opens read-only, and a process killed in the
// middle of a transaction leaves a file that reopens with every committed
// row and none of the transaction's.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "runtime/database/store/database.h"
#include "runtime/database/store/win32/win32vfs.h"

namespace vx {
namespace db {
namespace {

// Returns a path in the temporary directory and removes any file and journal left there, so each
// test starts with nothing under the name. Clearing the attributes first lets DeleteFileA succeed
// on a file an earlier run left read-only.
std::string scratch(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + name;
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
    DeleteFileA((path + "-journal").c_str());
    return path;
}

// Same two-column table the crash child builds: k is an integer and the key, through column index
// 0, and v is text.
Status makeTable(Database& db) {
    Column k{"k", ColType::Integer, 0, false}, v{"v", ColType::Char, 0, false};
    return db.createTable("t", {k, v}, {0});
}

// Counts the rows of table t by walking a cursor from the first row, or returns -1 on any failure
// so a failure cannot pass for a count. When firstText is given, it receives the text column of
// the first row.
int countRows(Database& db, std::string* firstText = nullptr) {
    std::unique_ptr<Cursor> c;
    if (!db.openCursor("t", c).ok()) return -1;
    int n = 0;
    for (Status s = c->first(); c->valid(); s = c->next()) {
        if (!s) return -1;
        Row r;
        if (!c->row(r).ok()) return -1;
        if (n == 0 && firstText) *firstText = r[1].s;
        ++n;
    }
    return n;
}

TEST(DatabaseWin32, AWriterHoldsTheFileAlone) {
    Win32Vfs vfs;
    std::string path = scratch("vxdb_share.db");
    std::unique_ptr<Database> writer, other;
    ASSERT_TRUE(Database::create(vfs, path, writer).ok());
    ASSERT_TRUE(makeTable(*writer).ok());
    ASSERT_TRUE(writer->commit().ok());
    // While the writer holds the file, a second open fails with Err::Io and leaves the pointer
    // empty.
    Status s = Database::open(vfs, path, other);
    EXPECT_EQ(s.code, Err::Io) << s.message;
    EXPECT_FALSE(other);
    // Creating over a file in use is refused too, and leaves it alone.
    EXPECT_FALSE(Database::create(vfs, path, other).ok());
    ASSERT_TRUE(writer->insert("t", {Value::integer(1), Value::text("one")}).ok());
    ASSERT_TRUE(writer->close().ok());
    // Readers share the file with each other.
    std::unique_ptr<Database> r1, r2;
    // The trailing true asks for a read-only open, and two such opens coexist.
    ASSERT_TRUE(Database::open(vfs, path, r1, true).ok());
    ASSERT_TRUE(Database::open(vfs, path, r2, true).ok());
    EXPECT_EQ(countRows(*r1), 1);
    EXPECT_EQ(countRows(*r2), 1);
    // Both readers are released before the file is deleted.
    r1.reset();
    r2.reset();
    DeleteFileA(path.c_str());
}

TEST(DatabaseWin32, FileThatCannotBeWrittenOpensReadOnly) {
    Win32Vfs vfs;
    std::string path = scratch("vxdb_readonly.db");
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, path, db).ok());
    ASSERT_TRUE(makeTable(*db).ok());
    ASSERT_TRUE(db->insert("t", {Value::integer(1), Value::text("one")}).ok());
    ASSERT_TRUE(db->close().ok());
    db.reset();
    // Another opener that reads and lets others only read: writing is
    // impossible, reading is not.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Database::open(vfs, path, db).ok());
    EXPECT_TRUE(db->readOnly());
    EXPECT_EQ(countRows(*db), 1);
    EXPECT_EQ(db->insert("t", {Value::integer(2), Value::text("two")}).code, Err::ReadOnly);
    ASSERT_TRUE(db->close().ok());
    db.reset();
    CloseHandle(reader);
    DeleteFileA(path.c_str());
}

TEST(DatabaseWin32, KilledProcessLeavesEveryCommittedRow) {
    Win32Vfs vfs;
    std::string path = scratch("vxdb_killed.db");
    std::string ready = scratch("vxdb_killed.ready");
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dir(self);
    // Keeps the directory with its trailing separator. If the path has no separator, npos + 1
    // wraps to 0 and dir becomes empty.
    dir = dir.substr(0, dir.find_last_of("\\/") + 1);
    std::string cmd = "\"" + dir + "database_crash_child.exe\" \"" + path + "\" \"" + ready + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA may write into its command-line buffer, so it gets a writable, NUL-terminated
    // copy rather than cmd's storage.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << cmd;
    bool isReady = false;
    // Polls for the ready file for up to 600 × 100 ms = 60 s, and stops early if the child has
    // already exited through one of its error returns.
    for (int i = 0; i < 600 && !isReady; ++i) {
        isReady = GetFileAttributesA(ready.c_str()) != INVALID_FILE_ATTRIBUTES;
        DWORD code;
        if (!isReady && GetExitCodeProcess(pi.hProcess, &code) && code != STILL_ACTIVE) break;
        if (!isReady) Sleep(100);
    }
    // The kill lands while the child's second transaction is open. The wait lets the child's
    // handles close before the file is reopened here.
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    ASSERT_TRUE(isReady) << "the child did not reach its transaction";

    std::unique_ptr<Database> db;
    Status s = Database::open(vfs, path, db);
    ASSERT_TRUE(s.ok()) << s.message;
    EXPECT_EQ(db->recovery(), Pager::Recovery::Journal);
    EXPECT_FALSE(db->readOnly());
    std::string first;
    // Exactly the 1000 committed rows. The first text "committed 0" shows that the transaction's
    // update of row 0 was undone.
    EXPECT_EQ(countRows(*db, &first), 1000);
    EXPECT_EQ(first, "committed 0");
    EXPECT_TRUE(db->check().ok());
    Row r;
    bool found;
    ASSERT_TRUE(db->find("t", {Value::integer(999)}, r, found).ok());
    EXPECT_TRUE(found);
    // Key 1000 came only from the killed transaction, so it must be absent.
    ASSERT_TRUE(db->find("t", {Value::integer(1000)}, r, found).ok());
    EXPECT_FALSE(found);
    ASSERT_TRUE(db->close().ok());
    db.reset();
    DeleteFileA(path.c_str());
    DeleteFileA(ready.c_str());
}

}  // namespace
}  // namespace db
}  // namespace vx
