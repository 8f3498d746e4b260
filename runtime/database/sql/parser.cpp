/*
 * Parses the rest of each statement kind into the output arguments the engine interface takes;
 * parseSelect reads SELECT itself, while the others start at the word after the statement's first.
 * Each routine drives a Parser through take, expect, identifier and one-token lookahead in grammar
 * order, uses a NameSet to refuse repeated columns or tables, and ends with finished, so trailing
 * text is refused. On the first problem a routine returns false, and the code and message are left
 * in the Parser's failure.
 */
#include "runtime/database/sql/parser.h"

#include <algorithm>
#include <unordered_map>

#include "runtime/database/store/collation.h"

namespace vx {
namespace db {
namespace sql {
namespace {

using Kind = Token::Kind;


// Names seen so far in a list, to refuse a repeated one and find one by
// name in constant time.
class NameSet {
public:
    // False when an equal name was added before.
    bool add(const std::string& name) { return seen_.emplace(foldedName(name), int(seen_.size())).second; }
    // The position the name was added at, or -1.
    int find(const std::string& name) const {
        // Lookups fold the name the same way add does, so two spellings that foldedName maps to
        // the same key count as one name.
        auto it = seen_.find(foldedName(name));
        return it == seen_.end() ? -1 : it->second;
    }

private:
    // Maps each folded name to its insertion position. add takes size() before inserting, so
    // positions run 0, 1, 2 in order, and a refused duplicate keeps its first position.
    std::unordered_map<std::string, int> seen_;
};

}  // namespace

// Strips from the end only, repeatedly, so "drop table t ;; " becomes "drop table t", while a
// semicolon in the middle stays.
std::string stripTrailing(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ';' || uint8_t(s[end - 1]) < '!')) --end;
    return s.substr(0, end);
}


// Parses TABLE name ( items ), where each item is a column definition or the single PRIMARY KEY
// (cols) clause, separated by commas. key receives positions in columns; these match NameSet
// positions because every name that is added is also pushed to columns.
bool parseCreate(Parser& p, std::string& table, std::vector<ColumnDef>& columns, std::vector<int>& key) {
    if (!p.expect("table", kErrExpecting, "Expecting 'TABLE'")) return false;
    if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
    if (!p.expect("(", kErrExpecting, "Expecting '('")) return false;
    bool keyClause = false;
    NameSet names;
    for (bool first = true;; first = false) {
        Token t;
        if (!p.take(t)) return false;
        // "()" alone is accepted here and then refused below because it defines no columns.
        if (first && t.is(")")) break;  // no items at all
        if (t.is("primary")) {
            if (!p.expect("key", kErrExpecting, "Expecting 'KEY'")) return false;
            if (keyClause) return p.fail(kErrInvalid, "Only one PRIMARY KEY clause is allowed");
            keyClause = true;
            if (!p.expect("(", kErrExpecting, "Expecting '('")) return false;
            std::vector<bool> inKey;
            for (;;) {
                std::string name;
                if (!p.identifier(name, kErrInvalid, "Invalid column name")) return false;
                // The limit first: a long list stops there, whatever it repeats.
                if (key.size() >= 255) return p.fail(kErrInvalid, "Too many columns");
                // Only columns defined before the clause are found, so a key that names a later
                // column fails as invalid.
                int index = names.find(name);
                if (index < 0) return p.fail(kErrInvalid, "Invalid column");
                // inKey grows on demand up to the largest index seen and marks the columns this
                // key already uses.
                if (inKey.size() <= size_t(index)) inKey.resize(size_t(index) + 1, false);
                if (inKey[size_t(index)]) return p.fail(kErrInvalid, "Duplicate key column " + name);
                inKey[size_t(index)] = true;
                key.push_back(index);
                Token sep;
                if (!p.take(sep)) return false;
                if (sep.is(")")) break;
                if (!sep.is(",")) return p.fail(kErrInvalid, "Expecting ',' or ')'");
            }
        } else if (t.end()) {
            return p.fail(kErrExpecting, "Expecting ')'");
        } else {
            ColumnDef c;
            if (!t.isIdentifier()) return p.fail(kErrInvalid, "Invalid column name");
            c.name = t.text;
            if (!names.add(c.name)) return p.fail(kErrInvalid, "Duplicate column name " + c.name);
            // CREATE passes true, so boolean columns are allowed here but not in ALTER.
            if (!p.columnType(c, true) || !p.notNull(c)) return false;
            columns.push_back(c);
        }
        Token sep;
        if (!p.take(sep)) return false;
        if (sep.is(")")) break;
        // The comma-or-) check follows every item, the key clause included.
        if (!sep.is(",")) return p.fail(kErrExpecting, "Expecting ',' or ')'");
    }
    if (columns.empty()) return p.fail(kErrNoColumns, "CREATE TABLE requires at least one column defined");
    return p.finished();
}

// Parses TABLE name ADD [COLUMN] name type [NOT NULL]. A plain word COLUMN is skipped, but the
// bracketed name [column] is not a Word, so it still reaches the name check.
bool parseAlter(Parser& p, std::string& table, ColumnDef& c) {
    if (!p.expect("table", kErrExpecting, "Expecting 'TABLE'")) return false;
    if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
    Token t;
    if (!p.take(t)) return false;
    // DROP is refused with its own code, kErrDropColumn, not the generic expecting error.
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

// Parses INTO table (cols) VALUES (vals) and pairs the n-th value with the n-th column.
bool parseInsert(Parser& p, std::string& table, std::vector<ColumnValue>& values) {
    if (!p.expect("into", kErrExpecting, "Expecting 'INTO'")) return false;
    if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
    if (!p.expect("(", kErrExpecting, "Expecting '('")) return false;
    NameSet names;
    for (;;) {
        ColumnValue v;
        if (!p.identifier(v.column, kErrInvalid, "Invalid column name")) return false;
        if (!names.add(v.column)) return p.fail(kErrInvalid, "Duplicate column name " + v.column);
        values.push_back(v);
        Token sep;
        if (!p.take(sep)) return false;
        if (sep.is(")")) break;
        if (!sep.is(",")) return p.fail(kErrExpecting, "Expecting ')'");
    }
    if (!p.expect("values", kErrExpecting, "Expecting 'VALUES'")) return false;
    if (!p.expect("(", kErrExpecting, "Expecting '('")) return false;
    size_t n = 0;
    for (;;) {
        std::string text;
        bool isNull;
        if (!p.value(text, isNull)) return false;
        // Values beyond the column count are still parsed and counted, so "(a,b) values (1,2,3)"
        // ends with n = 3 and fails as mismatched only after the list is read.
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

// Parses name SET col = value [, ...] [WHERE ...]. The separator is read with next, not take, so a
// lexer Error token is put back and then reported by the WHERE condition or by finished.
bool parseUpdate(Parser& p, std::string& table, std::vector<Assignment>& set, std::unique_ptr<Condition>& where) {
    if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
    if (!p.expect("set", kErrExpecting, "Expecting 'SET'")) return false;
    NameSet names;
    for (;;) {
        Assignment a;
        if (!p.identifier(a.column, kErrInvalid, "Invalid column name")) return false;
        if (!names.add(a.column)) return p.fail(kErrInvalid, "Duplicate column name " + a.column);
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

// Parses FROM table [WHERE ...].
bool parseDelete(Parser& p, std::string& table, std::unique_ptr<Condition>& where) {
    if (!p.expect("from", kErrExpecting, "Expecting 'FROM'")) return false;
    if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
    return p.optionalWhere(where) && p.finished();
}

// Parses the select list, the FROM table list, an optional WHERE, then ORDER BY or GROUP BY,
// filling q.
bool parseSelect(Parser& p, SelectQuery& q) {
    if (!p.expect("select", kErrExpecting, "Expected 'SELECT'")) return false;
    for (;;) {
        Token t;
        if (!p.take(t)) return false;
        SelectItem item;
        // The lexer makes * a Word, so it is matched by kind and text rather than with is.
        if (t.kind == Kind::Word && t.text == "*") {
            item.star = true;
        } else {
            // One token of lookahead decides between an aggregate call name( and a column
            // reference.
            Token open = p.lexer().next();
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
                    // COUNT accepts only *; every other aggregate takes a column or table.column.
                    if (!(arg.kind == Kind::Word && arg.text == "*"))
                        return p.fail(kErrInvalid, "Only COUNT(*) supported");
                } else if (!p.columnRef(arg, item.table, item.column, kErrInvalid, "Invalid column/table name")) {
                    return false;
                }
                if (!p.expect(")", kErrExpecting, "Expecting ')'")) return false;
            } else {
                // The token after the name goes back, so columnRef can look for a qualifying dot
                // itself.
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
    NameSet names;
    for (;;) {
        std::string table;
        if (!p.identifier(table, kErrInvalid, "Invalid table name")) return false;
        if (!names.add(table)) return p.fail(kErrInvalid, "Duplicate table name " + table);
        q.tables.push_back(table);
        // peek, not next: the terminating keyword stays in place for optionalWhere and the
        // ORDER/GROUP loop.
        Token sep = p.lexer().peek();
        if (sep.is(",")) {
            p.lexer().next();
            continue;
        }
        if (sep.end() || sep.is("where") || sep.is("order") || sep.is("group")) break;
        // An unclosed quote or bracket after a table name reports the lexer's own message.
        if (sep.kind == Kind::Error) return p.fail(kErrExpecting, sep.text);
        return p.fail(kErrExpecting, "Expecting ','");
    }
    if (!p.optionalWhere(q.where)) return false;
    bool ordered = false;
    // ORDER BY and GROUP BY may each appear once, but never together; a repeated clause is
    // reported as trailing text.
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
                if (c.kind == Kind::Number) {
                    // A position must be 1 to 4 plain digits with a value of at least 1, so 1 to
                    // 9999; "0" and "1.5" fail, and stoi cannot overflow.
                    if (c.text.find_first_not_of("0123456789") != std::string::npos || c.text.size() > 4 ||
                        std::stoi(c.text) < 1)
                        return p.fail(kErrInvalid, "Invalid column index");
                    k.position = std::stoi(c.text);
                } else if (!p.columnRef(c, k.table, k.column, kErrInvalid, "Invalid ORDER BY column")) {
                    return false;
                }
                Token dir = p.lexer().next();
                // Without ASC or DESC the token goes back, and k.descending keeps its default.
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
            // Only one GROUP BY column is taken, and a following comma is refused explicitly.
            if (p.lexer().peek().is(","))
                return p.fail(kErrInvalid, "Only single GROUP BY columns currently supported");
        } else {
            // Any other token goes back, so finished reports it as unexpected text.
            p.lexer().putBack(t);
            break;
        }
    }
    return p.finished();
}

}  // namespace sql
}  // namespace db
}  // namespace vx
