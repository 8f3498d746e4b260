// The SQL front end and the built-in engine: tokens, every error code with
// its text, statements and their results, the unsafe inputs, and whether a
// key condition descends the tree.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "runtime/database/sql/builtinengine.h"
#include "runtime/database/sql/like.h"
#include "runtime/database/store/memoryvfs.h"
#include "runtime/database/sql/frontend.h"
#include "runtime/database/sql/lexer.h"
#include "runtime/database/sql/valuetext.h"

namespace vx {
namespace db {
namespace sql {
namespace {

// Each test gets a fresh database named t.db in an in-memory vfs, wrapped in a BuiltinEngine that
// the front end is pointed at. Members are destroyed in reverse order, so fe goes before the
// engine whose pointer it was given, and the engine goes before the vfs its database was created
// on.
class SqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::unique_ptr<Database> db;
        // A fatal failure here ends SetUp, and googletest then skips the test body, so no test
        // runs against a missing engine.
        ASSERT_TRUE(Database::create(vfs, "t.db", db).ok());
        // The engine takes ownership of the database through the move, which leaves db empty.
        engine = std::make_unique<BuiltinEngine>(std::move(db));
        fe.setEngine(engine.get());
    }
    // The ASSERT leaves only this helper, not the calling test. A failing setup statement reports
    // its text, code and message, and the test body then carries on.
    void run(const std::string& s) {
        fe.execute(s);
        ASSERT_FALSE(fe.error()) << s << ": " << fe.errorCode() << " " << fe.errorMessage();
    }
    // Rows as "a|b|c" lines; null prints as NULL.
    std::string rows(const std::string& select) {
        // A failed select returns null, and the error is turned into the text "error CODE
        // MESSAGE". Tests compare that text directly, for example "error 202 Invalid table later".
        std::unique_ptr<RecordCursor> c = fe.select(select);
        if (!c) return "error " + std::to_string(fe.errorCode()) + " " + fe.errorMessage();
        std::string out;
        // Fields are joined by '|' and each row ends with ';'. An empty result is "", and one row
        // holding a count of 4 is "4;".
        for (; !c->eof(); c->moveNext()) {
            for (int i = 0; i < c->fieldCount(); ++i) {
                if (i) out += "|";
                out += c->value(i).isNull() ? "NULL" : c->text(i);
            }
            out += ";";
        }
        return out;
    }
    // Four rows: Cy has no score and D'x has no age, so both read as NULL. The last insert lists
    // its columns out of order and quotes the name in double quotes so that the apostrophe needs
    // no doubling. name is limited to 20 characters, which the TooLong case relies on.
    void people() {
        run("create table people (id integer, name varchar(20) not null, age smallint, score double, "
            "primary key (id))");
        run("insert into people (id, name, age, score) values (1, 'Ann', 31, 2.5)");
        run("insert into people (id, name, age, score) values (2, 'bob', 25, 4)");
        run("insert into people (id, name, age) values (3, 'Cy', 31)");
        run("insert into people (name, id, score) values (\"D'x\", 4, -1.25)");
    }
    MemoryVfs vfs;
    std::unique_ptr<BuiltinEngine> engine;
    FrontEnd fe;
};

// Each case lexes until the end token or the first error, and compares the kind letters and texts
// with the expected list.
TEST(SqlLexer, Tokens) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;  // kind letter + text
    };
    const Case cases[] = {
        {"a<=b<>c>=d<e>f=g", {"Wa", "S<=", "Wb", "S<>", "Wc", "S>=", "Wd", "S<", "We", "S>", "Wf", "S=", "Wg"}},
        {"'it''s' \"q\"\"\"", {"Qit's", "Qq\""}},
        {"-12.5.1 7x", {"N-12.5.1", "N7", "Wx"}},
        {"[first name].x", {"Bfirst name", "S.", "Wx"}},
        {"(a,b)", {"S(", "Wa", "S,", "Wb", "S)"}},
        {"'open", {"EExpecting closing quote '"}},
        {"[open", {"EExpecting ']'"}},
    };
    for (const Case& c : cases) {
        Lexer lx(c.text);
        std::vector<std::string> got;
        for (Token t = lx.next(); !t.end(); t = lx.next()) {
            // Letters are looked up by the kind's underlying value, so this string must follow the
            // order of Token::Kind. The expected lists use S for symbols, Q for quoted text, N for
            // numbers, B for bracketed names, W for words and E for errors.
            const char kinds[] = "ESQNBWE";
            got.push_back(std::string(1, kinds[int(t.kind)]) + t.text);
            // Stopping at the first error token keeps each expected list ending with the error
            // message.
            if (t.kind == Token::Kind::Error) break;
        }
        EXPECT_EQ(got, c.tokens) << c.text;
    }
    // The explicit length keeps the embedded NUL. The lexer treats it as a separator rather than
    // the end of input, so "b" is still read.
    Lexer nul(std::string("a\0b", 3));
    EXPECT_EQ(nul.next().text, "a");
    EXPECT_EQ(nul.next().text, "b");
}

