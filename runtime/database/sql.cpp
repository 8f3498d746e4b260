/*
 * Parses the database's small SQL dialect and runs it through an Engine, using the engine's own
 * entry points where has() reports them and parsing here otherwise. Parser wraps the Lexer with
 * one-token lookahead and keeps only the first Failure. The parse functions fill plain structures,
 * which FrontEnd::execute and select turn into engine calls, into cursor loops for UPDATE and
 * DELETE, or into a SelectQuery. For a SELECT, Resolver binds column names to the FROM tables when
 * the engine can describe them, and checkGrouping checks aggregates. The query then goes to the
 * engine or, if it is simple enough, to a cursor.
 */
#include "runtime/database/sql.h"

#include <algorithm>

#include "runtime/database/collation.h"
#include "runtime/database/sql_lexer.h"

namespace vxdb {
namespace sql {
namespace {

using Kind = Token::Kind;

// code 0 means no failure yet; fail relies on this to keep only the first one.
struct Failure {
    int code = 0;
    std::string message;
};

// One statement's parser. Every parse routine returns false after recording
// the first failure.
class Parser {
public:
    explicit Parser(const std::string& text) : lx_(text) {}

    Failure failure;
    Lexer& lexer() { return lx_; }

    // Keeps the first recorded failure, so a later message from callers unwinding cannot replace
    // the precise one; it always returns false so callers can return its result directly.
    bool fail(int code, const std::string& message) {
        if (failure.code == 0) failure = {code, message};
        return false;
    }

    // Reads a token; an open quote or bracket is reported here.
    bool take(Token& t) {
        t = lx_.next();
        if (t.kind == Kind::Error) return fail(kErrExpecting, t.text);
        return true;
    }

    // Reads one token and fails with the given code unless it is the word or symbol; the token is
    // consumed either way.
    bool expect(const char* word, int code, const std::string& message) {
        Token t;
        if (!take(t)) return false;
        if (!t.is(word)) return fail(code, message);
        return true;
    }

    // Accepts only what the lexer counts as an identifier and copies its text out.
    bool identifier(std::string& out, int code, const std::string& message) {
        Token t;
        if (!take(t)) return false;
        if (!t.isIdentifier()) return fail(code, message);
        out = t.text;
        return true;
    }

    // Nothing may follow a complete statement.
    bool finished() {
        Token t;
        if (!take(t)) return false;
        // The end token is what remains once stripTrailing has removed trailing semicolons and
        // spaces.
        if (!t.end()) return fail(kErrInvalid, "Unexpected text after the end of the statement: " + t.source());
        return true;
    }

    // A value: quoted text (quotes removed), a number, or a word; the
    // unquoted word NULL is the null value.
    bool value(std::string& out, bool& isNull) {
        Token t;
        if (!take(t)) return false;
        isNull = false;
        switch (t.kind) {
            case Kind::Quoted:
            case Kind::Number:
                out = t.text;
                return true;
            case Kind::Word:
                // Only an unquoted NULL is the null value; 'null' in quotes stays text, and any
                // other word is kept as its text.
                isNull = t.is("null");
                out = isNull ? std::string() : t.text;
                return true;
            default:
                return fail(kErrExpecting, "Expecting a value");
        }
    }

    // Sets c.type to the code listed for the type word, taken as it stands. allowBoolean is true
    // for CREATE TABLE and false for ALTER TABLE.
    bool columnType(ColumnDef& c, bool allowBoolean) {
        Token t;
        if (!take(t)) return false;
        if (t.is("char") || t.is("character") || t.is("varchar")) {
            c.type = 5;
            // The length is optional; without parentheses the token is put back and c.length keeps
            // its default.
            Token open = lx_.next();
            if (!open.is("(")) {
                lx_.putBack(open);
                return true;
            }
            Token len;
            if (!take(len)) return false;
            // Digits only and at most nine of them keep the value below 10^9, well inside
            // uint32_t.
            if (len.kind != Kind::Number || len.text.find_first_not_of("0123456789") != std::string::npos ||
                len.text.size() > 9)
                return fail(kErrInvalid, "Invalid field constraint");
            c.length = uint32_t(std::stoul(len.text));
            return expect(")", kErrExpecting, "Expecting ')'");
        }
        struct Simple {
            const char* word;
            uint8_t type;
        };
        static const Simple simple[] = {{"smallint", 2}, {"integer", 3}, {"float", 6},     {"double", 7},
                                        {"date", 8},     {"time", 9},    {"timestamp", 10}};
        for (const Simple& s : simple)
            if (t.is(s.word)) {
                c.type = s.type;
                return true;
            }
        if (allowBoolean && t.is("boolean")) {
            c.type = 12;
            return true;
        }
        // LONG must be followed by VARCHAR or VARBINARY; any other second word falls through to
        // the field-type failure.
        if (t.is("long")) {
            Token u;
            if (!take(u)) return false;
            if (u.is("varchar")) {
                c.type = 15;
                return true;
            }
            if (u.is("varbinary")) {
                c.type = 16;
                return true;
            }
        }
        return fail(kErrExpecting, "Expecting field type");
    }

