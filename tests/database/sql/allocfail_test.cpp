// Allocation failures across statement runs and the database classes'
// cursor calls: every failing allocation, from the first of a run to its
// last, ends the statement or the call with an out-of-memory error, the
// process goes on, and the file passes the store's structural check once
// committed and reopened. A large join is read within an allocation budget.
// Its own program, as it replaces the global operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

#include "runtime/database/classes/databaseclasses.h"
#include "runtime/database/sql/builtinengine.h"
#include "runtime/database/sql/frontend.h"
#include "runtime/database/store/memoryvfs.h"
#include "tests/support/stringhandles.h"

namespace {

// Allocations counted while armed; the one numbered failAt fails.
long gCount = 0;
long gFailAt = 0;
bool gArmed = false;
bool gFailed = false;
// While armed with a budget, an allocation that would hold more than these
// many bytes beyond what was held at gBase fails.
size_t gBudget = 0;
size_t gBase = 0;
size_t gLive = 0;  // bytes held through operator new

size_t BlockSize(void* p) {
#ifdef _WIN32
    return _msize(p);
#else
    return malloc_usable_size(p);
#endif
}

void Release(void* p) {
    if (p) gLive -= BlockSize(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
    if (gArmed && (++gCount == gFailAt || (gBudget && gLive + size > gBase + gBudget))) {
        gFailed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) {
        gLive += BlockSize(p);
        return p;
    }
    throw std::bad_alloc();
}
// Callers of the non-throwing form handle a null themselves (a sort falls
// back to sorting in place), so it is left out of the count.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* p = std::malloc(size ? size : 1);
    if (p) gLive += BlockSize(p);
    return p;
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }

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

// Four tables of 60 rows joined on one value in all of them: 12,960,000
// rows. Reading the first of them takes a few allocations, not the result;
// sorting them meets the held result's limit, never the allocator.
TEST(JoinMemory, RowsComeWithinABudgetAndSortsMeetTheLimit) {
    MemoryVfs vfs;
    std::unique_ptr<Database> db;
    ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
    BuiltinEngine engine(std::move(db));
    FrontEnd fe(&engine);
    for (const char* t : {"t1", "t2", "t3", "t4"}) {
        fe.execute(std::string("create table ") + t + " (k integer, v integer, pad varchar(40), primary key (k))");
        for (int i = 0; i < 60; ++i)
            fe.execute(std::string("insert into ") + t + " (k, v, pad) values (" + std::to_string(i) +
                       ", 1, 'some padding to make the rows wider')");
        ASSERT_FALSE(fe.error()) << fe.errorMessage();
    }
    const std::string join =
        "select t1.k, t2.k, t3.k, t4.pad from t1, t2, t3, t4 where t1.v = t2.v and t2.v = t3.v and t3.v = t4.v";
    gBudget = size_t(4) << 20;
    gBase = gLive;
    gFailAt = 0;
    gFailed = false;
    gArmed = true;
    std::unique_ptr<RecordCursor> rows = fe.select(join);
    int read = 0;
    bool padded = true;
    for (; rows && !rows->eof() && read < 100000; rows->moveNext(), ++read)
        padded = padded && rows->text(3) == "some padding to make the rows wider";
    gArmed = false;
    EXPECT_FALSE(gFailed);
    ASSERT_NE(rows, nullptr) << fe.errorMessage();
    EXPECT_EQ(read, 100000);
    EXPECT_TRUE(padded);
    rows.reset();

    engine.setHeldResultLimit(size_t(1) << 20);
    gBudget = size_t(16) << 20;
    gBase = gLive;
    gArmed = true;
    rows = fe.select(join + " order by 4, 3");
    gArmed = false;
    EXPECT_FALSE(gFailed);
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(fe.errorCode(), kErrResultTooLarge);
    EXPECT_EQ(fe.errorMessage(), "The query's result is too large to sort or group");
    gBudget = 0;
}

// The classes' calls on a cursor (moves, field reads, edits and updates,
// deletes), each with its Nth allocation failing: the call reports error
// 2012 on the database and returns; the file stays sound.
TEST(CursorCallAllocationFailure, EveryFailureIsAnErrorOfTheCall) {
    struct Call {
        const char* name;
        void (*run)(ObjectHandle cursor);
    };
    const Call calls[] = {
        {"MoveNext", [](ObjectHandle c) { cursorMoveNext(c); }},
        {"MoveLast", [](ObjectHandle c) { CursorMoveLast(c); }},
        {"MovePrevious", [](ObjectHandle c) { CursorMovePrev(c); }},
        {"Field read", [](ObjectHandle c) {
             ObjectHandle f = cursorGetFieldByIndex(c, 3);
             if (f) {
                 Take(cursorFieldStringGetter(f, 0));
                 RuntimeUnlockObject(f);
             }
         }},
        {"Field by name", [](ObjectHandle c) {
             Text name("note");
             ObjectHandle f = cursorGetFieldByName(c, name);
             if (f) RuntimeUnlockObject(f);
         }},
        {"Edit", [](ObjectHandle c) { cursorEdit(c); }},
        {"Set field", [](ObjectHandle c) {
             ObjectHandle f = cursorGetFieldByIndex(c, 3);
             if (f) {
                 cursorFieldStringSetter(f, 0, Text("new note"));
                 RuntimeUnlockObject(f);
             }
         }},
        {"Update", [](ObjectHandle c) { cursorUpdate(c); }},
        {"DeleteRecord", [](ObjectHandle c) { cursorDeleteRecord(c); }},
    };
    gBudget = 0;
    const char* selects[] = {"select a.id, a.name, b.note from a, b where a.id = b.aid",
                             "select id, aid, note from b order by note"};
    for (const char* select : selects) {
        for (const Call& call : calls) {
            bool reachedEnd = false;
            for (long n = 1; n <= 5000 && !reachedEnd; ++n) {
                SCOPED_TRACE(std::string(select) + ": " + call.name + " failing allocation " + std::to_string(n));
                MemoryVfs vfs;
                SetDatabaseFileLayer(&vfs);
                DefineDatabaseClasses();
                ObjectHandle db = NewDatabaseAt("c.db", true);
                ASSERT_NE(db, nullptr);
                for (const char* s : {"create table a (id integer, name varchar(20), primary key (id))",
                                      "create table b (id integer, aid integer, note varchar(60), primary key (id))",
                                      "insert into a (id, name) values (1, 'one')",
                                      "insert into a (id, name) values (2, 'two')",
                                      "insert into b (id, aid, note) values (1, 1, 'first note')",
                                      "insert into b (id, aid, note) values (2, 2, 'second note')",
                                      "insert into b (id, aid, note) values (3, 1, 'third note')", "commit"}) {
                    databaseSQLExecute(db, Text(s));
                    ASSERT_FALSE(databaseErrorGetter(db, 0)) << s;
                }
                ObjectHandle cursor = databaseSQLSelect(db, Text(select));
                ASSERT_NE(cursor, nullptr);
                cursorMoveNext(cursor);
                if (std::string(call.name) == "Update" || std::string(call.name) == "Set field") cursorEdit(cursor);
                gCount = 0;
                gFailAt = n;
                gFailed = false;
                gArmed = true;
                call.run(cursor);
                gArmed = false;
                if (gFailed) {
                    EXPECT_EQ(databaseErrorCodeGetter(db, 0), kErrNoMemory);
                    EXPECT_EQ(Take(databaseErrorMessageGetter(db, 0)), "Out of memory running the statement");
                } else {
                    reachedEnd = true;
                }
                RuntimeUnlockObject(cursor);
                databaseClose(db);
                RuntimeUnlockObject(db);
                SetDatabaseFileLayer(nullptr);
                std::unique_ptr<Database> file;
                Status s = Database::open(vfs, "c.db", file);
                ASSERT_TRUE(s.ok()) << s.message;
                s = file->check();
                ASSERT_TRUE(s.ok()) << s.message;
            }
            EXPECT_TRUE(reachedEnd) << call.name << ": did not finish within the bound";
        }
    }
}

}  // namespace
}  // namespace sql
}  // namespace db
}  // namespace vx
