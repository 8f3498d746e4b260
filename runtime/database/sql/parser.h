// The SQL parser: one statement's parse state over the lexer, and the
// parse of each statement kind into the forms the engine interface takes.
// Every parse routine returns false after recording the first failure
// (code and text) in `failure`.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/database/sql/engine.h"
#include "runtime/database/sql/lexer.h"

namespace vx {
namespace db {
namespace sql {

// The first parse failure; a code of 0 means none has been recorded yet.
struct Failure {
    int code = 0;
    std::string message;
};

// Parse state for one statement: the lexer over its text and the failure recorded so far. Routines
// call the helpers in grammar order, and each helper returns false after fail; later fail calls
// keep the first failure, so the earliest error is the one reported.
class Parser {
public:
    // The Lexer takes its own copy of the text, so the caller's string need not outlive the
    // Parser.
    explicit Parser(const std::string& text) : lx_(text) {}

    Failure failure;
    Lexer& lexer() { return lx_; }

    // Only the first failure is kept, and every call returns false, so routines can write return
    // fail(...).
    bool fail(int code, const std::string& message) {
        if (failure.code == 0) failure = {code, message};
        return false;
    }

    // Reads a token; an open quote or bracket is reported here.
    bool take(Token& t) {
        t = lx_.next();
        // An Error token carries its message as text, such as "Expecting ']'".
        if (t.kind == Token::Kind::Error) return fail(kErrExpecting, t.text);
        return true;
    }

    // Reads one token and requires it to match word through Token::is, so keywords compare the way
    // names do and symbols compare exactly.
    bool expect(const char* word, int code, const std::string& message) {
        Token t;
        if (!take(t)) return false;
        if (!t.is(word)) return fail(code, message);
        return true;
    }

    // Takes a word or bracketed name that passes validIdentifier; out changes only on success.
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
        // An Error token already fails in take with its own message; any other token is quoted
        // back through source, so 'x' stays quoted.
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
            case Token::Kind::Quoted:
            case Token::Kind::Number:
                out = t.text;
                return true;
            case Token::Kind::Word:
                // Only an unquoted NULL is null; 'null' in quotes is four characters of text, and
                // any other word, such as abc, is taken as its text.
                isNull = t.is("null");
                out = isNull ? std::string() : t.text;
                return true;
            default:
                // Symbols, bracketed names and the end of the text are not values.
                return fail(kErrExpecting, "Expecting a value");
        }
    }

    // Reads a type name and stores its type code in c.type; char, character and varchar share code
    // 5 and take an optional (length).
    bool columnType(ColumnDef& c, bool allowBoolean) {
        Token t;
        if (!take(t)) return false;
        if (t.is("char") || t.is("character") || t.is("varchar")) {
            c.type = 5;
            Token open = lx_.next();
            // Without a parenthesis the type is complete, and c.length is left as it was.
            if (!open.is("(")) {
                lx_.putBack(open);
                return true;
            }
            Token len;
            if (!take(len)) return false;
            // At most 9 digits keeps stoul below 1,000,000,000, which fits in uint32_t.
            if (len.kind != Token::Kind::Number || len.text.find_first_not_of("0123456789") != std::string::npos ||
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
        // Boolean is accepted only when allowBoolean is set: true from CREATE, false from ALTER.
        if (allowBoolean && t.is("boolean")) {
            c.type = 12;
            return true;
        }
        // LONG must be followed by VARCHAR or VARBINARY; any other word falls through to the
        // failure below.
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
        // Read with next, not take: an Error token here is put back, and the caller's next take
        // reports it.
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
        // The caller has already read first, and one more token decides qualification; after a dot
        // the column must also be an identifier, so t.c sets table t and column c.
        if (!first.isIdentifier()) return fail(code, message);
        Token dot = lx_.next();
        if (dot.is(".")) {
            table = first.text;
            return identifier(column, code, message);
        }
        lx_.putBack(dot);
        // An unqualified reference clears table, so a reused output holds no stale qualifier.
        table.clear();
        column = first.text;
        return true;
    }

    // Parses [UPPER( | LOWER(] column [)] operator operand into c.
    bool comparison(Condition& c) {
        Token t;
        if (!take(t)) return false;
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
        for (const auto& s : symbols)
            if (op.kind == Token::Kind::Symbol && op.text == s.text) {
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
                // IS [NOT] NULL takes no operand and returns here.
                return true;
            } else {
                return fail(kErrInvalid, "Invalid operator " + op.source());
            }
        }
        Token operand;
        if (!take(operand)) return false;
        // A quoted operand is always literal text; LIKE and NOT LIKE accept nothing else.
        if (operand.kind == Token::Kind::Quoted) {
            c.operand = operand.text;
            return true;
        }
        if (c.op == Op::Like || c.op == Op::NotLike) return fail(kErrInvalid, "Quotes expected after LIKE operation");
        // An unquoted name is a column: a = b compares two columns, while a = 'b' compares with
        // text.
        if (operand.isIdentifier()) {
            c.operandIsColumn = true;
            return columnRef(operand, c.operandTable, c.operand, kErrInvalid, "Invalid column/table identifier");
        }
        // Numbers, and words that are not identifiers such as *, stay literal operands.
        if (operand.kind != Token::Kind::Number && operand.kind != Token::Kind::Word) return fail(kErrExpecting, "Expecting a value");
        c.operand = operand.text;
        return true;
    }

    // comparison [and|or condition], right-nested, built without recursion.
    bool condition(std::unique_ptr<Condition>& out) {
        // There is no precedence: a=1 and b=2 or c=3 becomes And(a=1, Or(b=2, c=3)).
        std::vector<std::unique_ptr<Condition>> terms;
        std::vector<Condition::Kind> joins;
        for (;;) {
            // kMaxConditionTerms bounds the number of comparisons, and with it the depth of the
            // tree.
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
        // Folds from the last join back: each new node takes the term before it as left and the
        // tree so far as right.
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
        // peek leaves any token other than WHERE for finished or for the ORDER/GROUP loop.
        Token t = lx_.peek();
        if (!t.is("where")) return true;
        lx_.next();
        return condition(out);
    }

private:
    Lexer lx_;
};


// The statement's text without the trailing semicolons and blanks.
std::string stripTrailing(const std::string& s);

// parseCreate and parseAlter start at TABLE, parseInsert at INTO, parseUpdate at the table name
// and parseDelete at FROM; parseSelect alone reads its own SELECT.
bool parseCreate(Parser& p, std::string& table, std::vector<ColumnDef>& columns, std::vector<int>& key);
bool parseAlter(Parser& p, std::string& table, ColumnDef& c);
bool parseInsert(Parser& p, std::string& table, std::vector<ColumnValue>& values);

// One SET item; value is empty when isNull is set.
struct Assignment {
    std::string column, value;
    bool isNull = false;
};
bool parseUpdate(Parser& p, std::string& table, std::vector<Assignment>& set, std::unique_ptr<Condition>& where);
bool parseDelete(Parser& p, std::string& table, std::unique_ptr<Condition>& where);
bool parseSelect(Parser& p, SelectQuery& q);

}  // namespace sql
}  // namespace db
}  // namespace vx