    // Optional NOT NULL after a column's type.
    bool notNull(ColumnDef& c) {
        // NOT must be followed by NULL; a token other than NOT is returned to the lexer for the
        // caller.
        Token t = lx_.next();
        if (!t.is("not")) {
            lx_.putBack(t);
            return true;
        }
        if (!expect("null", kErrExpecting, "Expecting 'NULL'")) return false;
        c.notNull = true;
        return true;
    }

    // column or table.column
    bool columnRef(Token first, std::string& table, std::string& column, int code, const std::string& message) {
        // first has already been read by the caller. A dot after it makes it the table name;
        // otherwise table is cleared so a qualifier from earlier cannot remain.
        if (!first.isIdentifier()) return fail(code, message);
        Token dot = lx_.next();
        if (dot.is(".")) {
            table = first.text;
            return identifier(column, code, message);
        }
        lx_.putBack(dot);
        table.clear();
        column = first.text;
        return true;
    }

    bool comparison(Condition& c) {
        Token t;
        if (!take(t)) return false;
        // UPPER(col) or LOWER(col) sets caseMode, and the closing parenthesis is then required
        // after the column reference.
        if (t.is("upper") || t.is("lower")) {
            c.caseMode = t.is("upper") ? CaseMode::Upper : CaseMode::Lower;
            if (!expect("(", kErrExpecting, "Expected '('")) return false;
            if (!take(t)) return false;
        }
        if (!columnRef(t, c.table, c.column, kErrInvalid, "Invalid column/table identifier")) return false;
        if (c.caseMode != CaseMode::None && !expect(")", kErrExpecting, "Expected ')'")) return false;
        Token op;
        if (!take(op)) return false;
        static const struct {
            const char* text;
            Op op;
        } symbols[] = {{"=", Op::Eq}, {"<", Op::Lt}, {">", Op::Gt}, {"<=", Op::Le}, {">=", Op::Ge}, {"<>", Op::Ne}};
        bool known = false;
        // Symbols match only as Symbol tokens, so quoted text equal to an operator is not taken as
        // one.
        for (const auto& s : symbols)
            if (op.kind == Kind::Symbol && op.text == s.text) {
                c.op = s.op;
                known = true;
            }
        if (!known) {
            if (op.is("like")) {
                c.op = Op::Like;
            } else if (op.is("not")) {
                if (!expect("like", kErrExpecting, "Expecting 'LIKE'")) return false;
                c.op = Op::NotLike;
            } else if (op.is("is")) {
                Token u;
                if (!take(u)) return false;
                if (u.is("not")) {
                    if (!expect("null", kErrExpecting, "Expecting 'NULL'")) return false;
                    c.op = Op::IsNotNull;
                } else if (u.is("null")) {
                    c.op = Op::IsNull;
                } else {
                    return fail(kErrExpecting, "Expecting 'NULL'");
                }
                return true;
            } else {
                return fail(kErrInvalid, "Invalid operator " + op.source());
            }
        }
        Token operand;
        if (!take(operand)) return false;
        // A quoted operand is text, and LIKE and NOT LIKE accept nothing else. An identifier
        // becomes a column reference: for example, a.x = b.y sets operandIsColumn with
        // operandTable b.
        if (operand.kind == Kind::Quoted) {
            c.operand = operand.text;
            return true;
        }
        if (c.op == Op::Like || c.op == Op::NotLike) return fail(kErrInvalid, "Quotes expected after LIKE operation");
        if (operand.isIdentifier()) {
            c.operandIsColumn = true;
            return columnRef(operand, c.operandTable, c.operand, kErrInvalid, "Invalid column/table identifier");
        }
        if (operand.kind != Kind::Number && operand.kind != Kind::Word) return fail(kErrExpecting, "Expecting a value");
        c.operand = operand.text;
        return true;
    }

