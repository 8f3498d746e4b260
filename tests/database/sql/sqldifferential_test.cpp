// SELECT results against SQLite (the oracle) on random tables: generated
// queries within the dialect (conditions nested to the right, LIKE, case
// modes, joins, aggregates, GROUP BY, ORDER BY) are written once for each
// side; both must give the same rows. SQLite compares text through the same
// collation table (a collation registered here) and LIKE case-sensitively.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "runtime/database/sql/builtinengine.h"
#include "runtime/database/store/collation.h"
#include "runtime/database/store/memoryvfs.h"
#include "runtime/database/sql/frontend.h"

namespace vx {
namespace db {
namespace sql {
namespace {

// Comparison callback for SQLite's VX collation. It walks the common prefix and maps each byte
// through kCollation, and the first pair of differing weights decides the result. If one string is
// a prefix of the other, the shorter one sorts first. For example, "ab" against "a" has equal
// weights for the first byte, then na=2 > nb=1 gives 1. Equal lengths with all weights equal give
// 0.
int collate(void*, int na, const void* a, int nb, const void* b) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (int i = 0; i < std::min(na, nb); ++i)
        if (kCollation[x[i]] != kCollation[y[i]]) return kCollation[x[i]] < kCollation[y[i]] ? -1 : 1;
    return na < nb ? -1 : na > nb;
}

// One generated table. Columns pair a name with a one-letter type code. key lists column indexes
// that form the primary key, in order; an empty key creates no primary key.
struct TableSpec {
    const char* name;
    std::vector<std::pair<const char*, char>> columns;  // i integer, t text, d double
    std::vector<int> key;
};

// t1 has a single integer key and t2 a composite integer-plus-text key. t3 has no key, so it can
// hold duplicate rows. Every table has both an integer and a text column, so pick() with 't' or
// 'n' always finds a match.
const std::vector<TableSpec> kTables = {
    {"t1", {{"a", 'i'}, {"b", 't'}, {"c", 'd'}, {"d", 'i'}}, {0}},
    {"t2", {{"x", 'i'}, {"y", 't'}, {"z", 'i'}}, {0, 1}},
    {"t3", {{"p", 'i'}, {"q", 't'}, {"r", 'd'}}, {}},
};
// The pool mixes upper and lower case, the empty string, and the LIKE wildcards % and _ as plain
// data. No entry contains a quote, so literal() can wrap them without escaping.
const char* const kTexts[] = {"a", "B", "ab", "Ab", "b", "", "c%", "ba", "A", "abc", "Z", "z_"};

// Prints nine significant digits so both sides render a double identically. A zero, including
// -0.0, becomes 0.0 and prints "0". For example, 2.5 gives "2.5" and 3.0 gives "3".
std::string canonical(double d) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", d == 0 ? 0.0 : d);
    return buf;
}

class Differential : public ::testing::Test {
protected:
    // Builds a fresh in-memory store and engine and points the front end at it, then opens a fresh
    // in-memory SQLite. The old engine, which owns the old database, is released before vfs is
    // replaced, so the database never outlives the file system it was created on.
    void SetUp() override {
        std::unique_ptr<Database> db;
        engine.reset();
        vfs = std::make_unique<MemoryVfs>();
        ASSERT_TRUE(Database::create(*vfs, "d.db", db).ok());
        engine = std::make_unique<BuiltinEngine>(std::move(db));
        fe.setEngine(engine.get());
        ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
        sqlite3_create_collation(lite, "VX", SQLITE_UTF8, nullptr, collate);
        liteExec("PRAGMA case_sensitive_like = 1");
    }
    void TearDown() override {
        sqlite3_close(lite);
        lite = nullptr;
    }