// Taken together, the cases show that a name may not be empty or start with a digit or underscore.
// Bytes from 0x81 up count as letters, 0x80 is refused anywhere, and '$' and ';' are refused,
// which shuts out names like sys$tables.
TEST(SqlLexer, Identifiers) {
    EXPECT_TRUE(validIdentifier("a b#_9"));
    EXPECT_TRUE(validIdentifier("\x81x"));
    EXPECT_FALSE(validIdentifier(""));
    EXPECT_FALSE(validIdentifier("9a"));
    EXPECT_FALSE(validIdentifier("_a"));
    EXPECT_FALSE(validIdentifier("\x80"));
    EXPECT_FALSE(validIdentifier("a\x80"));
    EXPECT_FALSE(validIdentifier("sys$tables"));
    EXPECT_FALSE(validIdentifier("a;b"));
}

// The cases show that % matches any run, including an empty one, and _ matches exactly one
// character. Matching is case-sensitive, and there is no escape character: the pattern "a%b"
// matches the text "a%b" because % also matches the literal '%'.
TEST(SqlLike, Patterns) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"abc", "abc", true},     {"abc", "ab", false},     {"abc", "a%", true},    {"abc", "%c", true},
        {"abc", "%b%", true},     {"abc", "a_c", true},     {"abc", "a__c", false}, {"", "%", true},
        {"", "_", false},         {"aXbXc", "a%b%c", true}, {"abcb", "%b", true},   {"ab", "a%b%", true},
        {"abab", "%ab%ab", true}, {"aab", "%aab", true},    {"ABC", "abc", false},  {"a%b", "a%b", true},
    };
    for (const Case& c : cases) EXPECT_EQ(likeMatch(c.text, c.pattern), c.match) << c.text << " " << c.pattern;
    // The backtracking blow-up pattern finishes at once.
    std::string text(20000, 'a');
    std::string pattern;
    for (int i = 0; i < 200; ++i) pattern += "%a";
    EXPECT_FALSE(likeMatch(text, pattern + "%b"));
}

// Each case parses text for a column type and either expects refusal or expects the given
// canonical text when the value is formatted back.
TEST(SqlValues, ParseAndFormat) {
    struct Case {
        ColType type;
        const char* text;
        const char* formatted;  // null: the text is refused
    };
    // Integer is 32-bit and Smallint is 16-bit, and Double refuses overflow and nan. Dates are
    // zero-padded, keep negative years and drop a time part. Times show six fraction digits and
    // drop a date part, and 24:00:00 is out of range.
    const Case cases[] = {
        {ColType::Integer, "-2147483648", "-2147483648"},
        {ColType::Integer, "2147483648", nullptr},
        {ColType::Integer, "1.5", nullptr},
        {ColType::Integer, "", nullptr},
        {ColType::Smallint, "32767", "32767"},
        {ColType::Smallint, "32768", nullptr},
        {ColType::Double, "0.1", "0.1"},
        {ColType::Double, "1e300", "1e+300"},
        {ColType::Double, "1e999", nullptr},
        {ColType::Double, "nan", nullptr},
        {ColType::Float, "0.1", "0.1"},
        {ColType::Boolean, "TRUE", "true"},
        {ColType::Boolean, "0", "false"},
        {ColType::Boolean, "yes", nullptr},
        {ColType::Date, "2024-2-29", "2024-02-29"},
        {ColType::Date, "-44-3-15 12:00:00", "-044-03-15"},
        {ColType::Date, "2024-13-01", nullptr},
        {ColType::Time, "7:05:09.25", "07:05:09.250000"},
        {ColType::Time, "2020-1-1 23:59:59", "23:59:59"},
        {ColType::Time, "24:00:00", nullptr},
    };
    for (const Case& c : cases) {
        Value v;
        Status s = parseValue(c.type, c.text, v);
        // Success must match exactly the cases that have an expected formatted text.
        EXPECT_EQ(s.ok(), c.formatted != nullptr) << c.text;
        if (s.ok() && c.formatted) {
            EXPECT_EQ(formatValue(v), c.formatted) << c.text;
        }
    }
    // Each value, including the smallest subnormal and a value beyond 2^53, must come back
    // unchanged from its shortest text.
    for (double d : {0.1, 1.0 / 3, 2.5e-308, 123456789012345678.0, -0.0, 5e-324})
        EXPECT_EQ(std::strtod(shortestDouble(d).c_str(), nullptr), d) << shortestDouble(d);
    // "Shortest" means 0.1 rather than its full binary expansion, and 100 with no exponent or
    // decimal point.
    EXPECT_EQ(shortestDouble(0.1), "0.1");
    EXPECT_EQ(shortestDouble(100), "100");
}