    // comparison [and|or condition], right-nested, built without recursion.
    bool condition(std::unique_ptr<Condition>& out) {
        std::vector<std::unique_ptr<Condition>> terms;
        std::vector<Condition::Kind> joins;
        for (;;) {
            // The term count is capped at kMaxConditionTerms, which also bounds Resolver's walk
            // over the tree.
            if (int(terms.size()) >= kMaxConditionTerms) return fail(kErrInvalid, "WHERE clause too complex");
            auto c = std::make_unique<Condition>();
            if (!comparison(*c)) return false;
            terms.push_back(std::move(c));
            Token t = lx_.next();
            if (t.is("and") || t.is("or")) {
                joins.push_back(t.is("and") ? Condition::Kind::And : Condition::Kind::Or);
                continue;
            }
            lx_.putBack(t);
            break;
        }
        // Folds from the right with no precedence. For a=1 AND b=2 OR c=3, the terms are [a, b, c]
        // and the joins [And, Or]: i=1 builds Or(b, c), then i=0 builds And(a, Or(b, c)). Each
        // left child is a single comparison, and the chain runs down the right.
        std::unique_ptr<Condition> tree = std::move(terms.back());
        for (size_t i = joins.size(); i-- > 0;) {
            auto node = std::make_unique<Condition>();
            node->kind = joins[i];
            node->left = std::move(terms[i]);
            node->right = std::move(tree);
            tree = std::move(node);
        }
        out = std::move(tree);
        return true;
    }

    // An optional "where" condition.
    bool optionalWhere(std::unique_ptr<Condition>& out) {
        // peek leaves the token in place when it is not WHERE, so the caller's finished() sees it.
        Token t = lx_.peek();
        if (!t.is("where")) return true;
        lx_.next();
        return condition(out);
    }

private:
    Lexer lx_;
};

bool sameName(const std::string& a, const std::string& b) { return namesEqual(a, b); }

// Drops trailing semicolons and any bytes below '!', that is spaces and control characters, so
// 'select * from t ;\n' ends at t.
std::string stripTrailing(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ';' || uint8_t(s[end - 1]) < '!')) --end;
    return s.substr(0, end);
}

}  // namespace

// The front end's own error wins; otherwise the engine's error is reported only if the engine has
// kErrors.
int FrontEnd::errorCode() const {
    if (code_ != 0) return code_;
    return engine_ && engine_->has(Engine::kErrors) ? engine_->errorCode() : 0;
}

std::string FrontEnd::errorMessage() const {
    if (code_ != 0) return message_;
    return engine_ && engine_->has(Engine::kErrors) ? engine_->errorMessage() : std::string();
}

void FrontEnd::setError(int code, const std::string& message) {
    code_ = code;
    message_ = message;
}

void FrontEnd::clearErrors() {
    code_ = 0;
    message_.clear();
    // Engine errors are cleared too, so a later errorCode cannot return an engine error left from
    // an earlier call.
    if (engine_) engine_->clearError();
}

// Used by select: clears errors, then records kErrNotOpen when there is no open engine.
bool FrontEnd::ready() {
    clearErrors();
    if (!engine_ || !engine_->isOpen()) {
        setError(kErrNotOpen, "The database is not open");
        return false;
    }
    return true;
}

