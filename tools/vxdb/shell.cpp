/*
 * Runs the vxdb shell: it reads options and a file path, opens or creates that file through the
 * given Vfs, and wraps the database in a BuiltinEngine driven by a FrontEnd. The SQL text is split
 * into statements that run in order: selects are printed as an aligned table or CSV, and other
 * accepted statements are executed. The first error stops the run, and a failed non-select is
 * undone by rolling back the open transaction and replaying the statements kept in the applied
 * list. The engine is then closed, and a failed close decides the exit code.
 */
#include "tools/vxdb/shell.h"

#include <algorithm>
#include <istream>
#include <new>
#include <ostream>
#include <stdexcept>

#include "runtime/database/sql/builtinengine.h"
#include "runtime/database/sql/frontend.h"
#include "runtime/database/sql/lexer.h"
#include "runtime/database/sql/valuetext.h"
#include "runtime/database/store/collation.h"

namespace vx {
namespace db {
namespace {

const char* const kUsage =
    "usage: vxdb [--csv] [--schema] FILE [SQL ...]\n"
    "  Opens FILE (creating it when missing) and runs each SQL argument, or,\n"
    "  without any, the statements read from standard input (one per line or\n"
    "  ended by ';'). Changes are committed when the shell ends.\n";

// A Char column with length 0 prints as plain "varchar", while length 20 gives "varchar(20)". An
// unlisted type prints its number so the schema line is still written.
std::string typeName(const Column& c) {
    switch (c.type) {
        case ColType::Smallint:
            return "smallint";
        case ColType::Integer:
            return "integer";
        case ColType::Char:
            return c.length ? "varchar(" + std::to_string(c.length) + ")" : "varchar";
        case ColType::Float:
            return "float";
        case ColType::Double:
            return "double";
        case ColType::Date:
            return "date";
        case ColType::Time:
            return "time";
        case ColType::Boolean:
            return "boolean";
        case ColType::LongVarchar:
            return "long varchar";
        case ColType::LongVarbinary:
            return "long varbinary";
        default:
            return "type " + std::to_string(int(c.type));
    }
}

// Words the parser reads as part of a statement where a name could stand:
// a name spelled like one is written in brackets.
bool isKeyword(const std::string& name) {
    static const char* const kWords[] = {
        "add",     "alter",    "and",     "asc",    "avg",       "boolean", "by",       "char",   "character",
        "column",  "commit",   "count",   "create", "date",      "delete",  "desc",     "double", "drop",
        "float",   "from",     "group",   "insert", "integer",   "into",    "is",       "key",    "like",
        "long",    "lower",    "max",     "min",    "not",       "null",    "or",       "order",  "primary",
        "rollback", "select",  "set",     "smallint", "sum",     "table",   "time",     "timestamp", "update",
        "upper",   "values",   "varbinary", "varchar", "where"};
    // Linear scan over the fixed list, compared with namesEqual rather than ==.
    for (const char* w : kWords)
        if (namesEqual(name, w)) return true;
    return false;
}

std::string quoteName(const std::string& name) {
    // A name stays bare only when it is a valid identifier, has no space and is not in the keyword
    // list, so "order" comes out as "[order]" and "price" as "price".
    return sql::validIdentifier(name) && name.find(' ') == std::string::npos && !isKeyword(name) ? name
                                                                                                 : "[" + name + "]";
}

std::string csvField(const std::string& s) {
    // Only values holding a comma, quote or line break are quoted, and embedded quotes are
    // doubled: a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// Splits text into statements at ';' and line ends outside quotes and brackets.
std::vector<std::string> statements(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    // Holds the closing character awaited while inside a quoted or bracketed span, or 0 outside
    // one; '[' waits for ']'.
    char open = 0;
    for (char c : text) {
        if (open) {
            cur += c;
            if (c == open) open = 0;
            continue;
        }
        // The opening quote or bracket is not ';' or '\n', so it falls through and is kept in the
        // statement text.
        if (c == '\'' || c == '"') open = c;
        if (c == '[') open = ']';
        if (c == ';' || c == '\n') {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The tail after the last separator is kept even without a final ';' or newline.
    out.push_back(cur);
    // Drops blank pieces, so "a;;\n" yields just "a".
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const std::string& s) { return s.find_first_not_of(" \t\r") == std::string::npos; }),
              out.end());
    return out;
}

bool isSelect(const std::string& s) {
    size_t i = s.find_first_not_of(" \t\r");
    // Looks only at the first non-blank word, which needs at least six characters.
    if (i == std::string::npos || s.size() - i < 6) return false;
    std::string word = s.substr(i, 6);
    // Setting bit 0x20 lowercases ASCII letters, so "SELECT" and "Select" both match.
    std::transform(word.begin(), word.end(), word.begin(), [](char c) { return char(c | 0x20); });
    // The word must end the text or be followed by a space or control character, so "selector" is
    // not taken as a select.
    return word == "select" && (s.size() == i + 6 || uint8_t(s[i + 6]) <= ' ');
}

// Rows are printed as the cursor produces them. An aligned table takes its
// column widths from the first rows (all of them when there are few); a
// later value wider than its column makes only its own line wider.
constexpr size_t kAlignedRows = 1000;

void printRows(sql::RecordCursor& c, bool csv, std::ostream& out) {
    const int n = c.fieldCount();
    auto fields = [&]() {
        std::vector<std::string> r;
        // NULL prints as an empty CSV field but as the word NULL in a table.
        for (int i = 0; i < n; ++i) r.push_back(c.value(i).isNull() ? (csv ? "" : "NULL") : c.text(i));
        return r;
    };
    std::vector<std::string> header;
    for (int i = 0; i < n; ++i) header.push_back(c.fieldName(i));
    if (csv) {
        auto put = [&](const std::vector<std::string>& r) {
            for (int i = 0; i < n; ++i) out << (i ? "," : "") << csvField(r[size_t(i)]);
            out << "\n";
        };
        put(header);
        // CSV needs no widths, so every row is written as soon as the cursor produces it.
        for (; !c.eof(); c.moveNext()) put(fields());
        return;
    }
    std::vector<std::vector<std::string>> rows;
    // Buffers at most kAlignedRows rows; with 2500 rows, widths come from the header and the first
    // 1000, and the other 1500 are printed as they are read.
    for (; !c.eof() && rows.size() < kAlignedRows; c.moveNext()) rows.push_back(fields());
    std::vector<size_t> width(size_t(n), 0);
    for (int i = 0; i < n; ++i) width[size_t(i)] = header[size_t(i)].size();
    for (const auto& r : rows)
        for (int i = 0; i < n; ++i) width[size_t(i)] = std::max(width[size_t(i)], r[size_t(i)].size());
    auto line = [&](const std::vector<std::string>& r, bool isHeader) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            // Numeric values are right-aligned under their column, while header cells are always
            // left-aligned.
            bool numeric = isNumeric(c.fieldType(i)) && !isHeader;
            const std::string& v = r[size_t(i)];
            // A value wider than its column gets no padding and pushes only its own line wider.
            std::string pad(width[size_t(i)] > v.size() ? width[size_t(i)] - v.size() : 0, ' ');
            s += (i ? "  " : "") + (numeric ? pad + v : v + pad);
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        out << s << "\n";
    };
    line(header, true);
    std::string rule;
    for (int i = 0; i < n; ++i) rule += (i ? "  " : "") + std::string(width[size_t(i)], '-');
    out << rule << "\n";
    for (const auto& r : rows) line(r, false);
    size_t count = rows.size();
    rows.clear();
    // Flushing shows the buffered part before the cursor reads the remaining rows.
    out.flush();
    for (; !c.eof(); c.moveNext(), ++count) line(fields(), false);
    // The count adds the buffered rows to the streamed ones.
    out << "(" << count << (count == 1 ? " row)\n" : " rows)\n");
}

void printSchema(Database& db, std::ostream& out) {
    for (const std::string& name : db.tableNames()) {
        TableInfo* t = db.table(name);
        // Names that no longer resolve to a table are skipped.
        if (!t) continue;
        out << "create table " << quoteName(t->name) << " (";
        for (size_t i = 0; i < t->columns.size(); ++i) {
            const Column& c = t->columns[i];
            out << (i ? ", " : "") << quoteName(c.name) << " " << typeName(c) << (c.notNull ? " not null" : "");
        }
        if (!t->key.empty()) {
            out << ", primary key (";
            for (size_t k = 0; k < t->key.size(); ++k)
                out << (k ? ", " : "") << quoteName(t->columns[size_t(t->key[k])].name);
            out << ")";
        }
        out << ")\n";
    }
}

// Rolls the open transaction back, which takes the failed statement's
// partial changes with it, and runs the statements before it again.
bool undoStatement(sql::BuiltinEngine& engine, sql::FrontEnd& fe, const std::vector<std::string>& applied) {
    // With no open transaction there is nothing to take back.
    if (!engine.database()->inTransaction()) return true;
    // When the rollback itself fails, the caller stops without closing the engine.
    if (!engine.rollback()) return false;
    for (const std::string& st : applied) {
        // Replay stops at its first error and reports failure.
        fe.execute(st);
        if (fe.error()) return false;
    }
    return true;
}

}  // namespace

int runShell(Vfs& vfs, const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    bool csv = false, schema = false;
    std::string path;
    std::vector<std::string> sqlArgs;
    for (const std::string& a : args) {
        // Options count only before the path; once a path is set every later argument, even
        // "--csv", is SQL.
        if (path.empty() && a == "--csv") {
            csv = true;
        } else if (path.empty() && a == "--schema") {
            schema = true;
        } else if (path.empty() && (a == "--help" || a == "-h" || (a.size() > 1 && a[0] == '-'))) {
            err << kUsage;
            return a == "--help" || a == "-h" ? 0 : 2;
        } else if (path.empty()) {
            path = a;
        } else {
            sqlArgs.push_back(a);
        }
    }
    if (path.empty()) {
        err << kUsage;
        return 2;
    }
    std::unique_ptr<Database> db;
    // A missing file is created; an existing one is opened.
    Status s = vfs.exists(path) ? Database::open(vfs, path, db) : Database::create(vfs, path, db);
    if (!s) {
        err << "vxdb: cannot open " << path << ": " << s.message << "\n";
        return 2;
    }
    sql::BuiltinEngine engine(std::move(db));
    sql::FrontEnd fe(&engine);
    int status = 0;
    // The schema comes before any statement output, and with --schema alone standard input is not
    // read.
    if (schema) printSchema(*engine.database(), out);
    std::vector<std::string> todo;
    if (!sqlArgs.empty()) {
        for (const std::string& a : sqlArgs)
            for (const std::string& st : statements(a)) todo.push_back(st);
    } else if (!schema) {
        // All of standard input is read before the first statement runs.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        todo = statements(text);
    }
    // The changes since the last commit, so that a failing statement can be
    // taken back whole: the transaction is rolled back and these run again.
    std::vector<std::string> applied;
    for (const std::string& st : todo) {
        bool select = isSelect(st);
        if (select) {
            // A null cursor means the select failed, which fe.error() reports below.
            std::unique_ptr<sql::RecordCursor> c = fe.select(st);
            // Printing reads the rows (a join produces them then).
            try {
                if (c) printRows(*c, csv, out);
            } catch (const std::bad_alloc&) {
                fe.setError(sql::kErrNoMemory, "Out of memory running the statement");
            } catch (const std::length_error&) {
                fe.setError(sql::kErrNoMemory, "Out of memory running the statement");
            }
        } else if (sql::FrontEnd::ActsOn(st)) {
            fe.execute(st);
        } else {
            // The runtime ignores such statements; a person is told.
            err << "error: unknown statement: " << st << "\n";
            status = 1;
            break;
        }
        if (fe.error()) {
            err << "error " << fe.errorCode() << ": " << fe.errorMessage() << "\n";
            status = 1;
            // Only a failed non-select is undone.
            if (!select && !undoStatement(engine, fe, applied)) {
                err << "vxdb: the changes before the failing statement could not be restored\n";
                // Returns without closing, so nothing is committed.
                return 1;
            }
            break;
        }
        // Once no transaction is open, earlier statements are settled and need no replay.
        if (!engine.database()->inTransaction())
            applied.clear();  // committed or rolled back by the statement itself
        else if (!select)
            applied.push_back(st);
    }
    // A failed close gives exit code 1 even when every statement succeeded.
    if (!engine.close()) {
        err << "error " << engine.errorCode() << ": " << engine.errorMessage() << "\n";
        return 1;
    }
    return status;
}

}  // namespace db
}  // namespace vx
