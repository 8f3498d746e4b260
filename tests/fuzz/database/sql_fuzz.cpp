// Fuzzes SQL text: each input line is one statement (SELECTs are walked
// and their first row edited) against a small database in memory. Errors
// are expected; a crash, hang, leak, undefined behaviour or a database
// that fails its structural check afterwards is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/database/sql/builtinengine.h"
#include "runtime/database/store/memoryvfs.h"
#include "runtime/database/sql/frontend.h"

namespace {

// The file every input starts from, made once.
std::vector<uint8_t> baseFile() {
    using namespace vx::db;
    // The base file is built in a scratch in-memory file system, and any failed step aborts,
    // because fuzzing from a broken starting file would make every finding meaningless.
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    if (!Database::create(vfs, "s.db", db).ok()) abort();
    sql::BuiltinEngine engine(std::move(db));
    sql::FrontEnd fe(&engine);
    // Three tables: t keyed by one column, u by two, v with no key, and inserts that leave some
    // columns out.
    static const char* const setup[] = {
        "create table t (a integer, b varchar(8), c double, d date, primary key (a))",
        "create table u (x integer, y char(4), z long varchar, primary key (x, y))",
        "create table v (p smallint, q boolean, r time)",
        "insert into t (a, b, c, d) values (1, 'one', 1.5, '2020-1-2')",
        "insert into t (a, b, c) values (2, 'two', -3)",
        "insert into t (a, b) values (3, 'Three')",
        "insert into u (x, y, z) values (1, 'ab', 'long')",
        "insert into u (x, y) values (2, 'cd')",
        "insert into v (p, q, r) values (7, true, '10:11:12')",
        "insert into v (p) values (8)",
    };
    for (const char* s : setup) {
        fe.execute(s);
        if (fe.error()) abort();
    }
    // The engine is closed before its bytes are copied out, so the copy is taken after its writes
    // end.
    if (!engine.close()) abort();
    return vfs.data("s.db")->bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vx::db;
    // Built once per process; base is const, so every input starts from the same bytes.
    static const std::vector<uint8_t> base = baseFile();
    MemoryVfs vfs;
    vfs.keepDurable = false;
    vfs.put("s.db", base);
    std::unique_ptr<Database> db;
    if (!Database::open(vfs, "s.db", db).ok()) abort();
    sql::BuiltinEngine engine(std::move(db));
    sql::FrontEnd fe(&engine);
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // At most 16 statements; with start <= size an input ending in a newline still runs one final
    // empty statement, e.g. "a\n" runs "a" then "".
    for (int n = 0; start <= text.size() && n < 16; ++n) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string statement = text.substr(start, end - start);
        start = end + 1;
        size_t first = statement.find_first_not_of(" \t");
        // Only lowercase "select" after spaces or tabs takes the cursor path; "SELECT" goes to
        // execute.
        if (first != std::string::npos && statement.compare(first, 6, "select") == 0) {
            std::unique_ptr<sql::RecordCursor> c = fe.select(statement);
            if (!c) continue;
            for (int rows = 0; !c->eof() && rows < 200; ++rows, c->moveNext())
                for (int i = 0; i < c->fieldCount(); ++i) (void)c->text(i);
            // Each step runs only if the one before succeeded: back to row one, edit, set field 0
            // to "5", update.
            if (c->moveFirst() && c->edit() && c->fieldCount() > 0 && c->setField(0, "5")) (void)c->update();
        } else {
            fe.execute(statement);
            (void)fe.errorMessage();
        }
    }
    // The structural check runs only inside an open transaction; a failure aborts so the fuzzer
    // records it.
    if (engine.database()->inTransaction() && !engine.database()->check().ok()) abort();
    return 0;
}
