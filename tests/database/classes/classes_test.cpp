// The database classes natively over a file held in memory: records and the
// SQL text they become, cursors and their fields, edits through the
// engine's cursor, the schema cursors and the error properties.
#include "runtime/database/classes/databaseclasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/core/image/memberfinder.h"
#include "runtime/core/objects/classkit.h"
#include "runtime/database/classes/picturecodec.h"
#include "runtime/database/store/memoryvfs.h"
#include "runtime/database/sql/recordsql.h"
#include "runtime/database/store/status.h"
#include "runtime/services/date.h"
#include "runtime/services/datecalc.h"
#include "tests/database/classes/cursorrows.h"

namespace {

using namespace vx;
using vx::db::sql::FieldChange;
using vx::db::sql::RecordEntry;

// Entries come out in the order given; names are bracketed only when they need it, quotes inside
// values are doubled, and some entries are written bare when their text is a plain number ("12",
// "-2.5") but quoted otherwise ("1e+300").
TEST(RecordSql, InsertText) {
    struct Case {
        std::vector<RecordEntry> entries;  // front first
        const char* text;                  // null: refused
    };
    const Case cases[] = {
        {{{"b", "2", 5}, {"a", "1", 5}}, "insert into t(b,a) values ('2','1')"},
        {{{"n", "it's", 5}}, "insert into t(n) values ('it''s')"},
        {{{"n", "12", 3}, {"d", "-2.5", 7}}, "insert into t(n,d) values (12,-2.5)"},
        // Text kept in a number's entry stays text.
        {{{"n", "1); delete from t where (1", 3}}, "insert into t(n) values ('1); delete from t where (1')"},
        {{{"d", "1e+300", 7}}, "insert into t(d) values ('1e+300')"},
        {{{"first name", "x", 5}}, "insert into t([first name]) values ('x')"},
        {{{"a)b", "x", 5}}, nullptr},
        {{{"d", "nan", 7, true}}, nullptr},
        {{}, nullptr},
    };
    // Acceptance must match whether the case expects text; the text itself is compared only when
    // the statement was accepted.
    for (const Case& c : cases) {
        std::string out, error;
        bool ok = vx::db::sql::insertStatement("t", c.entries, out, error);
        EXPECT_EQ(ok, c.text != nullptr) << out << error;
        if (ok && c.text) {
            EXPECT_EQ(out, c.text);
        }
    }
    // A table name containing ';' is refused before any text is produced.
    std::string out, error;
    EXPECT_FALSE(vx::db::sql::insertStatement("t;drop", {{"a", "1", 5}}, out, error));
}

// Changes merge into one statement when table (compared without case, so "T" joins "t") and
// condition both match, in order of first appearance; id = 2 gets its own statement.
TEST(RecordSql, UpdateTextGroupsByTableAndCondition) {
    std::vector<FieldChange> changes = {
        {"t", "a", "x'y", "id = 1"}, {"u", "b", "2", "id = 1"}, {"T", "c", "3", "id = 1"}, {"t", "a", "4", "id = 2"}};
    std::vector<std::string> out;
    std::string error;
    ASSERT_TRUE(vx::db::sql::updateStatements(changes, out, error)) << error;
    std::vector<std::string> expected = {"UPDATE [t] SET [a] = 'x''y', [c] = '3' WHERE id = 1",
                                         "UPDATE [u] SET [b] = '2' WHERE id = 1",
                                         "UPDATE [t] SET [a] = '4' WHERE id = 2"};
    EXPECT_EQ(out, expected);
    out.clear();
    // An empty condition is refused, since no WHERE clause could single out the row.
    EXPECT_FALSE(vx::db::sql::updateStatements({{"t", "a", "1", ""}}, out, error)) << "a row that can't be identified";
}

// Every test runs over a fresh memory file layer holding "c.db", created anew with the flag true.
class DatabaseClasses : public ::testing::Test {
protected:
    void SetUp() override {
        // The layer is installed before NewDatabaseAt, since the database file lives in vfs;
        // TearDown removes it only after db is released.
        SetDatabaseFileLayer(&vfs);
        DefineDatabaseClasses();
        db = NewDatabaseAt("c.db", true);
        ASSERT_NE(db, nullptr);
    }
    void TearDown() override {
        RuntimeUnlockObject(db);
        SetDatabaseFileLayer(nullptr);
    }
    // Statements that must succeed stop the test at once, with the statement and the engine's
    // message in the failure.
    void Exec(const std::string& s) {
        databaseSQLExecute(db, Text(s));
        ASSERT_FALSE(databaseErrorGetter(db, 0)) << s << ": " << Take(databaseErrorMessageGetter(db, 0));
    }
    // The row format comes from CursorRows: fields joined by '|', each row ending in ';', and
    // "nil" for a null cursor.
    std::string Select(const std::string& s) { return CursorRows(databaseSQLSelect(db, Text(s))); }