    // Fails on any SQLite error and prints the statement and message. As a gtest ASSERT inside a
    // helper, it returns only from this helper, and the caller keeps running.
    void liteExec(const std::string& sql) {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(lite, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << ": " << err;
    }
    // Runs one statement on each side, ours first. If ours fails, SQLite never sees the statement.
    void both(const std::string& ours, const std::string& theirs) {
        fe.execute(ours);
        ASSERT_FALSE(fe.error()) << ours << ": " << fe.errorMessage();
        liteExec(theirs);
    }

    // Random literal of the given type code. Integers fall in -6..31, because rng()%38 gives 0..37
    // and 6 is subtracted. Doubles are (0..60 - 20)/4, so -5 to 10 in steps of 0.25, and are
    // printed through canonical. Text is a quoted kTexts entry.
    std::string literal(char type) {
        if (type == 'i') return std::to_string(int(rng() % 38) - 6);
        if (type == 'd') return canonical((int(rng() % 61) - 20) / 4.0);
        return "'" + std::string(kTexts[rng() % std::size(kTexts)]) + "'";
    }

    // Creates each table on both sides with matching types and the same primary key. Text columns
    // get COLLATE VX on SQLite so ordering and comparisons use the same weights. Each table then
    // receives 45 random insert attempts.
    void fill() {
        for (const TableSpec& t : kTables) {
            std::string ours = "create table " + std::string(t.name) + " (";
            std::string theirs = "create table " + std::string(t.name) + " (";
            for (size_t i = 0; i < t.columns.size(); ++i) {
                const auto& c = t.columns[i];
                const char* type = c.second == 'i' ? "integer" : c.second == 'd' ? "double" : "varchar(6)";
                ours += std::string(i ? ", " : "") + c.first + " " + type;
                theirs += std::string(i ? ", " : "") + c.first + " " +
                          (c.second == 'i'   ? "INTEGER"
                           : c.second == 'd' ? "REAL"
                                             : "TEXT COLLATE VX");
            }
            std::string key;
            for (size_t k = 0; k < t.key.size(); ++k)
                key += std::string(k ? ", " : "") + t.columns[size_t(t.key[k])].first;
            if (!key.empty()) {
                ours += ", primary key (" + key + ")";
                theirs += ", primary key (" + key + ")";
            }
            both(ours + ")", theirs + ")");
            for (int n = 0; n < 45; ++n) {
                std::string cols, vals;
                for (size_t i = 0; i < t.columns.size(); ++i) {
                    bool isKey = std::find(t.key.begin(), t.key.end(), int(i)) != t.key.end();
                    // Key columns are never null. Other columns are null one time in six; rng is
                    // only drawn for that test when the column is not a key.
                    std::string v = (!isKey && rng() % 6 == 0) ? "null" : literal(t.columns[i].second);
                    cols += std::string(i ? ", " : "") + t.columns[i].first;
                    vals += std::string(i ? ", " : "") + v;
                }
                std::string sql = "insert into " + std::string(t.name) + " (" + cols + ") values (" + vals + ")";
                // Ours runs first. A duplicate-key rejection is the only failure allowed, and the
                // row is then skipped on SQLite as well, so both sides end up holding the same
                // rows.
                fe.execute(sql);
                if (fe.error()) {
                    ASSERT_EQ(fe.errorCode(), kEngineErrorBase + int(Err::Duplicate)) << fe.errorMessage();
                    continue;
                }
                liteExec(sql);
            }
        }
    }

    // A column chosen for a query: an index into kTables, the column index and the column's type
    // code.
    struct Col {
        int table;
        int index;
        char type;
    };
    // Draws a random table from from and a random column, repeating until the type fits want. 0
    // accepts any column, 'n' accepts any non-text column, and any other code must match exactly.
    Col pick(const std::vector<int>& from, char want = 0) {
        for (;;) {
            int t = from[rng() % from.size()];
            const TableSpec& spec = kTables[size_t(t)];
            int i = int(rng() % spec.columns.size());
            if (!want || spec.columns[size_t(i)].second == want ||
                (want == 'n' && spec.columns[size_t(i)].second != 't'))
                return {t, i, spec.columns[size_t(i)].second};
        }
    }
    // Always qualified as table.column, so names stay unambiguous when two tables are joined.
    static std::string name(const Col& c) {
        return std::string(kTables[size_t(c.table)].name) + "." +
               kTables[size_t(c.table)].columns[size_t(c.index)].first;
    }

    // One comparison, written for each side.
    void term(const std::vector<int>& from, std::string& ours, std::string& theirs) {
        Col c = pick(from);
        std::string n = name(c);
        // Kinds 1 and 2 only apply to text columns. Otherwise they fall through to the final
        // literal comparison, as do kinds 4 to 9.
        int kind = int(rng() % 10);
        if (kind == 0) {
            ours = theirs = n + (rng() % 2 ? " is null" : " is not null");
        } else if (kind == 1 && c.type == 't') {
            static const char* const patterns[] = {"a%", "%b", "_", "%", "%a%b%", "A_", "c%%"};
            std::string p = std::string("'") + patterns[rng() % std::size(patterns)] + "'";
            // Two draws in three produce "like", one in three "not like".
            ours = theirs = n + (rng() % 3 ? " like " : " not like ") + p;
        } else if (kind == 2 && c.type == 't') {
            const char* fn = rng() % 2 ? "upper" : "lower";
            const char* op = rng() % 2 ? " = " : " <> ";
            std::string lit = literal('t');
            ours = std::string(fn) + "(" + n + ")" + op + lit;
            theirs = std::string(fn) + "(" + n + ")" + op + lit;
        } else if (kind == 3) {
            // The second column matches the first one's class, text against text and any number
            // against any number, so text is never compared with a number.
            Col o = pick(from, c.type == 't' ? 't' : 'n');
            static const char* const ops[] = {" = ", " < ", " > ", " <= ", " >= ", " <> "};
            const char* op = ops[rng() % 6];
            ours = theirs = n + op + name(o);
        } else {
            static const char* const ops[] = {" = ", " < ", " > ", " <= ", " >= ", " <> "};
            const char* op = ops[rng() % 6];
            std::string lit = literal(c.type);
            // Now and then an integer column is compared with a non-integer literal, which
            // exercises mixed integer/double comparison.
            if (c.type == 'i' && rng() % 8 == 0) lit = "2.5";
            ours = theirs = n + op + lit;
        }
    }

    // Builds one SELECT with separate text for each side. ordered is set only when an ORDER BY
    // over every output column fixes the row order; otherwise the caller sorts both results.
    void query(std::string& ours, std::string& theirs, bool& ordered) {
        // The first table is always present. One time in four a second, different table is added,
        // forming a cross join restricted only by the WHERE clause.
        std::vector<int> from{int(rng() % 3)};
        if (rng() % 4 == 0) {
            int second = int(rng() % 3);
            if (second != from[0]) from.push_back(second);
        }
        std::string items, fromText;
        for (size_t i = 0; i < from.size(); ++i) fromText += std::string(i ? ", " : "") + kTables[size_t(from[i])].name;
        int itemCount = 0;
        bool aggregate = rng() % 4 == 0;
        std::string group;
        ordered = false;
        // Aggregate queries optionally start with a grouping column, then add 1 to 3 aggregates.
        // f=0 is count(*), 1 and 2 are min and max of any column, and 3 and 4 are sum and avg of a
        // numeric column. fns[0] is never used.
        if (aggregate) {
            if (rng() % 2) {
                Col g = pick(from);
                group = name(g);
                items = group;
                ++itemCount;
            }
            int n = 1 + int(rng() % 3);
            for (int i = 0; i < n; ++i) {
                int f = int(rng() % 5);
                std::string item;
                if (f == 0) {
                    item = "count(*)";
                } else {
                    Col c = pick(from, f >= 3 ? 'n' : 0);
                    static const char* const fns[] = {"", "min", "max", "sum", "avg"};
                    item = std::string(fns[f]) + "(" + name(c) + ")";
                }
                items += std::string(itemCount++ ? ", " : "") + item;
            }
        } else if (rng() % 5 == 0) {
            // itemCount counts every column of every listed table, so ORDER BY positions can cover
            // the whole of *.
            items = "*";
            for (int t : from) itemCount += int(kTables[size_t(t)].columns.size());
        } else {
            int n = 1 + int(rng() % 3);
            for (int i = 0; i < n; ++i) items += std::string(itemCount++ ? ", " : "") + name(pick(from));
        }
        ours = "select " + items + " from " + fromText;
        theirs = ours;
        // Four queries in five get a WHERE clause of 1 to 4 terms.
        if (rng() % 5) {
            int terms = 1 + int(rng() % 4);
            std::string o, t, closing;
            // Ours is written flat and SQLite gets explicit right-nested parentheses. For example,
            // terms x, y, z joined by and, or become "x and y or z" for ours and "(x and (y or
            // z))" for SQLite.
            for (int i = 0; i < terms; ++i) {
                std::string to, tt;
                term(from, to, tt);
                if (i + 1 < terms) {
                    const char* join = rng() % 2 ? " and " : " or ";
                    o += to + join;
                    t += "(" + tt + join;
                    closing += ")";
                } else {
                    o += to;
                    t += tt;
                }
            }
            ours += " where " + o;
            theirs += " where " + t + closing;
        }
        // An aggregate without a group returns one row and needs no order. Plain queries are
        // ordered half the time by every output position, each randomly desc. Rows that tie are
        // then identical strings, so the sequence is fully determined.
        if (!group.empty()) {
            ours += " group by " + group;
            theirs += " group by " + group;
        } else if (!aggregate && rng() % 2) {
            ordered = true;
            std::string order;
            for (int i = 1; i <= itemCount; ++i)
                order += std::string(i > 1 ? ", " : "") + std::to_string(i) + (rng() % 2 ? " desc" : "");
            ours += " order by " + order;
            theirs += " order by " + order;
        }
    }

    // Renders each row as '|'-terminated fields: N for null, canonical for doubles and floats,
    // decimal for integers and smallints, and T plus the text otherwise. A failed select yields a
    // single "error" row.
    std::vector<std::string> ourRows(const std::string& sql) {
        std::vector<std::string> out;
        std::unique_ptr<RecordCursor> c = fe.select(sql);
        if (!c) {
            out.push_back("error " + fe.errorMessage());
            return out;
        }
        for (; !c->eof(); c->moveNext()) {
            std::string row;
            for (int i = 0; i < c->fieldCount(); ++i) {
                Value v = c->value(i);
                if (v.isNull())
                    row += "N|";
                else if (v.type == ColType::Double || v.type == ColType::Float)
                    row += canonical(v.d) + "|";
                else if (v.type == ColType::Integer || v.type == ColType::Smallint)
                    row += std::to_string(v.i) + "|";
                else
                    row += "T" + v.s + "|";
            }
            out.push_back(row);
        }
        return out;
    }

    // Uses the same row encoding as ourRows, chosen by SQLite's storage class for each value, so
    // the two vectors compare directly. Stepping stops at the first result that is not a row.
    std::vector<std::string> liteRows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(lite, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            out.push_back(std::string("error ") + sqlite3_errmsg(lite));
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_NULL:
                        row += "N|";
                        break;
                    case SQLITE_INTEGER:
                        row += std::to_string(sqlite3_column_int64(st, c)) + "|";
                        break;
                    case SQLITE_FLOAT:
                        row += canonical(sqlite3_column_double(st, c)) + "|";
                        break;
                    default:
                        row += "T" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c))) + "|";
                }
            }
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }

    // vfs is declared before engine, so it is destroyed after the engine that uses it. rng is
    // reseeded by the test for each run.
    std::unique_ptr<MemoryVfs> vfs;
    std::unique_ptr<BuiltinEngine> engine;
    FrontEnd fe;
    sqlite3* lite = nullptr;
    std::mt19937 rng;
};

// For seeds 1 to 4 the test fills fresh tables, then compares 1500 generated queries. Unordered
// results are sorted on both sides before comparing.
TEST_F(Differential, GeneratedQueriesMatchTheOracle) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        rng.seed(seed);
        // gtest has already called SetUp for the first seed. Later seeds rebuild both databases by
        // hand so each seed starts empty.
        if (seed > 1) {
            TearDown();
            SetUp();
        }
        fill();
        int nonEmpty = 0;
        for (int n = 0; n < 1500; ++n) {
            std::string ours, theirs;
            bool ordered;
            query(ours, theirs, ordered);
            std::vector<std::string> a = ourRows(ours), b = liteRows(theirs);
            if (!ordered) {
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
            }
            nonEmpty += !a.empty();
            ASSERT_EQ(a, b) << "seed " << seed << "\nours:   " << ours << "\nsqlite: " << theirs;
        }
        // Guards against a generator whose queries mostly return nothing, since empty results
        // would match trivially.
        EXPECT_GT(nonEmpty, 500) << "the generated queries should mostly find rows";
    }
}

}  // namespace
}  // namespace sql
}  // namespace db
}  // namespace vx