// Every front-end error: code and text, with nothing passed to the engine.
TEST_F(SqlTest, ParseErrors) {
    // The people table exists first, so errors about its columns come from parsing rather than
    // from a missing table.
    people();
    struct Case {
        const char* sql;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"drop table people", 2007, "Dropping tables from this database is not currently supported."},
        {"alter table people drop column age", 2008, "Dropping columns is not supported for this database"},
        {"alter table people modify x integer", 200, "Expected 'ADD'"},
        {"alter table people add flag boolean", 200, "Expecting field type"},
        {"create table x (a integer not nul)", 200, "Expecting 'NULL'"},
        {"create table x (a integer, primary key (b))", 201, "Invalid column"},
        {"create table x (a integer, primary key (9))", 201, "Invalid column name"},
        {"create table x (a integer, primary key (a b))", 201, "Expecting ',' or ')'"},
        {"create table x (a blob)", 200, "Expecting field type"},
        {"create table x (a varchar(abc))", 201, "Invalid field constraint"},
        {"create table x (a varchar(-5))", 201, "Invalid field constraint"},
        {"create table x (a varchar(5)", 200, "Expecting ',' or ')'"},
        {"create table x (a varchar(5 b)", 200, "Expecting ')'"},
        {"create table x a integer", 200, "Expecting '('"},
        {"create table x (a integer, primary (a))", 200, "Expecting 'KEY'"},
        {"create table x ()", 206, "CREATE TABLE requires at least one column defined"},
        {"create table x (a integer,)", 201, "Invalid column name"},
        {"create table x (primary key ())", 201, "Invalid column name"},
        {"create table x (a integer, a double)", 201, "Duplicate column name a"},
        {"create table sys$x (a integer)", 201, "Invalid table name"},
        {"insert people (id) values (1)", 200, "Expecting 'INTO'"},
        {"insert into 5 (id) values (1)", 201, "Invalid table name"},
        {"insert into people id values (1)", 200, "Expecting '('"},
        {"insert into people (9) values (1)", 201, "Invalid column name"},
        {"insert into people (id values (1)", 200, "Expecting ')'"},
        {"insert into people (id) (1)", 200, "Expecting 'VALUES'"},
        {"insert into people (id, name) values (1)", 208, "Mismatched INSERT columns"},
        {"insert into people (id) values (1, 2)", 208, "Mismatched INSERT columns"},
        {"insert into people (id, id) values (1, 2)", 201, "Duplicate column name id"},
        {"insert into people (id) values ('1)", 200, "Expecting closing quote '"},
        {"insert into people (id) values (')", 200, "Expecting closing quote '"},
        {"update people name = 'x'", 200, "Expecting 'SET'"},
        {"update people set name 'x'", 200, "Expecting '='"},
        {"update people set name = 'x' where", 201, "Invalid column/table identifier"},
        {"update people set name = 'x' garbage", 201, "Unexpected text after the end of the statement: garbage"},
        {"delete people", 200, "Expecting 'FROM'"},
        {"delete from people where id ! 3", 201, "Invalid operator !"},
        {"delete from people where upper name = 'x'", 200, "Expected '('"},
        {"delete from people where upper(name = 'x'", 200, "Expected ')'"},
        {"delete from people where name like x", 201, "Quotes expected after LIKE operation"},
        {"delete from people where name not in ('x')", 200, "Expecting 'LIKE'"},
        {"delete from people where name is empty", 200, "Expecting 'NULL'"},
        {"delete from people where 5 = id", 201, "Invalid column/table identifier"},
        {"commit now", 201, "Unexpected text after the end of the statement: now"},
        {"select count(name) from people", 201, "Only COUNT(*) supported"},
        {"select median(age) from people", 201, "Unsupported SELECT function"},
        {"select 5 from people", 201, "Invalid column name"},
        {"select people.5 from people", 201, "Invalid column/table name"},
        {"select id people", 200, "Expecting 'FROM'"},
        {"select id from people x", 200, "Expecting ','"},
        {"select id from 7", 201, "Invalid table name"},
        {"select id from people order id", 200, "Expecting 'BY'"},
        {"select id from people order by 5.5", 201, "Invalid column index"},
        {"select id from people order by 'x'", 201, "Invalid ORDER BY column"},
        {"select age from people group by 'x'", 201, "Invalid GROUP BY column"},
        {"select age from people group by age, name", 201, "Only single GROUP BY columns currently supported"},
        {"select age from people group by age order by age", 201,
         "ORDER BY can't be used in conjunction with GROUP BY"},
        {"select age from people order by age group by age", 201,
         "ORDER BY can't be used in conjunction with GROUP BY"},
        {"select nothing from people", 202, "Unknown column: nothing"},
        {"select id from people, people2", 202, "Invalid table people2"},
        {"select other.id from people", 202, "Invalid table other"},
        {"select id from people order by 9", 201, "Invalid column index"},
        {"select name, count(*) from people", 201, "Column name must be the GROUP BY column or inside a function"},
        {"select sum(name) from people", 201, "SUM needs a numeric column: name"},
    };
    // Statements that start with lowercase "select" go through select(), which must return null.
    // All other statements go through execute().
    for (const Case& c : cases) {
        if (std::string(c.sql).rfind("select", 0) == 0) {
            EXPECT_EQ(fe.select(c.sql), nullptr) << c.sql;
        } else {
            fe.execute(c.sql);
        }
        EXPECT_EQ(fe.errorCode(), c.code) << c.sql;
        EXPECT_EQ(fe.errorMessage(), c.message) << c.sql;
        // Each failure must set the error flag as well as the code and text.
        EXPECT_TRUE(fe.error()) << c.sql;
    }
    // None of them changed anything.
    EXPECT_EQ(rows("select count(*) from people"), "4;");
    EXPECT_EQ(engine->database()->tableNames().size(), 1u);
}

