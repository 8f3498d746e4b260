// Allocation failures across statement runs: every failing allocation, from
// the first of a run to its last, ends the statement with an out-of-memory
// error, the process goes on, and the file passes the store's structural
// check once committed and reopened. Its own program, as it replaces the
// global operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "runtime/database/sql/builtinengine.h"
#include "runtime/database/sql/frontend.h"
#include "runtime/database/store/memoryvfs.h"

namespace {

// Allocations counted while armed; the one numbered failAt fails.
long gCount = 0;
long gFailAt = 0;
bool gArmed = false;
bool gFailed = false;

}  // namespace

void* operator new(std::size_t size) {
    if (gArmed && ++gCount == gFailAt) {
        gFailed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Callers of the non-throwing form handle a null themselves (a sort falls
// back to sorting in place), so it is left out of the count.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vx {
namespace db {
namespace sql {
namespace {

void seed(FrontEnd& fe) {
    for (const char* s : {"create table a (id integer, name varchar(20), primary key (id))",
                          "create table b (id integer, aid integer, note varchar(60))"}) {
        fe.execute(s);
        ASSERT_FALSE(fe.error()) << s << ": " << fe.errorMessage();
    }
    for (int i = 1; i <= 12; ++i) {
        fe.execute("insert into a (id, name) values (" + std::to_string(i) + ", 'n" + std::to_string(i) + "')");
        ASSERT_FALSE(fe.error()) << fe.errorMessage();
        fe.execute("insert into b (id, aid, note) values (" + std::to_string(i) + ", " + std::to_string(i % 5) +
                   ", 'a longer note that takes a little room')");
        ASSERT_FALSE(fe.error()) << fe.errorMessage();
    }
}

struct Step {
    bool select;
    const char* sql;
};

// Writes that touch several pages and a join that sorts.
const Step kSteps[] = {
    {false, "insert into a (id, name) values (100, 'hundred')"},
    {false, "update b set note = 'changed to something rather longer than before' where aid = 2"},
    {false, "delete from b where aid = 3"},
    {false, "alter table a add column extra varchar(10)"},
    {false, "create table c (x integer, primary key (x))"},
    {true, "select a.name, b.note from a, b where a.id = b.aid order by b.note desc"},
    {true, "select aid, count(*) from b group by aid"},
};

TEST(StatementAllocationFailure, EveryFailureIsAnErrorAndTheFileStaysSound) {
    for (const Step& step : kSteps) {
        bool reachedEnd = false;
        for (long n = 1; n <= 20000 && !reachedEnd; ++n) {
            SCOPED_TRACE(std::string(step.sql) + " failing allocation " + std::to_string(n));
            MemoryVfs vfs;
            {
                std::unique_ptr<Database> db;
                ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
                BuiltinEngine engine(std::move(db));
                FrontEnd fe(&engine);
                seed(fe);
                ASSERT_TRUE(engine.commit());

                const std::string statement = step.sql;
                gCount = 0;
                gFailAt = n;
                gFailed = false;
                gArmed = true;
                std::unique_ptr<RecordCursor> rows;
                if (step.select)
                    rows = fe.select(statement);
                else
                    fe.execute(statement);
                gArmed = false;
                if (gFailed) {
                    EXPECT_EQ(fe.errorCode(), kErrNoMemory);
                    EXPECT_EQ(fe.errorMessage(), "Out of memory running the statement");
                    EXPECT_EQ(rows, nullptr);
                } else {
                    reachedEnd = true;
                    ASSERT_FALSE(fe.error()) << fe.errorMessage();
                }
                rows.reset();
                // The statement's effect so far is committed, as a program would.
                ASSERT_TRUE(engine.close()) << engine.errorMessage();
            }
            std::unique_ptr<Database> db;
            Status s = Database::open(vfs, "t.db", db);
            ASSERT_TRUE(s.ok()) << s.message;
            s = db->check();
            ASSERT_TRUE(s.ok()) << s.message;
        }
        EXPECT_TRUE(reachedEnd) << step.sql << ": did not finish within the bound";
    }
}

}  // namespace
}  // namespace sql
}  // namespace db
}  // namespace vx
