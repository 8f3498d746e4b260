/*
 * Turns SQL statement text into calls on the engine's operation table. The front end's own code_
 * and message_ take precedence over the engine's error, which is read only when the engine has
 * kErrors; each statement clears both first. execute and select wrap run and query, turning
 * allocation failures into error 2012. Engines with kExecute or kSelect receive the raw text.
 * Otherwise the statement is parsed here, SELECT names are resolved through describe, and UPDATE
 * and DELETE are done row by row through a cursor.
 */
#include "runtime/database/sql/frontend.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "runtime/database/sql/parser.h"
#include "runtime/database/sql/resolver.h"
#include "runtime/database/store/collation.h"

namespace vx {
namespace db {
namespace sql {
namespace {

bool sameName(const std::string& a, const std::string& b) { return namesEqual(a, b); }

}  // namespace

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
    if (engine_) engine_->clearError();
}

bool FrontEnd::ready() {
    clearErrors();
    if (!engine_ || !engine_->isOpen()) {
        setError(kErrNotOpen, "The database is not open");
        return false;
    }
    return true;
}

namespace {

// Resolves column references against the FROM tables, as the engine
// describes them: each gets the name of the table it belongs to.
class Resolver {
public:
    // The first table that cannot be described records 202 in the parser and stops, leaving later
    // tables unregistered; callers must check the parser's failure after construction.
    Resolver(Engine& e, const std::vector<std::string>& tables, Parser& p) : p_(p) {
        for (const std::string& t : tables) {
            std::vector<ColumnDef> columns;
            if (!e.describe(t, columns)) {
                p.fail(kErrUnresolved, "Invalid table " + t);
                return;
            }
            std::vector<std::string> names;
            for (const ColumnDef& c : columns) names.push_back(c.name);
            names_.addTable(t, std::move(names));
        }
    }

    bool resolve(std::string& table, const std::string& column) {
        int t, c;
        NameError error;
        // On success the table name is replaced by the owning table's name, so an unqualified
        // column becomes qualified.
        if (!names_.resolve(table, column, t, c, error)) return p_.fail(error.code, error.message);
        table = names_.tableName(t);
        return true;
    }