// Programs send statements the runtime does not act on and check the error
// afterwards: a first word it does not know, a select, does nothing and
// clears the error of the statement before.
TEST_F(SqlTest, UnknownFirstWordsDoNothingAndReportNothing) {
    // Before each statement, "drop table people" sets an error. The statement that follows must
    // clear it while doing nothing, even a select of a table that does not exist.
    people();
    for (const char* statement : {"vacuum", "VACUUM people;", "pragma x = 1", "select * from nowhere", "begin", "%"}) {
        fe.execute("drop table people");
        ASSERT_TRUE(fe.error());
        fe.execute(statement);
        EXPECT_FALSE(fe.error()) << statement << ": " << fe.errorMessage();
        EXPECT_EQ(fe.errorMessage(), "") << statement;
        EXPECT_FALSE(FrontEnd::ActsOn(statement)) << statement;
    }
    // These cases show the decision rests on the first word whatever its case, even when the rest
    // of the statement is incomplete, as in "update;".
    for (const char* statement : {"commit", "Insert into x", "DROP table y", "update;", "delete", "create", "alter"})
        EXPECT_TRUE(FrontEnd::ActsOn(statement)) << statement;
    // None of the ignored statements touched people.
    EXPECT_EQ(rows("select count(*) from people"), "4;");
}

TEST_F(SqlTest, EngineErrors) {
    people();
    struct Case {
        const char* sql;
        Err err;
        const char* message;
    };
    const Case cases[] = {
        {"insert into people (id, name) values (1, 'again')", Err::Duplicate, "Insert failed: primary key violation"},
        {"insert into people (id) values (9)", Err::NotNull, "NotNull column violation"},
        {"insert into people (id, name) values (9, '123456789012345678901')", Err::TooLong,
         "Insert failed: data too long"},
        {"insert into people (id, name) values (x, 'a')", Err::Invalid,
         "Insert failed: Invalid value 'x' for a column of type 3 (column id)"},
        {"insert into people (id, nick) values (9, 'a')", Err::NoColumn, "Insert failed: Unknown column nick"},
        {"insert into nobody (id) values (1)", Err::NoTable, "Insert failed because table 'nobody' doesn't exist"},
        {"create table people (a integer)", Err::Exists, "Unable to create table 'people' because it already exists"},
        {"create table stamps (a timestamp)", Err::Unsupported,
         "Unable to create table 'stamps' because an unsupported column type was used"},
        {"alter table nobody add a integer", Err::NoTable, "Unable to add column because table 'nobody' doesn't exist"},
        {"alter table people add name integer", Err::Exists, "Unable to add column because it already exists"},
        {"update people set name = 'x', id = 1 where id = 2", Err::Duplicate, "Update failed: primary key violation"},
        {"delete from people where id = 'x'", Err::Invalid, "Invalid number 'x' for column id"},
    };
    // Engine failures are reported as kEngineErrorBase plus the Err value, and each message names
    // the operation that failed.
    for (const Case& c : cases) {
        fe.execute(c.sql);
        EXPECT_EQ(fe.errorCode(), kEngineErrorBase + int(c.err)) << c.sql;
        EXPECT_EQ(fe.errorMessage(), c.message) << c.sql;
    }
    // An unknown column in SET is caught by the front end as 202 rather than being passed to the
    // engine as an error.
    fe.execute("update people set nick = 'x'");
    EXPECT_EQ(fe.errorCode(), 202);
    EXPECT_EQ(fe.errorMessage(), "The column nick does not exist in table people");
    // No failed statement changed a row. The update that set name = 'x' before hitting the key
    // clash left bob's name as it was.
    EXPECT_EQ(rows("select id, name from people"), "1|Ann;2|bob;3|Cy;4|D'x;");
    // A later statement clears the error.
    run("commit");
    EXPECT_FALSE(fe.error());
    EXPECT_EQ(fe.errorMessage(), "");
}