namespace {

// Items are column definitions and at most one PRIMARY KEY clause, whose key may name only columns
// defined earlier in the list, stored as their indexes. For example, 'create table t (a integer, b
// char(10) not null, primary key (a))' gives columns [a, b] and key [0]. An empty list '()' ends
// the loop but then fails for having no columns.
bool parseCreate(Parser& p, std::string& table, std::vector<ColumnDef>& columns, std::vector<int>& key) {
    if (!p.expect("table", kErrExpecting, "Expecting 'TABLE'")) return false;
    if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
    if (!p.expect("(", kErrExpecting, "Expecting '('")) return false;
    bool keyClause = false;
    for (bool first = true;; first = false) {
        Token t;
        if (!p.take(t)) return false;
        if (first && t.is(")")) break;  // no items at all
        if (t.is("primary")) {
            if (!p.expect("key", kErrExpecting, "Expecting 'KEY'")) return false;
            if (keyClause) return p.fail(kErrInvalid, "Only one PRIMARY KEY clause is allowed");
            keyClause = true;
            if (!p.expect("(", kErrExpecting, "Expecting '('")) return false;
            for (;;) {
                std::string name;
                if (!p.identifier(name, kErrInvalid, "Invalid column name")) return false;
                auto it = std::find_if(columns.begin(), columns.end(),
                                       [&](const ColumnDef& c) { return sameName(c.name, name); });
                if (it == columns.end()) return p.fail(kErrInvalid, "Invalid column");
                int index = int(it - columns.begin());
                if (std::find(key.begin(), key.end(), index) != key.end())
                    return p.fail(kErrInvalid, "Duplicate key column " + name);
                // At most 255 key columns are kept.
                if (key.size() >= 255) return p.fail(kErrInvalid, "Too many columns");
                key.push_back(index);
                Token sep;
                if (!p.take(sep)) return false;
                if (sep.is(")")) break;
                if (!sep.is(",")) return p.fail(kErrInvalid, "Expecting ',' or ')'");
            }
        } else if (t.end()) {
            // The statement ending inside the list is reported as a missing ')'.
            return p.fail(kErrExpecting, "Expecting ')'");
        } else {
            ColumnDef c;
            if (!t.isIdentifier()) return p.fail(kErrInvalid, "Invalid column name");
            c.name = t.text;
            for (const ColumnDef& d : columns)
                if (sameName(d.name, c.name)) return p.fail(kErrInvalid, "Duplicate column name " + c.name);
            if (!p.columnType(c, true) || !p.notNull(c)) return false;
            columns.push_back(c);
        }
        Token sep;
        if (!p.take(sep)) return false;
        if (sep.is(")")) break;
        if (!sep.is(",")) return p.fail(kErrExpecting, "Expecting ',' or ')'");
    }
    if (columns.empty()) return p.fail(kErrNoColumns, "CREATE TABLE requires at least one column defined");
    return p.finished();
}

// Only ADD [COLUMN] is accepted, and DROP gets its own error code; BOOLEAN is not a valid type
// here.
bool parseAlter(Parser& p, std::string& table, ColumnDef& c) {
    if (!p.expect("table", kErrExpecting, "Expecting 'TABLE'")) return false;
    if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
    Token t;
    if (!p.take(t)) return false;
    if (t.is("drop")) return p.fail(kErrDropColumn, "Dropping columns is not supported for this database");
    if (!t.is("add")) return p.fail(kErrExpecting, "Expected 'ADD'");
    if (!p.take(t)) return false;
    if (t.is("column")) {
        if (!p.take(t)) return false;
    }
    if (!t.isIdentifier()) return p.fail(kErrInvalid, "Invalid column name");
    c.name = t.text;
    return p.columnType(c, false) && p.notNull(c) && p.finished();
}

bool parseInsert(Parser& p, std::string& table, std::vector<ColumnValue>& values) {
    if (!p.expect("into", kErrExpecting, "Expecting 'INTO'")) return false;
    if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
    if (!p.expect("(", kErrExpecting, "Expecting '('")) return false;
    for (;;) {
        ColumnValue v;
        if (!p.identifier(v.column, kErrInvalid, "Invalid column name")) return false;
        for (const ColumnValue& o : values)
            if (sameName(o.column, v.column)) return p.fail(kErrInvalid, "Duplicate column name " + v.column);
        values.push_back(v);
        Token sep;
        if (!p.take(sep)) return false;
        if (sep.is(")")) break;
        if (!sep.is(",")) return p.fail(kErrExpecting, "Expecting ')'");
    }
    if (!p.expect("values", kErrExpecting, "Expecting 'VALUES'")) return false;
    if (!p.expect("(", kErrExpecting, "Expecting '('")) return false;
    // Values beyond the column count are still parsed and counted but not stored, so both too many
    // and too few values reach the mismatch check.
    size_t n = 0;
    for (;;) {
        std::string text;
        bool isNull;
        if (!p.value(text, isNull)) return false;
        if (n < values.size()) {
            values[n].value = text;
            values[n].isNull = isNull;
        }
        ++n;
        Token sep;
        if (!p.take(sep)) return false;
        if (sep.is(")")) break;
        if (!sep.is(",")) return p.fail(kErrExpecting, "Expecting ')'");
    }
    if (n != values.size()) return p.fail(kErrMismatched, "Mismatched INSERT columns");
    return p.finished();
}

struct Assignment {
    std::string column, value;
    bool isNull = false;
};

// UPDATE's leading word has already been taken by execute, so the table name comes first;
// assignments run until a token other than a comma.
bool parseUpdate(Parser& p, std::string& table, std::vector<Assignment>& set, std::unique_ptr<Condition>& where) {
    if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
    if (!p.expect("set", kErrExpecting, "Expecting 'SET'")) return false;
    for (;;) {
        Assignment a;
        if (!p.identifier(a.column, kErrInvalid, "Invalid column name")) return false;
        for (const Assignment& o : set)
            if (sameName(o.column, a.column)) return p.fail(kErrInvalid, "Duplicate column name " + a.column);
        if (!p.expect("=", kErrExpecting, "Expecting '='")) return false;
        if (!p.value(a.value, a.isNull)) return false;
        set.push_back(a);
        Token sep = p.lexer().next();
        if (!sep.is(",")) {
            p.lexer().putBack(sep);
            break;
        }
    }
    return p.optionalWhere(where) && p.finished();
}

bool parseDelete(Parser& p, std::string& table, std::unique_ptr<Condition>& where) {
    if (!p.expect("from", kErrExpecting, "Expecting 'FROM'")) return false;
    if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
    return p.optionalWhere(where) && p.finished();
}

// Unlike the other parse functions, this one reads the leading SELECT itself, since SelectedTable
// calls it on a fresh parser.
bool parseSelect(Parser& p, SelectQuery& q) {
    if (!p.expect("select", kErrExpecting, "Expected 'SELECT'")) return false;
    for (;;) {
        Token t;
        if (!p.take(t)) return false;
        SelectItem item;
        if (t.kind == Kind::Word && t.text == "*") {
            item.star = true;
        } else {
            Token open = p.lexer().next();
            // A word followed by '(' must be one of the five aggregates. COUNT takes only *, and
            // the others take a column reference.
            if (open.is("(") && t.kind == Kind::Word) {
                static const struct {
                    const char* name;
                    Aggregate f;
                } functions[] = {{"count", Aggregate::Count},
                                 {"min", Aggregate::Min},
                                 {"max", Aggregate::Max},
                                 {"sum", Aggregate::Sum},
                                 {"avg", Aggregate::Avg}};
                for (const auto& f : functions)
                    if (t.is(f.name)) item.function = f.f;
                if (item.function == Aggregate::None) return p.fail(kErrInvalid, "Unsupported SELECT function");
                Token arg;
                if (!p.take(arg)) return false;
                if (item.function == Aggregate::Count) {
                    if (!(arg.kind == Kind::Word && arg.text == "*"))
                        return p.fail(kErrInvalid, "Only COUNT(*) supported");
                } else if (!p.columnRef(arg, item.table, item.column, kErrInvalid, "Invalid column/table name")) {
                    return false;
                }
                if (!p.expect(")", kErrExpecting, "Expecting ')'")) return false;
            } else {
                // Not a function call, so the token after the name goes back and columnRef can
                // read a dot from it.
                p.lexer().putBack(open);
                if (!p.columnRef(t, item.table, item.column, kErrInvalid,
                                 open.is(".") ? "Invalid column/table name" : "Invalid column name"))
                    return false;
            }
        }
        q.items.push_back(item);
        Token sep = p.lexer().next();
        if (!sep.is(",")) {
            p.lexer().putBack(sep);
            break;
        }
    }
    if (!p.expect("from", kErrExpecting, "Expecting 'FROM'")) return false;
    for (;;) {
        std::string table;
        if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
        for (const std::string& o : q.tables)
            if (sameName(o, table)) return p.fail(kErrInvalid, "Duplicate table name " + table);
        q.tables.push_back(table);
        Token sep = p.lexer().peek();
        if (sep.is(",")) {
            p.lexer().next();
            continue;
        }
        // After a table name only a comma, the end, WHERE, ORDER or GROUP may follow. A lexer
        // error token is reported with its own text, because peek skips take's check.
        if (sep.end() || sep.is("where") || sep.is("order") || sep.is("group")) break;
        if (sep.kind == Kind::Error) return p.fail(kErrExpecting, sep.text);
        return p.fail(kErrExpecting, "Expecting ','");
    }
    if (!p.optionalWhere(q.where)) return false;
    bool ordered = false;
    // ORDER BY and GROUP BY may each appear at most once, and never together. The loop stops at
    // the first other token, which finished() then judges.
    for (;;) {
        Token t = p.lexer().next();
        if (t.is("order")) {
            if (ordered) return p.fail(kErrInvalid, "Unexpected text after the end of the statement: order");
            if (q.grouped) return p.fail(kErrInvalid, "ORDER BY can't be used in conjunction with GROUP BY");
            ordered = true;
            if (!p.expect("by", kErrExpecting, "Expecting 'BY'")) return false;
            for (;;) {
                OrderKey k;
                Token c;
                if (!p.take(c)) return false;
                // A number is a 1-based select position of up to four digits; select treats
                // position 0 as a key that names a column.
                if (c.kind == Kind::Number) {
                    if (c.text.find_first_not_of("0123456789") != std::string::npos || c.text.size() > 4 ||
                        std::stoi(c.text) < 1)
                        return p.fail(kErrInvalid, "Invalid column index");
                    k.position = std::stoi(c.text);
                } else if (!p.columnRef(c, k.table, k.column, kErrInvalid, "Invalid ORDER BY column")) {
                    return false;
                }
                Token dir = p.lexer().next();
                if (dir.is("asc") || dir.is("desc"))
                    k.descending = dir.is("desc");
                else
                    p.lexer().putBack(dir);
                q.orderBy.push_back(k);
                Token sep = p.lexer().next();
                if (!sep.is(",")) {
                    p.lexer().putBack(sep);
                    break;
                }
            }
        } else if (t.is("group")) {
            if (ordered) return p.fail(kErrInvalid, "ORDER BY can't be used in conjunction with GROUP BY");
            if (q.grouped) return p.fail(kErrInvalid, "Unexpected text after the end of the statement: group");
            if (!p.expect("by", kErrExpecting, "Expecting 'BY'")) return false;
            Token c;
            if (!p.take(c)) return false;
            if (!p.columnRef(c, q.groupTable, q.groupColumn, kErrInvalid, "Invalid GROUP BY column")) return false;
            q.grouped = true;
            // Only one GROUP BY column is kept, so a following comma is refused.
            if (p.lexer().peek().is(","))
                return p.fail(kErrInvalid, "Only single GROUP BY columns currently supported");
        } else {
            p.lexer().putBack(t);
            break;
        }
    }
    return p.finished();
}

// Resolves column references against the FROM tables: each gets the name
// of the table it belongs to.
class Resolver {
public:
    // Loads each FROM table's columns through describe. The first unknown table records a failure
    // and stops the loading, and select checks p.failure before resolving anything.
    Resolver(Engine& e, const std::vector<std::string>& tables, Parser& p) : p_(p) {
        for (const std::string& t : tables) {
            Table entry;
            entry.name = t;
            entry.known = e.describe(t, entry.columns);
            if (!entry.known) {
                p.fail(kErrUnresolved, "Invalid table " + t);
                return;
            }
            tables_.push_back(entry);
        }
    }