    bool resolve(Condition* c) {
        // Walks the right spine in a loop and recurses only into left terms. Each spine step
        // counts against kMaxConditionTerms, and exceeding it fails with 203. A null tree (no
        // WHERE) resolves as true.
        for (int guard = 0; c; ++guard) {
            if (guard > kMaxConditionTerms) return p_.fail(kErrInternal, "Internal validation error");
            if (c->kind == Condition::Kind::Compare) {
                if (!resolve(c->table, c->column)) return false;
                // A column operand is resolved the same way as the left-hand column.
                return !c->operandIsColumn || resolve(c->operandTable, c->operand);
            }
            if (!resolve(c->left.get())) return false;
            c = c->right.get();
        }
        return true;
    }

private:
    Parser& p_;
    NameResolver names_;
};

// Aggregates and GROUP BY: every plain item must be the grouped column.
bool checkGrouping(Parser& p, SelectQuery& q) {
    bool aggregate =
        std::any_of(q.items.begin(), q.items.end(), [](const SelectItem& i) { return i.function != Aggregate::None; });
    if (!aggregate && !q.grouped) return true;
    for (const SelectItem& i : q.items) {
        if (i.function != Aggregate::None) continue;
        if (i.star) return p.fail(kErrInvalid, "* can't be used with aggregate functions or GROUP BY");
        // Names are compared after resolution. For example, SELECT a, count(*) without GROUP BY
        // fails here, because q.grouped is false.
        if (!q.grouped || !sameName(i.table, q.groupTable) || !sameName(i.column, q.groupColumn))
            return p.fail(kErrInvalid, "Column " + i.column + " must be the GROUP BY column or inside a function");
    }
    return true;
}

}  // namespace

// True only for a SELECT that parses and names exactly one table; joins give false.
bool SelectedTable(const std::string& statement, std::string& table) {
    Parser p(stripTrailing(statement));
    SelectQuery q;
    if (!parseSelect(p, q) || q.tables.size() != 1) return false;
    table = q.tables[0];
    return true;
}

// Looks only at the first word; an empty statement gives false and the rest is never parsed.
bool FrontEnd::ActsOn(const std::string& statement) {
    Parser p(stripTrailing(statement));
    Token first;
    if (!p.take(first) || first.end()) return false;
    for (const char* word : {"commit", "rollback", "create", "alter", "insert", "update", "delete", "drop"})
        if (first.is(word)) return true;
    return false;
}

void FrontEnd::outOfMemory() { setError(kErrNoMemory, "Out of memory running the statement"); }

void FrontEnd::execute(const std::string& statement) {
    try {
        // std::length_error from an oversized container is treated as running out of memory, the
        // same as bad_alloc.
        run(statement);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::length_error&) {
        outOfMemory();
    }
}

std::unique_ptr<RecordCursor> FrontEnd::select(const std::string& statement) {
    try {
        return query(statement);
    } catch (const std::bad_alloc&) {
        outOfMemory();
    } catch (const std::length_error&) {
        outOfMemory();
    }
    return nullptr;
}

void FrontEnd::run(const std::string& statement) {
    clearErrors();
    // Unlike query(), a missing or closed engine records no error here.
    if (!engine_ || !engine_->isOpen()) return;
    // Such an engine receives the whole statement unparsed.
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
    auto report = [&]() { setError(p.failure.code, p.failure.message); };
    // An empty statement does nothing and records no error.
    if (first.end()) return;
    if (first.is("commit") || first.is("rollback")) {
        if (!p.finished()) return report();
        Engine::Operation op = first.is("commit") ? Engine::kCommit : Engine::kRollback;
        // An absent operation is skipped silently. The result is ignored because a failure is
        // reported through the engine's error.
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
        // A null cursor means the engine failed or holds no such table; its error, if any, stands.
        std::unique_ptr<RecordCursor> c = engine_->openCursor(table, {"*"}, where.get());
        if (!c) return;
        std::vector<int> fields;
        for (const Assignment& a : set) {
            // Every assignment is matched to a cursor field before any row changes, so an unknown
            // column alters nothing.
            int index = c->fieldIndex(a.column);
            if (index < 0)
                return setError(kErrUnresolved, "The column " + a.column + " does not exist in table " + table);
            fields.push_back(index);
        }
        // Each row is edited, set and updated in turn; the first failure stops the loop, and rows
        // already updated stay changed.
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
        while (!c->eof()) {
            // Each row is deleted, then the cursor moves on, until eof.
            if (!c->deleteRecord()) return;
            c->moveNext();
        }
    } else if (first.is("drop")) {
        // Any other first word falls through without an error.
        setError(kErrDropTable, "Dropping tables from this database is not currently supported.");
    }
}

std::unique_ptr<RecordCursor> FrontEnd::query(const std::string& statement) {
    if (!ready()) return nullptr;
    // Such an engine receives the raw text; no parsing or name checks happen here.
    if (engine_->has(Engine::kSelect)) return engine_->select(statement);
    Parser p(stripTrailing(statement));
    SelectQuery q;
    if (!parseSelect(p, q)) {
        setError(p.failure.code, p.failure.message);
        return nullptr;
    }
    if (engine_->has(Engine::kDescribe)) {
        Resolver r(*engine_, q.tables, p);
        // A table that could not be described has already set the parser's failure.
        bool ok = p.failure.code == 0;
        for (SelectItem& i : q.items)
            if (ok && !i.star && !i.column.empty()) ok = r.resolve(i.table, i.column);
        if (ok) ok = r.resolve(q.where.get());
        for (OrderKey& k : q.orderBy) {
            // Keys given by result position have no name to resolve.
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
    // The engine receives the whole parsed query, with joins, aggregates and ordering.
    if (engine_->has(Engine::kQuery)) return engine_->query(q);
    // Without kQuery, only a single-table, unordered, ungrouped SELECT with no aggregates can be
    // served by openCursor. A SELECT with ORDER BY, for example, fails with 201.
    bool plain =
        q.tables.size() == 1 && q.orderBy.empty() && !q.grouped &&
        std::all_of(q.items.begin(), q.items.end(), [](const SelectItem& i) { return i.function == Aggregate::None; });
    if (!plain || !engine_->has(Engine::kOpenCursor)) {
        setError(kErrInvalid, "This database engine does not support this SELECT");
        return nullptr;
    }
    std::vector<std::string> columns;
    // Table qualifiers are dropped: each item becomes "*" or its bare column name.
    for (const SelectItem& i : q.items) columns.push_back(i.star ? "*" : i.column);
    return engine_->openCursor(q.tables[0], columns, q.where.get());
}

}  // namespace sql
}  // namespace db
}  // namespace vx