// The cases share one database and run in order. Each case's statements change what later cases
// see, for example pets is created in one case and queried in the next.
TEST_F(SqlTest, StatementsAndResults) {
    people();
    struct Case {
        const char* sql;  // statements before the query, separated by \n
        const char* query;
        const char* rows;
    };
    // Worked numbers: sum(age) = 31 + 25 + 31 = 87, and avg(score) = (2.5 + 4 - 1.25) / 3 = 1.75,
    // because NULLs are skipped. NULL sorts before values, and names compare without case, giving
    // Ann, bob, Cy, D'x. The delete of age 31 removes only Cy, because Ann was already set to 40.
    // The join count is 4 people times 3 pets = 12.
    const Case cases[] = {
        {"", "select * from people", "1|Ann|31|2.5;2|bob|25|4;3|Cy|31|NULL;4|D'x|NULL|-1.25;"},
        {"", "select name from people where id = 3", "Cy;"},
        {"", "select name from people where age = 31 and score > 1 or id = 4", "Ann;"},
        {"", "select name from people where id = 4 or age = 31 and score > 1", "Ann;D'x;"},
        {"", "select name from people where score is null", "Cy;"},
        {"", "select name from people where age is not null and age < 30", "bob;"},
        {"", "select name from people where upper(name) = 'BOB'", "bob;"},
        {"", "select name from people where lower(name) like 'c%'", "Cy;"},
        {"", "select name from people where name not like '%n'", "bob;Cy;D'x;"},
        {"", "select name from people where [name] <> 'Ann'", "bob;Cy;D'x;"},
        {"", "select name from people where people.age >= 25 and age <= 30", "bob;"},
        {"", "select name from people where score < age", "Ann;bob;"},
        {"", "select count(*), min(age), max(age), sum(age), avg(score) from people", "4|25|31|87|1.75;"},
        {"", "select count(*), sum(age), min(name) from people where id > 10", "0|NULL|NULL;"},
        {"", "select age, count(*), max(name) from people group by age", "NULL|1|D'x;25|1|bob;31|2|Cy;"},
        {"", "select people.age, count(*) from people where age > 0 group by age", "25|1;31|2;"},
        {"", "select name from people order by age desc, name", "Ann;Cy;bob;D'x;"},
        {"", "select name, age from people order by 2, 1 desc", "D'x|NULL;bob|25;Cy|31;Ann|31;"},
        {"", "select name from people order by name", "Ann;bob;Cy;D'x;"},
        {"insert into people (id, name) values (5, 'it''s');;", "select name from people where id = 5", "it's;"},
        {"update people set age = 40, score = null where name = 'Ann'", "select age, score from people where id = 1",
         "40|NULL;"},
        {"delete from people where age = 31", "select id from people", "1;2;4;5;"},
        {"create table pets (owner integer, pet varchar)\ninsert into pets (owner, pet) values (1, 'cat')\n"
         "insert into pets (owner, pet) values (1, 'dog')\ninsert into pets (owner, pet) values (2, 'eel')",
         "select people.name, pet from people, pets where people.id = pets.owner order by pet",
         "Ann|cat;Ann|dog;bob|eel;"},
        {"", "select name from people, pets where id = owner and pet = 'eel'", "bob;"},
        {"", "select count(*) from people, pets", "12;"},
        {"create table twin (id integer)", "select id from people, twin", "error 202 Ambiguous column reference: id"},
        {"alter table pets add column born date\nalter table pets add notes long varchar\n"
         "update pets set born = '2020-5-1', notes = 'long text' where pet = 'dog'",
         "select pet, born, notes from pets where born is not null", "dog|2020-05-01|long text;"},
        {"create table [my table] ([a b] integer, primary key ([a b]))\n"
         "insert into [my table] ([a b]) values (-7)",
         "select [a b] from [my table]", "-7;"},
    };
    for (const Case& c : cases) {
        std::string stmts = c.sql;
        // Splits on '\n' and runs each piece. An empty sql string runs nothing, and start = end +
        // 1 steps over the newline.
        for (size_t start = 0; start < stmts.size();) {
            size_t end = stmts.find('\n', start);
            if (end == std::string::npos) end = stmts.size();
            run(stmts.substr(start, end - start));
            start = end + 1;
        }
        EXPECT_EQ(rows(c.query), c.rows) << c.query;
    }
    TableInfo* t = engine->database()->table("pets");
    ASSERT_NE(t, nullptr);
    // columns[3] is notes, the fourth column of pets after owner, pet and born.
    EXPECT_EQ(int(t->columns[3].type), 15);
}

TEST_F(SqlTest, ConditionsNestToTheRight) {
    people();
    // a and b or c is a and (b or c): with left grouping id 2 would match.
    EXPECT_EQ(rows("select id from people where id = 1 and age = 99 or id = 2"), "");
    // This reads as id = 2 or (id = 1 and age = 99), so bob's row matches.
    EXPECT_EQ(rows("select id from people where id = 2 or id = 1 and age = 99"), "2;");
}

TEST_F(SqlTest, UpdateChangesNothingOnUnknownColumnAndStopsAtFirstFailure) {
    people();
    // Both columns are checked before any row changes, so the unknown nick leaves every age as it
    // was.
    fe.execute("update people set age = 1, nick = 'x'");
    EXPECT_EQ(fe.errorCode(), 202);
    EXPECT_EQ(rows("select age from people"), "31;25;31;NULL;");
    // Moving every key to 7: the first row moves, the second clashes and stops the update.
    fe.execute("update people set id = 7");
    EXPECT_EQ(fe.errorCode(), kEngineErrorBase + int(Err::Duplicate));
    // Rows come back in key order, so Ann, moved to 7, is listed last. Bob's move to 7 clashed and
    // kept key 2.
    EXPECT_EQ(rows("select id, name from people"), "2|bob;3|Cy;4|D'x;7|Ann;");
    // A key moved past rows still to be visited is changed once only.
    run("update people set id = 100 where id = 2");
    run("create table seq (k integer, v integer, primary key (k))");
    for (int i = 1; i <= 50; ++i) run("insert into seq (k, v) values (" + std::to_string(i) + ", 0)");
    // The quoted '1000' is accepted for an integer key. Without the once-only rule, the moved row
    // would be visited again and duplicated.
    run("update seq set v = 1, k = '1000' where k = 1");
    EXPECT_EQ(rows("select count(*), sum(v) from seq"), "50|1;");
    run("update seq set v = 2 where k > 10");
    // Keys 11 to 50 give 40 rows, plus the row moved to 1000, for 41 rows each set to v = 2: 41 ×
    // 2 = 82.
    EXPECT_EQ(rows("select count(*), sum(v) from seq where v = 2"), "41|82;");
}