    vx::db::MemoryVfs vfs;
    ObjectHandle db = nullptr;
};

// Column names are matched without case, so "N" and "OK" reach n and ok and the record holds five
// columns, not six.
TEST_F(DatabaseClasses, RecordsBecomeInserts) {
    Exec("create table t (id integer, name varchar(20), n integer, d double, ok boolean, primary key (id))");
    ObjectHandle r = CreateInstance(DatabaseRecordClass());
    databaseRecordIntegerColumnSetter(r, Text("id"), 1);
    databaseRecordColumnSetter(r, Text("name"), Text("O'Hara"));
    databaseRecordColumnSetter(r, Text("n"), Text("7"));
    databaseRecordIntegerColumnSetter(r, Text("N"), 8);  // keeps the text type of the first setter
    databaseRecordDoubleColumnSetter(r, Text("d"), 0.1 + 0.2);
    databaseRecordColumnSetter(r, Text("ok"), Text("TRUE"));
    // The text "TRUE" set through the plain setter already reads back as a boolean.
    EXPECT_TRUE(databaseRecordBooleanColumnGetter(r, Text("ok")));
    databaseRecordBooleanColumnSetter(r, Text("ok"), 1);
    EXPECT_EQ(databaseRecordFieldCountGetter(r, 0), 5);
    // A double's text is its shortest round-trip form, 17 significant digits here, and
    // DoubleColumn reads back the identical value.
    EXPECT_EQ(Take(databaseRecordColumnGetter(r, Text("d"))), "0.30000000000000004");
    EXPECT_EQ(databaseRecordDoubleColumnGetter(r, Text("d")), 0.1 + 0.2);
    EXPECT_TRUE(databaseRecordBooleanColumnGetter(r, Text("OK")));
    EXPECT_EQ(databaseRecordColumnGetter(r, Text("missing")), nullptr);
    databaseInsertRecord(db, Text("t"), r);
    EXPECT_FALSE(databaseErrorGetter(db, 0)) << Take(databaseErrorMessageGetter(db, 0));
    EXPECT_EQ(Select("select id, name, n, d, ok from t"), "1|O'Hara|8|0.30000000000000004|true;");

    // Text put into a number's entry stays one value, and a double that has
    // no text form is refused.
    databaseRecordIntegerColumnSetter(r, Text("id"), 2);
    databaseRecordColumnSetter(r, Text("id"), Text("3); delete from t where (id = 1"));
    databaseInsertRecord(db, Text("t"), r);
    // Errors from the store are reported as 1000 plus the store's code, as the Duplicate case
    // below also shows.
    EXPECT_EQ(databaseErrorCodeGetter(db, 0), 1000 + int(vx::db::Err::Invalid));
    databaseRecordIntegerColumnSetter(r, Text("id"), 4);
    databaseRecordDoubleColumnSetter(r, Text("d"), std::numeric_limits<double>::infinity());
    databaseInsertRecord(db, Text("t"), r);
    EXPECT_EQ(databaseErrorCodeGetter(db, 0), 201);
    EXPECT_EQ(Take(databaseErrorMessageGetter(db, 0)), "The value of column d is not a finite number");
    // A count of 1 shows that neither refused insert added a row.
    EXPECT_EQ(Select("select count(*) from t"), "1;");
    RuntimeUnlockObject(r);
}

// Five rows in t and two identical rows in log; the cursor visits ids 5, 4, 3, 2 in that order.
TEST_F(DatabaseClasses, CursorsEditUpdateAndDelete) {
    Exec("create table t (id integer, name varchar(20), n integer, primary key (id))");
    Exec("create table log (what varchar(10), n integer)");
    for (int i = 1; i <= 5; ++i) Exec("insert into t (id, name, n) values (" + std::to_string(i) + ", 'x', 0)");
    Exec("insert into log (what, n) values ('a', 1)");
    Exec("insert into log (what, n) values ('a', 1)");
    ObjectHandle c = databaseSQLSelect(db, Text("select id, n from t where id >= 2 order by id desc"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(cursorFieldCountGetter(c, 0), 2);
    // Lookup by name ignores case; indices start at 1, so index 3 of a two-field cursor is null,
    // as is an unknown name.
    ObjectHandle id = cursorGetFieldByName(c, Text("ID"));
    ObjectHandle n = cursorGetFieldByIndex(c, 2);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(cursorGetFieldByName(c, Text("nope")), nullptr);
    EXPECT_EQ(cursorGetFieldByIndex(c, 3), nullptr);
    EXPECT_EQ(Take(cursorFieldNameGetter(n, 0)), "n");
    // Keys moved past rows still to come are not met again.
    while (!cursorEOFGetter(c, 0)) {
        cursorEdit(c);
        cursorFieldIntegerSetter(n, 0, cursorFieldIntegerGetter(id, 0) * 10);
        cursorFieldIntegerSetter(id, 0, cursorFieldIntegerGetter(id, 0) + 100);
        cursorUpdate(c);
        ASSERT_FALSE(databaseErrorGetter(db, 0)) << Take(databaseErrorMessageGetter(db, 0));
        cursorMoveNext(c);
    }
    // The first row is now 105 and is deleted; the last is the former id 2, whose n of 20 also
    // reads as the double 20.0.
    CursorMoveFirst(c);
    EXPECT_EQ(cursorFieldIntegerGetter(id, 0), 105);
    cursorDeleteRecord(c);
    CursorMoveLast(c);
    EXPECT_EQ(cursorFieldDoubleGetter(n, 0), 20.0);
    RuntimeUnlockObject(id);
    RuntimeUnlockObject(n);
    RuntimeUnlockObject(c);
    EXPECT_EQ(Select("select id, n from t"), "1|0;102|20;103|30;104|40;");

    // Equal rows of a table without a key are changed one at a time.
    c = databaseSQLSelect(db, Text("select n from log"));
    ObjectHandle f = cursorGetFieldByIndex(c, 1);
    cursorEdit(c);
    databaseCursorFieldSetString(f, Text("2"));
    cursorUpdate(c);
    RuntimeUnlockObject(f);
    RuntimeUnlockObject(c);
    EXPECT_EQ(Select("select n from log order by n"), "1;2;");

    // A bad value reports an error and leaves the row.
    c = databaseSQLSelect(db, Text("select n from t where id = 1"));
    f = cursorGetFieldByIndex(c, 1);
    cursorEdit(c);
    cursorFieldStringSetter(f, 0, Text("many"));
    EXPECT_TRUE(databaseErrorGetter(db, 0));
    RuntimeUnlockObject(f);
    RuntimeUnlockObject(c);
    EXPECT_EQ(Select("select n from t where id = 1"), "0;");
}

// The field schema finds table a by "A"; a system table name gives a null cursor and error code
// 202.
TEST_F(DatabaseClasses, SchemaCursors) {
    Exec("create table a (x integer not null, y varchar(9), primary key (x))");
    Exec("create table b (z long varchar)");
    EXPECT_EQ(CursorRows(databaseTableSchema(db)), "a;b;");
    EXPECT_EQ(CursorRows(databaseFieldSchema(db, Text("A"))), "x|3|true|true|0;y|5|false|false|9;");
    EXPECT_EQ(CursorRows(databaseFieldSchema(db, Text("sys$tables"))), "nil");
    EXPECT_EQ(databaseErrorCodeGetter(db, 0), 202);
}

// A rollback undoes the uncommitted insert of 1, leaving a count of 0; the insert of 2 is then
// committed.
TEST_F(DatabaseClasses, ErrorsCommitRollbackAndClose) {
    Exec("create table t (id integer, primary key (id))");
    Exec("commit");
    Exec("insert into t (id) values (1)");
    databaseRollback(db);
    EXPECT_EQ(Select("select count(*) from t"), "0;");
    Exec("insert into t (id) values (2)");
    databaseCommit(db);
    EXPECT_FALSE(databaseErrorGetter(db, 0));

    struct Case {
        const char* sql;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"drop table t", 2007, "Dropping tables from this database is not currently supported."},
        {"insert into t (id) values (2)", 1000 + int(vx::db::Err::Duplicate), "Insert failed: primary key violation"},
        {"select x from t", 202, "Unknown column: x"},
        {"commit", 0, ""},
    };
    // A prefix test on the text chooses between Select, whose failure returns a null cursor, and
    // Execute.
    for (const Case& c : cases) {
        if (std::string(c.sql).rfind("select", 0) == 0)
            EXPECT_EQ(databaseSQLSelect(db, Text(c.sql)), nullptr);
        else
            databaseSQLExecute(db, Text(c.sql));
        // Every statement resets all three properties, so the succeeding commit reads back false,
        // 0 and an empty message.
        EXPECT_EQ(databaseErrorGetter(db, 0), c.code != 0) << c.sql;
        EXPECT_EQ(databaseErrorCodeGetter(db, 0), c.code) << c.sql;
        EXPECT_EQ(Take(databaseErrorMessageGetter(db, 0)), c.message) << c.sql;
    }
    // SetError sets code and message directly, without running a statement.
    VEXADatabaseSetError(db, 42, "engine says no");
    EXPECT_EQ(databaseErrorCodeGetter(db, 0), 42);
    EXPECT_EQ(Take(databaseErrorMessageGetter(db, 0)), "engine says no");

    // A cursor outlives Close and reports the closed database.
    ObjectHandle c = databaseSQLSelect(db, Text("select id from t"));
    ASSERT_NE(c, nullptr);
    databaseClose(db);
    // Deleting through a cursor of the closed database sets the database's error, not the
    // cursor's.
    cursorDeleteRecord(c);
    EXPECT_TRUE(databaseErrorGetter(db, 0));
    RuntimeUnlockObject(c);
    // The next statement opens the file again; without the file the
    // database is not open: a statement does nothing and reports nothing.
    EXPECT_EQ(Select("select id from t"), "2;");
    databaseClose(db);
    vfs.data("c.db");
    // The file's contents are saved and the file removed, so the insert runs against no file; the
    // copy is put back afterwards.
    auto kept = vfs.files()["c.db"];
    vfs.remove("c.db");
    databaseSQLExecute(db, Text("insert into t (id) values (3)"));
    EXPECT_FALSE(databaseErrorGetter(db, 0));
    EXPECT_EQ(databaseErrorCodeGetter(db, 0), 0);
    vfs.files()["c.db"] = kept;

    // The file kept the committed row.
    ObjectHandle again = NewDatabaseAt("c.db", false);
    ASSERT_NE(again, nullptr);
    std::swap(db, again);
    EXPECT_EQ(Select("select id from t"), "2;");
    RuntimeUnlockObject(again);
    // Create refuses a file that exists and open refuses one that doesn't; both return null.
    EXPECT_EQ(NewDatabaseAt("c.db", true), nullptr) << "create refuses an existing file";
    EXPECT_EQ(NewDatabaseAt("none.db", false), nullptr);
}

// The file is closed with one row, then reached again through a handle that opens nothing until
// its first statement.
TEST_F(DatabaseClasses, DeferredDatabaseOpensOnFirstUse) {
    Exec("create table t (id integer)");
    Exec("insert into t (id) values (5)");
    databaseClose(db);
    ObjectHandle deferred = NewDeferredDatabase("c.db");
    EXPECT_FALSE(IsDatabaseOpen(deferred));
    std::swap(db, deferred);
    EXPECT_EQ(Select("select id from t"), "5;");
    EXPECT_TRUE(IsDatabaseOpen(db));
    RuntimeUnlockObject(deferred);
    // Against a missing file a statement reports nothing, while a select returns null with code
    // 2010.
    ObjectHandle missing = NewDeferredDatabase("missing.db");
    databaseSQLExecute(missing, Text("commit"));
    EXPECT_EQ(databaseErrorCodeGetter(missing, 0), 0);
    EXPECT_EQ(databaseSQLSelect(missing, Text("select id from t")), nullptr);
    EXPECT_EQ(databaseErrorCodeGetter(missing, 0), 2010);
    RuntimeUnlockObject(missing);
}

// Builds the calendar fields and converts them to a moment; null when TicksFromCalendar refuses
// the fields.
ObjectHandle DateOf(int year, int month, int day, int hour, int minute, int second) {
    date::CalendarFields f = {};
    f.year = uint16_t(year);
    f.month = uint16_t(month);
    f.day = uint16_t(day);
    f.hour = uint16_t(hour);
    f.minute = uint16_t(minute);
    f.second = uint16_t(second);
    int64_t moment = 0;
    return date::TicksFromCalendar(f, &moment) ? NewDateFromMoment(moment) : nullptr;
}

// Gives -1 for a null date and releases the date it reads, so a getter's result can be passed in
// directly.
int64_t MomentOf(ObjectHandle date) {
    int64_t moment = -1;
    if (date) DateMoment(date, &moment);
    if (date) RuntimeUnlockObject(date);
    return moment;
}

// DateColumn: plain numbers without leading zeros, read back as the same
// moment; a nil date sets nothing; the text reaches a date column.
TEST_F(DatabaseClasses, DateColumnsAsText) {
    Exec("create table t (id integer, d date, primary key (id))");
    ObjectHandle r = CreateInstance(DatabaseRecordClass());
    ObjectHandle when = DateOf(2024, 3, 5, 10, 7, 9);
    int64_t moment = 0;
    ASSERT_TRUE(DateMoment(when, &moment));
    databaseRecordDateColumnSetter(r, Text("d"), when);
    // A nil date adds no column, so the record holds only d.
    databaseRecordDateColumnSetter(r, Text("e"), nullptr);
    EXPECT_EQ(databaseRecordFieldCountGetter(r, 0), 1);
    EXPECT_EQ(Take(databaseRecordColumnGetter(r, Text("d"))), "2024-3-5 10:7:9");
    EXPECT_EQ(MomentOf(databaseRecordDateColumnGetter(r, Text("D"))), moment);
    const struct {
        const char* text;
        bool date;
    } texts[] = {{"1999-12-31", true}, {"1999-12-31 23:59:58", true}, {"yesterday", false}, {"1999-13-01", false},
                 {"1500-01-01", false}};
    ObjectHandle probe = CreateInstance(DatabaseRecordClass());
    for (const auto& t : texts) {
        databaseRecordColumnSetter(probe, Text("x"), Text(t.text));
        ObjectHandle d = databaseRecordDateColumnGetter(probe, Text("x"));
        EXPECT_EQ(d != nullptr, t.date) << t.text;
        if (d) RuntimeUnlockObject(d);
    }
    RuntimeUnlockObject(probe);
    databaseRecordIntegerColumnSetter(r, Text("id"), 1);
    databaseInsertRecord(db, Text("t"), r);
    ASSERT_FALSE(databaseErrorGetter(db, 0)) << Take(databaseErrorMessageGetter(db, 0));
    // The date column keeps only the day, printed with padded month and day.
    EXPECT_EQ(Select("select d from t"), "2024-03-05;");
    RuntimeUnlockObject(when);
    RuntimeUnlockObject(r);
}

// Compiled code reaches the members through link names: calling a column
// and assigning to the call, properties by getter and setter.
TEST_F(DatabaseClasses, MembersResolveThroughLinkNames) {
    const struct {
        const char* name;
        void* want;
    } cases[] = {
        {"MDatabaseRecord!Column", RoutineAddress(databaseRecordColumnGetter)},
        {"WDatabaseRecord!column", RoutineAddress(databaseRecordColumnSetter)},
        {"MDatabaseRecord!DoubleColumn", RoutineAddress(databaseRecordDoubleColumnGetter)},
        {"WDatabaseRecord!DoubleColumn", RoutineAddress(databaseRecordDoubleColumnSetter)},
        {"MDatabaseRecord!IntegerColumn", RoutineAddress(databaseRecordIntegerColumnGetter)},
        {"WDatabaseRecord!IntegerColumn", RoutineAddress(databaseRecordIntegerColumnSetter)},
        {"MDatabaseRecord!DateColumn", RoutineAddress(databaseRecordDateColumnGetter)},
        {"WDatabaseRecord!DateColumn", RoutineAddress(databaseRecordDateColumnSetter)},
        {"MDatabaseRecord!MacPictColumn", RoutineAddress(databaseRecordMacPictColumnGetter)},
        {"WDatabaseRecord!MacPictColumn", RoutineAddress(databaseRecordMacPictColumnSetter)},
        {"MDatabaseRecord!JPEGColumn", RoutineAddress(databaseRecordJPEGColumnGetter)},
        {"WDatabaseRecord!JPEGColumn", RoutineAddress(databaseRecordJPEGColumnSetter)},
        {"MDatabaseRecord!BlobColumn", RoutineAddress(databaseRecordBlobColumnGetter)},
        {"WDatabaseRecord!BlobColumn", RoutineAddress(databaseRecordBlobColumnSetter)},
        {"MDatabaseRecord!BooleanColumn", RoutineAddress(databaseRecordBooleanColumnGetter)},
        {"WDatabaseRecord!BooleanColumn", RoutineAddress(databaseRecordBooleanColumnSetter)},
        {"GDatabaseRecord!FieldCount", RoutineAddress(databaseRecordFieldCountGetter)},
        {"SDatabaseRecord!FieldCount", nullptr},
        {"GDatabaseCursorField!NativeValue", RoutineAddress(cursorFieldNativeGetter)},
        {"SDatabaseCursorField!NativeValue", nullptr},
        {"GDatabaseCursorField!MacPictValue", RoutineAddress(cursorFieldMacPictGetter)},
        {"SDatabaseCursorField!MacPictValue", RoutineAddress(cursorFieldMacPictSetter)},
        {"GDatabaseCursorField!JPEGValue", RoutineAddress(cursorFieldJPEGGetter)},
        {"SDatabaseCursorField!JPEGValue", RoutineAddress(cursorFieldJPEGSetter)},
        {"WDatabaseCursor!MoveNext", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(FindDeferredMember(SplitDeferredMemberName(c.name)), c.want) << c.name;
}

// NativeValue: each type's stored bytes, long values whole, null as nothing.
TEST_F(DatabaseClasses, NativeValueGivesTheStoredBytes) {
    Exec("create table t (id integer, s smallint, f float, d double, b boolean, dt date, tm time, c varchar(9), "
         "lv long varchar, lb long varbinary, primary key (id))");
    // 9000 bytes that include zeros and a quote must come back whole from a long binary column.
    std::string blob(9000, '\0');
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = char(i * 7);
    blob[5] = '\'';
    ObjectHandle r = CreateInstance(DatabaseRecordClass());
    databaseRecordIntegerColumnSetter(r, Text("id"), -2);
    databaseRecordColumnSetter(r, Text("s"), Text("258"));
    databaseRecordColumnSetter(r, Text("f"), Text("-1.5"));
    databaseRecordDoubleColumnSetter(r, Text("d"), 0.1);
    databaseRecordBooleanColumnSetter(r, Text("b"), 1);
    databaseRecordColumnSetter(r, Text("dt"), Text("-44-3-15"));
    databaseRecordColumnSetter(r, Text("tm"), Text("13:14:15.5"));
    databaseRecordColumnSetter(r, Text("c"), Text(std::string("a\0b", 3)));
    databaseRecordColumnSetter(r, Text("lv"), Text(std::string(5000, 'x')));
    databaseRecordBlobColumnSetter(r, Text("lb"), Text(blob));
    databaseInsertRecord(db, Text("t"), r);
    ASSERT_FALSE(databaseErrorGetter(db, 0)) << Take(databaseErrorMessageGetter(db, 0));
    RuntimeUnlockObject(r);
    // A second row with only the key; ordering by id puts the full row, id -2, first.
    Exec("insert into t (id) values (7)");

    const struct {
        const char* column;
        std::string bytes;
    } cases[] = {
        {"id", std::string("\xFF\xFF\xFF\xFE", 4)},
        {"s", std::string("\x01\x02", 2)},
        {"f", std::string("\xBF\xC0\x00\x00", 4)},
        {"d", std::string("\x3F\xB9\x99\x99\x99\x99\x99\x9A", 8)},
        {"b", std::string("\x01", 1)},
        // Year -44 as 0xFFD4 with its top bit inverted; the time's 500000 us.
        {"dt", std::string("\x7F\xD4\x03\x0F\x00\x00", 6)},
        {"tm", std::string("\x0D\x0E\x0F\x07\xA1\x20", 6)},
        {"c", std::string("a\0b", 3)},
        {"lv", std::string(5000, 'x')},
        {"lb", blob},
    };
    ObjectHandle c = databaseSQLSelect(db, Text("select * from t order by id"));
    ASSERT_NE(c, nullptr);
    for (const auto& k : cases) {
        ObjectHandle f = cursorGetFieldByName(c, Text(k.column));
        EXPECT_EQ(Take(cursorFieldNativeGetter(f, 0)), k.bytes) << k.column;
        RuntimeUnlockObject(f);
    }
    // The row without values: every field but the key is null.
    cursorMoveNext(c);
    ObjectHandle f = cursorGetFieldByName(c, Text("lb"));
    // A null field gives empty bytes, whatever its column type.
    EXPECT_EQ(Take(cursorFieldNativeGetter(f, 0)), "");
    RuntimeUnlockObject(f);
    RuntimeUnlockObject(c);
    // A computed value takes the form of its type.
    c = databaseSQLSelect(db, Text("select count(*) from t"));
    f = cursorGetFieldByIndex(c, 1);
    // count(*) of 2 comes back as a four-byte integer, high byte first.
    EXPECT_EQ(Take(cursorFieldNativeGetter(f, 0)), std::string("\0\0\0\x02", 4));
    RuntimeUnlockObject(f);
    RuntimeUnlockObject(c);
}

// A stand-in for the platform's codecs: a "picture" is a DatabaseRecord
// whose FieldCount is its identity; its bytes are the form's letter, bytes
// SQL text must carry unchanged, and the identity. Pictures of identity 0
// cannot be encoded.
std::string FakeBytes(PictureForm form, int id) {
    // For a Bitmap of identity 7 this is "B", the five fixed bytes, then "7".
    return std::string(form == PictureForm::Jpeg ? "J" : "B") + std::string("\0'\x01\xFF\"", 5) + std::to_string(id);
}
ObjectHandle FakeDecode(PictureForm form, const uint8_t* bytes, size_t size) {
    const std::string b(reinterpret_cast<const char*>(bytes), size);
    // The head is the form's letter and the five fixed bytes; text in the other form, or a head
    // with no identity after it, decodes to null.
    const std::string head = FakeBytes(form, 0).substr(0, 6);
    if (b.compare(0, head.size(), head) != 0 || b.size() == head.size()) return nullptr;
    ObjectHandle picture = CreateInstance(DatabaseRecordClass());
    // The record gets columns c1 to cid, so its FieldCount is the identity; identity 0 gives an
    // empty record.
    for (int i = std::stoi(b.substr(head.size())); i > 0; --i)
        databaseRecordColumnSetter(picture, Text("c" + std::to_string(i)), Text(""));
    return picture;
}
bool FakeEncode(PictureForm form, ObjectHandle picture, std::string* bytes) {
    const int id = databaseRecordFieldCountGetter(picture, 0);
    // Identity 0 is the picture the fake codec refuses to encode.
    if (id == 0) return false;
    *bytes = FakeBytes(form, id);
    return true;
}
// Builds a picture by decoding its own Bitmap bytes, so FakePicture(0) is a valid picture that
// can't be encoded.
ObjectHandle FakePicture(int id) {
    const std::string b = FakeBytes(PictureForm::Bitmap, id);
    return FakeDecode(PictureForm::Bitmap, reinterpret_cast<const uint8_t*>(b.data()), b.size());
}
// Gives -1 for null and releases the picture, so getters can be passed in directly.
int IdOf(ObjectHandle picture) {
    int id = picture ? databaseRecordFieldCountGetter(picture, 0) : -1;
    if (picture) RuntimeUnlockObject(picture);
    return id;
}

// Installs the fake codec after the base setup and removes it before the base teardown; table p
// has two binary columns and a three-character text column.
class PictureColumns : public DatabaseClasses {
protected:
    void SetUp() override {
        DatabaseClasses::SetUp();
        SetDatabasePictureCodec({FakeDecode, FakeEncode});
        Exec("create table p (id integer, b long varbinary, j long varbinary, c varchar(3), primary key (id))");
    }
    void TearDown() override {
        SetDatabasePictureCodec({nullptr, nullptr});
        DatabaseClasses::TearDown();
    }
};

TEST_F(PictureColumns, RecordsStoreEncodedPicturesAndReadThemBack) {
    ObjectHandle r = CreateInstance(DatabaseRecordClass());
    ObjectHandle seven = FakePicture(7), nine = FakePicture(9), blank = FakePicture(0);
    databaseRecordIntegerColumnSetter(r, Text("id"), 1);
    databaseRecordMacPictColumnSetter(r, Text("b"), seven);
    databaseRecordJPEGColumnSetter(r, Text("j"), nine);
    // j keeps the picture of nine, since a nil picture leaves the column as it was.
    databaseRecordJPEGColumnSetter(r, Text("j"), nullptr);  // a nil picture sets nothing
    EXPECT_EQ(IdOf(databaseRecordMacPictColumnGetter(r, Text("B"))), 7);
    EXPECT_EQ(IdOf(databaseRecordJPEGColumnGetter(r, Text("j"))), 9);
    // Read in the other form, or from text that is no picture: nil.
    EXPECT_EQ(databaseRecordJPEGColumnGetter(r, Text("b")), nullptr);
    EXPECT_EQ(databaseRecordMacPictColumnGetter(r, Text("id")), nullptr);
    EXPECT_EQ(databaseRecordMacPictColumnGetter(r, Text("none")), nullptr);
    databaseInsertRecord(db, Text("p"), r);
    ASSERT_FALSE(databaseErrorGetter(db, 0)) << Take(databaseErrorMessageGetter(db, 0));

    // A picture that can't be encoded is refused at InsertRecord, the earlier
    // value not kept in its place.
    databaseRecordIntegerColumnSetter(r, Text("id"), 2);
    // The blank picture can't be encoded, and the earlier seven is gone as well, so b reads as
    // nil.
    databaseRecordMacPictColumnSetter(r, Text("b"), blank);
    EXPECT_EQ(databaseRecordMacPictColumnGetter(r, Text("b")), nullptr);
    databaseInsertRecord(db, Text("p"), r);
    // The refusal is code 201 at InsertRecord, and the table keeps only the first row.
    EXPECT_EQ(databaseErrorCodeGetter(db, 0), 201);
    EXPECT_EQ(Take(databaseErrorMessageGetter(db, 0)), "The value of column b is not a picture that can be stored");
    EXPECT_EQ(Select("select count(*) from p"), "1;");

    ObjectHandle c = databaseSQLSelect(db, Text("select b, j from p"));
    ObjectHandle b = cursorGetFieldByIndex(c, 1), j = cursorGetFieldByIndex(c, 2);
    EXPECT_EQ(IdOf(cursorFieldMacPictGetter(b, 0)), 7);
    EXPECT_EQ(IdOf(cursorFieldJPEGGetter(j, 0)), 9);
    EXPECT_EQ(cursorFieldJPEGGetter(b, 0), nullptr);
    RuntimeUnlockObject(b);
    RuntimeUnlockObject(j);
    RuntimeUnlockObject(c);
    for (ObjectHandle o : {r, seven, nine, blank}) RuntimeUnlockObject(o);
}

TEST_F(PictureColumns, FieldsSetThroughTheCursor) {
    // Column c starts as 'xyz'; j starts null.
    Exec("insert into p (id, c) values (1, 'xyz')");
    ObjectHandle three = FakePicture(3), blank = FakePicture(0);
    ObjectHandle c = databaseSQLSelect(db, Text("select j, c from p"));
    ObjectHandle j = cursorGetFieldByIndex(c, 1), text = cursorGetFieldByIndex(c, 2);
    EXPECT_EQ(cursorFieldJPEGGetter(j, 0), nullptr) << "null";
    EXPECT_EQ(cursorFieldJPEGGetter(text, 0), nullptr) << "text that is no picture";
    cursorEdit(c);
    cursorFieldJPEGSetter(j, 0, three);
    cursorUpdate(c);
    ASSERT_FALSE(databaseErrorGetter(db, 0)) << Take(databaseErrorMessageGetter(db, 0));
    EXPECT_EQ(IdOf(cursorFieldJPEGGetter(j, 0)), 3);

    // A picture the codec refuses leaves the field and reports it; one too
    // long for its column is the column's error.
    cursorEdit(c);
    // The codec's refusal is reported at the setter, before Update.
    cursorFieldJPEGSetter(j, 0, blank);
    EXPECT_EQ(Take(databaseErrorMessageGetter(db, 0)), "The picture can't be stored");
    // The encoded picture of three is 7 bytes, longer than the column's 3 characters, so Update
    // fails and c stays 'xyz'.
    cursorFieldMacPictSetter(text, 0, three);
    cursorUpdate(c);
    EXPECT_TRUE(databaseErrorGetter(db, 0));
    EXPECT_EQ(Select("select c from p"), "xyz;");

    // A nil picture makes the field null.
    cursorEdit(c);
    cursorFieldJPEGSetter(j, 0, nullptr);
    cursorUpdate(c);
    ASSERT_FALSE(databaseErrorGetter(db, 0)) << Take(databaseErrorMessageGetter(db, 0));
    EXPECT_EQ(Select("select count(*) from p where j is null"), "1;");
    RuntimeUnlockObject(j);
    RuntimeUnlockObject(text);
    RuntimeUnlockObject(c);

    // Without a codec every picture reads as nil and none is written.
    SetDatabasePictureCodec({nullptr, nullptr});
    ObjectHandle r = CreateInstance(DatabaseRecordClass());
    databaseRecordColumnSetter(r, Text("b"), Text(std::string("B\0'\x01\xFF\"3", 7)));
    EXPECT_EQ(databaseRecordMacPictColumnGetter(r, Text("b")), nullptr);
    databaseRecordMacPictColumnSetter(r, Text("j"), three);
    EXPECT_EQ(Take(databaseRecordColumnGetter(r, Text("j"))), "");
    RuntimeUnlockObject(r);
    RuntimeUnlockObject(three);
    RuntimeUnlockObject(blank);
}

}  // namespace