    // A qualified name must match a FROM table that has the column. An unqualified one must be
    // found in exactly one table; for example, x in both a and b is ambiguous. On success, table
    // becomes the FROM list's spelling of the name.
    bool resolve(std::string& table, const std::string& column) {
        const Table* owner = nullptr;
        if (!table.empty()) {
            for (const Table& t : tables_)
                if (sameName(t.name, table)) owner = &t;
            if (!owner) return p_.fail(kErrUnresolved, "Invalid table " + table);
            if (!has(*owner, column)) return p_.fail(kErrUnresolved, "Unknown column: " + table + "." + column);
        } else {
            for (const Table& t : tables_) {
                if (!has(t, column)) continue;
                if (owner) return p_.fail(kErrUnresolved, "Ambiguous column reference: " + column);
                owner = &t;
            }
            if (!owner) return p_.fail(kErrUnresolved, "Unknown column: " + column);
        }
        table = owner->name;
        return true;
    }

    // Walks the right-hand chain that condition() builds and recurses only into left children,
    // which are single comparisons, so the depth stays one. The guard stops a chain longer than
    // kMaxConditionTerms, and a comparison with a column operand resolves that column too.
    bool resolve(Condition* c) {
        for (int guard = 0; c; ++guard) {
            if (guard > kMaxConditionTerms) return p_.fail(kErrInternal, "Internal validation error");
            if (c->kind == Condition::Kind::Compare) {
                if (!resolve(c->table, c->column)) return false;
                return !c->operandIsColumn || resolve(c->operandTable, c->operand);
            }
            if (!resolve(c->left.get())) return false;
            c = c->right.get();
        }
        return true;
    }

private:
    struct Table {
        std::string name;
        bool known = false;
        std::vector<ColumnDef> columns;
    };
    static bool has(const Table& t, const std::string& column) {
        for (const ColumnDef& c : t.columns)
            if (sameName(c.name, column)) return true;
        return false;
    }
    Parser& p_;
    std::vector<Table> tables_;
};

// Aggregates and GROUP BY: every plain item must be the grouped column.
bool checkGrouping(Parser& p, SelectQuery& q) {
    // With no aggregates and no GROUP BY there is nothing to check, and with aggregates but no
    // GROUP BY every plain item fails. With GROUP BY x, 'select x, count(*) ...' passes and
    // 'select y, count(*) ...' fails. Table names are compared too, so both sides must be resolved
    // or both empty.
    bool aggregate =
        std::any_of(q.items.begin(), q.items.end(), [](const SelectItem& i) { return i.function != Aggregate::None; });
    if (!aggregate && !q.grouped) return true;
    for (const SelectItem& i : q.items) {
        if (i.function != Aggregate::None) continue;
        if (i.star) return p.fail(kErrInvalid, "* can't be used with aggregate functions or GROUP BY");
        if (!q.grouped || !sameName(i.table, q.groupTable) || !sameName(i.column, q.groupColumn))
            return p.fail(kErrInvalid, "Column " + i.column + " must be the GROUP BY column or inside a function");
    }
    return true;
}

}  // namespace