TEST_F(SqlTest, UnsafeText) {
    people();
    // A NUL cannot end the statement early: the condition still applies.
    fe.execute(std::string("delete from people\0 where id = 1", 33));
    EXPECT_FALSE(fe.error()) << fe.errorMessage();
    // Only Ann's row (id 1) was deleted.
    EXPECT_EQ(rows("select count(*) from people"), "3;");
    // Deep conditions are refused, not recursed into.
    std::string deep = "select id from people where id = 1";
    // 100,001 OR terms are rejected with an error, not evaluated.
    for (int i = 0; i < 100000; ++i) deep += " or id = 1";
    EXPECT_EQ(fe.select(deep), nullptr);
    EXPECT_EQ(fe.errorMessage(), "WHERE clause too complex");
    std::string ok = "select id from people where id = 2";
    // Exactly kMaxConditionTerms terms (the first one plus kMaxConditionTerms - 1 more) are still
    // accepted.
    for (int i = 1; i < kMaxConditionTerms; ++i) ok += " or id = 3";
    EXPECT_EQ(rows(ok), "2;3;");
    // No statement reaches the system tables.
    for (const char* s :
         {"select * from sys$tables", "delete from sys$fields", "insert into sys$blob (blob) values (1)",
          "update [sys$tables] set name = 'x'", "select * from [sys$tables]"}) {
        // The bracketed spellings must be refused as well as the plain ones.
        if (std::string(s).rfind("select", 0) == 0) {
            EXPECT_EQ(fe.select(s), nullptr) << s;
        } else {
            fe.execute(s);
        }
        EXPECT_TRUE(fe.error()) << s;
    }
    // After the refused statements the database still passes its own consistency check.
    EXPECT_TRUE(engine->database()->check().ok());
}

TEST_F(SqlTest, JoinsAreBounded) {
    // Equalities between tables visit matching rows only; 400^3 unrelated
    // combinations are refused instead of running for minutes.
    for (const char* t : {"a", "b", "c"}) {
        // Three tables with keys 0 to 399 and v = k % 7.
        run(std::string("create table ") + t + " (k integer, v integer, primary key (k))");
        for (int i = 0; i < 400; ++i)
            run(std::string("insert into ") + t + " (k, v) values (" + std::to_string(i) + ", " +
                std::to_string(i % 7) + ")");
    }
    // Keys with k % 7 == 3 are 3, 10, ..., 395, which is (395 - 3) / 7 + 1 = 57 rows.
    EXPECT_EQ(rows("select count(*) from a, b, c where a.k = b.k and c.k = b.k and a.v = 3"), "57;");
    // a.k < 10 gives v values 0,1,2,3,4,5,6,0,1,2. In 0..399, v = 0 occurs 58 times and every
    // other v occurs 57 times, so the count is 2 × 58 + 8 × 57 = 572.
    EXPECT_EQ(rows("select count(*) from a, b where b.v = a.v and a.k < 10"), "572;");
    run("create table t (s varchar(5))");
    for (const char* v : {"2", "10", "x"}) run(std::string("insert into t (s) values ('") + v + "')");
    // The text '2' and '10' equal integer keys and 'x' matches none. The result is sorted as text,
    // so "10" comes before "2".
    EXPECT_EQ(rows("select t.s from a, t where a.k = t.s order by 1"), "10;2;");
    // An OR of equalities does not relate all three tables in every row, so the 400^3 join is
    // refused rather than run.
    EXPECT_EQ(rows("select count(*) from a, b, c where a.k = b.k or c.k = b.k"),
              "error 201 The join is too large: add conditions that relate its tables");
}

// Lists of 300,000 names, the last repeating the first: the repeat is
// found without comparing every pair of names (which took minutes).
TEST_F(SqlTest, LongNameListsAreCheckedInLinearTime) {
    // Only t exists. Each statement must fail on its repeated name first, before any missing table
    // is looked up.
    run("create table t (c0 integer)");
    const int n = 300000;
    std::string defs, names, values, sets, tables, keyNames;
    // keyNames holds c0 to c254 (255 names) followed by c0 again, so the 256th name in the key
    // list repeats the first.
    for (int i = 0; i < 255; ++i) keyNames += "c" + std::to_string(i) + ", ";
    keyNames += "c0, ";
    for (int i = 0; i < n; ++i) {
        const std::string c = "c" + std::to_string(i);
        defs += c + " integer, ";
        names += c + ", ";
        values += "1, ";
        sets += c + " = 1, ";
        tables += "t" + std::to_string(i) + ", ";
    }
    struct Case {
        std::string statement, error;
    } cases[] = {
        {"create table u (" + defs + "C0 integer)", "Duplicate column name C0"},
        {"insert into t (" + names + "C0) values (" + values + "1)", "Duplicate column name C0"},
        {"update t set " + sets + "C0 = 2", "Duplicate column name C0"},
        {"select * from " + tables + "T0", "Duplicate table name T0"},
        // The key list's limit of 255 names comes before its repeats: the
        // 256th name repeats the first.
        {"create table u (" + defs + "k integer, primary key (" + keyNames + names + "c0))", "Too many columns"},
    };
    // Each statement ends with the first name in upper case, so repeats are found without regard
    // to case, and the message quotes the later spelling. Every case reports kErrInvalid.
    for (const Case& c : cases) {
        if (c.statement.compare(0, 6, "select") == 0)
            EXPECT_EQ(fe.select(c.statement), nullptr);
        else
            fe.execute(c.statement);
        EXPECT_EQ(fe.errorCode(), kErrInvalid) << c.error;
        EXPECT_EQ(fe.errorMessage(), c.error);
    }
}

// A statement on a closed database does nothing and reports nothing; a
// select reports the closed database.
TEST_F(SqlTest, ClosedDatabaseIgnoresStatementsAndFailsSelects) {
    people();
    // close() must succeed for the following checks to be about a closed database.
    ASSERT_TRUE(engine->close());
    fe.execute("insert into people (id, name) values (8, 'x')");
    EXPECT_FALSE(fe.error());
    EXPECT_EQ(fe.errorMessage(), "");
    EXPECT_EQ(fe.select("select * from people"), nullptr);
    EXPECT_EQ(fe.errorCode(), kErrNotOpen);
    EXPECT_EQ(fe.errorMessage(), "The database is not open");
    // A front end that was never given an engine behaves like one whose database is closed.
    FrontEnd none;
    none.execute("commit");
    EXPECT_FALSE(none.error());
    EXPECT_EQ(none.select("select * from people"), nullptr);
    EXPECT_EQ(none.errorCode(), kErrNotOpen);
}

TEST_F(SqlTest, CommitAndRollback) {
    people();
    run("commit");
    run("insert into people (id, name) values (10, 'temp')");
    // Both the insert and the table creation follow the commit, so the rollback must undo both.
    run("create table later (a integer)");
    run("rollback");
    EXPECT_EQ(rows("select count(*) from people"), "4;");
    // The rollback removed the table as well as the row.
    EXPECT_EQ(rows("select * from later"), "error 202 Invalid table later");
}

TEST_F(SqlTest, KeyConditionsDescendTheTree) {
    // The key is (a, b). For row i, a = i / 4 runs from 0 to 499, b = 'k' + i % 4, and c = i.
    run("create table big (a integer, b varchar(10), c integer, primary key (a, b))");
    for (int i = 0; i < 2000; ++i)
        run("insert into big (a, b, c) values (" + std::to_string(i / 4) + ", 'k" + std::to_string(i % 4) + "', " +
            std::to_string(i) + ")");
    struct Case {
        const char* where;
        const char* result;
        uint64_t maxRead;
    };
    // maxRead bounds the rows examined. For a = 100, rows i = 400..403 give 4 rows summing to
    // 1606, and reading at most 5 allows one row past the range. For a between 10 and 19, i =
    // 40..79 gives 40 rows summing to 2380. Conditions on c, an OR, or a = 2.5 may scan all 2000
    // rows.
    const Case cases[] = {
        {"a = 100", "4|1606;", 5},
        {"a = 100 and b = 'k2'", "1|402;", 2},
        {"a = 100 and b >= 'k1' and b < 'k3'", "2|803;", 4},
        {"a >= 10 and a < 20", "40|2380;", 41},
        {"a > 497", "8|15964;", 12},
        {"a <= 1", "8|28;", 9},
        {"c = 7", "1|7;", 2000},
        {"a = 3 or a = 4", "8|124;", 2000},
        {"a = 2.5", "0|NULL;", 2000},
    };
    for (const Case& c : cases) {
        uint64_t before = engine->rowsExamined();
        EXPECT_EQ(rows(std::string("select count(*), sum(c) from big where ") + c.where), c.result) << c.where;
        // rowsExamined is a running total, so each case measures only the rows read during its own
        // query.
        EXPECT_LE(engine->rowsExamined() - before, c.maxRead) << c.where;
    }
}

TEST_F(SqlTest, CursorEditing) {
    people();
    // age = 31 selects Ann and Cy, in key order.
    std::unique_ptr<RecordCursor> c = fe.select("select name, age from people where age = 31");
    ASSERT_NE(c, nullptr);
    // The cursor may start either before its first row or on it.
    EXPECT_TRUE(c->bof() || !c->eof());
    // Field names are matched without case.
    EXPECT_EQ(c->fieldIndex("AGE"), 1);
    ASSERT_TRUE(c->edit());
    // The text "32" is parsed for the smallint column. The change shows on the cursor after
    // update() and in the table afterwards.
    ASSERT_TRUE(c->setField(1, "32"));
    ASSERT_TRUE(c->update());
    EXPECT_EQ(c->text(1), "32");
    ASSERT_TRUE(c->moveNext());
    // "old" is refused for the smallint age, and Cy's row is then deleted.
    EXPECT_FALSE(c->setField(1, "old")) << "not a number";
    EXPECT_TRUE(c->deleteRecord());
    // Deleting the last row leaves no next row, so the cursor reaches eof.
    EXPECT_FALSE(c->moveNext());
    EXPECT_TRUE(c->eof());
    EXPECT_TRUE(c->moveFirst());
    EXPECT_EQ(c->text(0), "Ann");
    EXPECT_EQ(rows("select id, age from people"), "1|32;2|25;4|NULL;");
    std::unique_ptr<RecordCursor> agg = fe.select("select count(*) from people");
    ASSERT_NE(agg, nullptr);
    // A count has no single source row, so its cursor refuses editing.
    EXPECT_FALSE(agg->edit());
}