// Parses without an engine and reports the table only for a valid SELECT that names exactly one.
bool SelectedTable(const std::string& statement, std::string& table) {
    Parser p(stripTrailing(statement));
    SelectQuery q;
    if (!parseSelect(p, q) || q.tables.size() != 1) return false;
    table = q.tables[0];
    return true;
}

// True when the first word is one of the listed statement words; an empty statement or a lexer
// error gives false.
bool FrontEnd::ActsOn(const std::string& statement) {
    Parser p(stripTrailing(statement));
    Token first;
    if (!p.take(first) || first.end()) return false;
    for (const char* word : {"commit", "rollback", "create", "alter", "insert", "update", "delete", "drop"})
        if (first.is(word)) return true;
    return false;
}

// An engine with kExecute gets the raw statement. Otherwise the statement is parsed here, and each
// kind runs only if the engine has the matching operation, doing nothing when it lacks it. Without
// an open engine it returns with errors cleared and none set.
void FrontEnd::execute(const std::string& statement) {
    clearErrors();
    if (!engine_ || !engine_->isOpen()) return;
    if (engine_->has(Engine::kExecute)) {
        engine_->execute(statement);
        return;
    }
    Parser p(stripTrailing(statement));
    Token first;
    if (!p.take(first)) {
        setError(p.failure.code, p.failure.message);
        return;
    }
    // Copies the parser's first failure into the front end's error.
    auto report = [&]() { setError(p.failure.code, p.failure.message); };
    if (first.end()) return;
    if (first.is("commit") || first.is("rollback")) {
        // COMMIT and ROLLBACK must stand alone.
        if (!p.finished()) return report();
        Engine::Operation op = first.is("commit") ? Engine::kCommit : Engine::kRollback;
        if (engine_->has(op)) op == Engine::kCommit ? engine_->commit() : engine_->rollback();
    } else if (first.is("create")) {
        std::string table;
        std::vector<ColumnDef> columns;
        std::vector<int> key;
        if (!parseCreate(p, table, columns, key)) return report();
        if (engine_->has(Engine::kCreateTable)) engine_->createTable(table, columns, key);
    } else if (first.is("alter")) {
        std::string table;
        ColumnDef c;
        if (!parseAlter(p, table, c)) return report();
        if (engine_->has(Engine::kAddColumn)) engine_->addColumn(table, c);
    } else if (first.is("insert")) {
        std::string table;
        std::vector<ColumnValue> values;
        if (!parseInsert(p, table, values)) return report();
        if (engine_->has(Engine::kInsert)) engine_->insert(table, values);
    } else if (first.is("update")) {
        std::string table;
        std::vector<Assignment> set;
        std::unique_ptr<Condition> where;
        if (!parseUpdate(p, table, set, where)) return report();
        if (!engine_->has(Engine::kOpenCursor)) return;
        // UPDATE walks a cursor over the matching rows and edits each one. The column indexes are
        // looked up before any row changes, so an unknown column leaves the table untouched.
        std::unique_ptr<RecordCursor> c = engine_->openCursor(table, {"*"}, where.get());
        if (!c) return;
        std::vector<int> fields;
        for (const Assignment& a : set) {
            int index = c->fieldIndex(a.column);
            if (index < 0)
                return setError(kErrUnresolved, "The column " + a.column + " does not exist in table " + table);
            fields.push_back(index);
        }
        // A failing cursor step ends the loop with no error set here; errorCode then shows the
        // engine's error if the engine has kErrors.
        while (!c->eof()) {
            if (!c->edit()) return;
            for (size_t i = 0; i < set.size(); ++i)
                if (!c->setField(fields[i], set[i].value, set[i].isNull)) return;
            if (!c->update()) return;
            c->moveNext();
        }
    } else if (first.is("delete")) {
        std::string table;
        std::unique_ptr<Condition> where;
        if (!parseDelete(p, table, where)) return report();
        if (!engine_->has(Engine::kOpenCursor)) return;
        std::unique_ptr<RecordCursor> c = engine_->openCursor(table, {"*"}, where.get());
        if (!c) return;
        // DELETE removes each matching row through the cursor in turn.
        while (!c->eof()) {
            if (!c->deleteRecord()) return;
            c->moveNext();
        }
    } else if (first.is("drop")) {
        // DROP is refused before the rest of the statement is read.
        setError(kErrDropTable, "Dropping tables from this database is not currently supported.");
    }
}