// A plain join's rows are produced as the cursor moves: the walk gives the
// same rows backwards as forwards, stops one step past either end, and an
// update of a joined row shows when the cursor comes back to it (and in
// that row only, as other rows hold the source row as it was read).
TEST_F(SqlTest, JoinCursorsWalkBothWays) {
    // In a, v = k % 3. In b, av = k % 2, except that av is null when k = 5.
    run("create table a (k integer, v integer, primary key (k))");
    run("create table b (k integer, av integer, note varchar(10))");
    for (int i = 0; i < 6; ++i) {
        run("insert into a (k, v) values (" + std::to_string(i) + ", " + std::to_string(i % 3) + ")");
        run("insert into b (k, av, note) values (" + std::to_string(i) + ", " +
            (i == 5 ? std::string("null") : std::to_string(i % 2)) + ", 'n" + std::to_string(i) + "')");
    }
    // The joins cover a matching equality, an equality with further filters, an OR, a filter that
    // matches nothing, and a single table.
    const char* joins[] = {
        "select a.k, b.k from a, b where a.v = b.av",
        "select a.k, b.note from a, b where b.av = a.v and a.k > 1 and b.k < 4",
        "select * from a, b where a.k = b.k or a.v = b.av",
        "select b.note from a, b where a.v = 7",
        "select a.k from a where a.v = 1",
    };
    for (const char* q : joins) {
        SCOPED_TRACE(q);
        std::vector<std::string> forward, backward;
        std::unique_ptr<RecordCursor> c = fe.select(q);
        ASSERT_NE(c, nullptr) << fe.errorMessage();
        auto line = [&] {
            std::string out;
            for (int i = 0; i < c->fieldCount(); ++i) out += (i ? "|" : "") + c->text(i);
            return out;
        };
        for (; !c->eof(); c->moveNext()) forward.push_back(line());
        // Once past the end, moveNext reports false and the cursor stays at eof.
        EXPECT_FALSE(c->moveNext());
        EXPECT_TRUE(c->eof());
        // Collects rows from the last back to the first until movePrevious fails, which leaves the
        // cursor at bof.
        for (bool on = c->movePrevious(); on; on = c->movePrevious()) backward.push_back(line());
        EXPECT_TRUE(c->bof());
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(forward, backward);
        if (forward.empty()) continue;
        EXPECT_TRUE(c->moveLast());
        EXPECT_EQ(line(), forward.back());
        EXPECT_TRUE(c->moveFirst());
        EXPECT_EQ(line(), forward.front());
        EXPECT_FALSE(c->bof());
        // After moveFirst, moveNext succeeds only if there is a second row.
        EXPECT_EQ(c->moveNext(), forward.size() > 1);
    }
    // With a.v = b.av, the rows are: a0 with b0, b2 and b4, then a1 with b1 and b3, then a3 with
    // b0. a2 has v = 2 and matches nothing.
    std::unique_ptr<RecordCursor> c = fe.select("select a.k, b.note from a, b where a.v = b.av");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(0) + c->text(1), "0n0");
    ASSERT_TRUE(c->edit());
    ASSERT_TRUE(c->setField(1, "changed"));
    ASSERT_TRUE(c->update()) << fe.errorMessage();
    ASSERT_TRUE(c->moveNext());
    EXPECT_EQ(c->text(0) + c->text(1), "0n2");
    ASSERT_TRUE(c->movePrevious());
    EXPECT_EQ(c->text(0) + c->text(1), "0changed");
    // a.k = 3 meets b.k = 0 again, as it was read.
    for (int i = 0; i < 5; ++i) c->moveNext();
    EXPECT_EQ(c->text(0) + c->text(1), "3n0");
    // The update did reach the table.
    EXPECT_EQ(rows("select note from b where k = 0"), "changed;");
}

// Sorted and grouped results are held within a limit in bytes: past it the
// statement fails with its own error, the same statement runs within it.
TEST_F(SqlTest, HeldResultsHaveAByteLimit) {
    people();
    // 300 rows of 60-character text are far more than 4096 bytes, so sorting or grouping them at
    // that limit must fail.
    run("create table many (k integer, g integer, t varchar(100), primary key (k))");
    for (int i = 0; i < 300; ++i)
        run("insert into many (k, g, t) values (" + std::to_string(i) + ", " + std::to_string(i) + ", '" +
            std::string(60, char('a' + i % 26)) + "')");
    // This is the whole text rows() produces when select fails with this error.
    const std::string tooLarge = "error 2013 The query's result is too large to sort or group";
    struct Case {
        const char* select;
        size_t limit;
        bool fits;
    } cases[] = {
        {"select t from many order by t", 4096, false},
        {"select many.k, people.name from many, people where many.k > people.id order by 2, 1", 4096, false},
        {"select g, count(*) from many group by g", 4096, false},
        {"select t from many order by t", kHeldResultBytes, true},
        {"select g, count(*) from many group by g", kHeldResultBytes, true},
        // A plain query holds nothing: the limit does not apply.
        {"select many.t, people.name from many, people", 1, true},
        {"select count(*) from many", 1, true},
    };
    for (const Case& c : cases) {
        // The limit is set before each case, so each case runs under its own limit.
        engine->setHeldResultLimit(c.limit);
        std::string out = rows(c.select);
        if (c.fits)
            EXPECT_EQ(out.find("error"), std::string::npos) << c.select << ": " << out;
        else
            EXPECT_EQ(out, tooLarge) << c.select;
    }
}

}  // namespace
}  // namespace sql
}  // namespace db
}  // namespace vx