std::unique_ptr<RecordCursor> FrontEnd::select(const std::string& statement) {
    if (!ready()) return nullptr;
    // An engine with kSelect parses the raw statement itself.
    if (engine_->has(Engine::kSelect)) return engine_->select(statement);
    Parser p(stripTrailing(statement));
    SelectQuery q;
    if (!parseSelect(p, q)) {
        setError(p.failure.code, p.failure.message);
        return nullptr;
    }
    // Resolution runs only when the engine can describe tables, and ORDER BY positions skip it. ok
    // starts from p.failure because the Resolver constructor may already have failed.
    if (engine_->has(Engine::kDescribe)) {
        Resolver r(*engine_, q.tables, p);
        bool ok = p.failure.code == 0;
        for (SelectItem& i : q.items)
            if (ok && !i.star && !i.column.empty()) ok = r.resolve(i.table, i.column);
        if (ok) ok = r.resolve(q.where.get());
        for (OrderKey& k : q.orderBy) {
            if (ok && k.position == 0) ok = r.resolve(k.table, k.column);
        }
        if (ok && q.grouped) ok = r.resolve(q.groupTable, q.groupColumn);
        if (!ok) {
            setError(p.failure.code, p.failure.message);
            return nullptr;
        }
    }
    // Names compare as resolved (table filled in) when the engine describes its tables.
    if (!checkGrouping(p, q)) {
        setError(p.failure.code, p.failure.message);
        return nullptr;
    }
    // An engine with kQuery takes the checked query. Otherwise only a one-table SELECT of plain
    // columns with no ORDER BY or GROUP BY can run, as a cursor.
    if (engine_->has(Engine::kQuery)) return engine_->query(q);
    bool plain =
        q.tables.size() == 1 && q.orderBy.empty() && !q.grouped &&
        std::all_of(q.items.begin(), q.items.end(), [](const SelectItem& i) { return i.function == Aggregate::None; });
    if (!plain || !engine_->has(Engine::kOpenCursor)) {
        setError(kErrInvalid, "This database engine does not support this SELECT");
        return nullptr;
    }
    std::vector<std::string> columns;
    // Only column names reach the cursor and any table qualifier is dropped, which the
    // single-table case allows.
    for (const SelectItem& i : q.items) columns.push_back(i.star ? "*" : i.column);
    return engine_->openCursor(q.tables[0], columns, q.where.get());
}

}  // namespace sql
}  // namespace vxdb
