#include "runtime/database/sql/builtinengine.h"

#include <algorithm>
#include <map>

#include "runtime/database/store/collation.h"
#include "runtime/database/sql/compiledcondition.h"
#include "runtime/database/sql/fileengine.h"
#include "runtime/database/sql/rowscursor.h"
#include "runtime/database/sql/valuetext.h"

namespace vx {
namespace db {
namespace sql {
namespace {

// One FROM table and the rows of it a query looks at.
struct Source {
    TableInfo* table = nullptr;
    struct Candidate {
        Row row;
        uint32_t rowId = 0;
    };
    std::vector<Candidate> rows;
};

using Compiled = CompiledCondition;

int findColumn(const TableInfo& t, const std::string& name) {
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (namesEqual(t.columns[i].name, name)) return int(i);
    return -1;
}

using RowSet = std::vector<const Source::Candidate*>;

bool test(const Compiled& c, const RowSet& rows) {
    return testCondition(c, [&](int src, int col) -> const Value& { return rows[size_t(src)]->row[size_t(col)]; });
}

// The sources a compiled condition reads.
void sourcesOf(const Compiled& c, std::vector<bool>& used) {
    const Compiled* node = &c;
    while (node->kind != Condition::Kind::Compare) {
        sourcesOf(*node->left, used);
        node = node->right.get();
    }
    used[size_t(node->src)] = true;
    if (node->operandIsColumn) used[size_t(node->osrc)] = true;
}

// The comparisons every matching row satisfies: the left terms of the
// leading "and" chain, and its last term.
std::vector<const Compiled*> conjuncts(const Compiled* c) {
    std::vector<const Compiled*> out;
    while (c && c->kind == Condition::Kind::And) {
        out.push_back(c->left.get());
        c = c->right.get();
    }
    if (c) out.push_back(c);
    return out;
}

struct ResultColumn {
    std::string name, table;
    ColType type = ColType::Null;
    int src = -1;  // -1: a computed value
    int col = 0;
};

struct ResultRow {
    struct Part {
        Row row;
        uint32_t rowId = 0;
    };
    std::vector<Value> computed;
    std::vector<Part> parts;  // one per source
    bool deleted = false;
};

std::vector<FieldInfo> fieldsOf(const std::vector<ResultColumn>& columns) {
    std::vector<FieldInfo> out;
    for (const ResultColumn& c : columns) out.push_back({c.name, c.table, c.type});
    return out;
}

class ResultCursor : public RowsCursor {
public:
    ResultCursor(BuiltinEngine* engine, std::vector<TableInfo*> tables, std::vector<ResultColumn> columns,
                 std::vector<ResultRow> rows, bool editable)
        : RowsCursor(fieldsOf(columns)),
          engine_(engine),
          tables_(std::move(tables)),
          columns_(std::move(columns)),
          rows_(std::move(rows)),
          editable_(editable),
          seen_(engine->database()->changeCount()) {}

    Value value(int i) const override {
        if (!validField(i) || !current()) return Value();
        const ResultColumn& c = columns_[size_t(i)];
        const ResultRow& r = rows_[position()];
        if (c.src < 0) return r.computed[size_t(c.col)];
        const Row& row = editing_ ? pending_[size_t(c.src)] : r.parts[size_t(c.src)].row;
        return row[size_t(c.col)];
    }

    bool edit() override {
        if (!editable_) return failWith(kErrInvalid, "The rows of this query can't be edited");
        if (!current()) return failWith(kEngineErrorBase + int(Err::Invalid), "No current record");
        pending_.clear();
        for (const ResultRow::Part& part : rows_[position()].parts) pending_.push_back(part.row);
        changed_.assign(tables_.size(), false);
        editing_ = true;
        return true;
    }

    bool setField(int i, const std::string& text, bool isNull) override {
        if (!editing_ && !edit()) return false;
        if (!validField(i) || columns_[size_t(i)].src < 0) return failWith(kErrInvalid, "Invalid column index");
        const ResultColumn& c = columns_[size_t(i)];
        Value v;
        if (!isNull) {
            Status s = parseValue(c.type, text, v);
            if (!s) return engine_->report(Status(s.code, s.message + " (column " + c.name + ")"));
        }
        pending_[size_t(c.src)][size_t(c.col)] = v;
        changed_[size_t(c.src)] = true;
        return true;
    }

    bool update() override {
        if (!editing_) return failWith(kEngineErrorBase + int(Err::Invalid), "Update without Edit");
        editing_ = false;
        ResultRow& r = rows_[position()];
        Database* db = engine_->database();
        for (size_t s = 0; s < tables_.size(); ++s) {
            if (!changed_[s]) continue;
            TableInfo& t = *tables_[s];
            std::vector<Value> key = identity(t, r.parts[s].row, r.parts[s].rowId);
            // Start from the row as stored now, so only the edited fields
            // change; the row read by the query is current while nothing but
            // this cursor changed the database since.
            Row stored;
            bool found = false;
            if (db->changeCount() == seen_) {
                stored = r.parts[s].row;
            } else {
                if (!engine_->report(db->find(t, key, stored, found))) return false;
                if (!found) return failWith(kEngineErrorBase + int(Err::Invalid), "The record was deleted");
            }
            stored.resize(t.columns.size());
            for (size_t c = 0; c < stored.size(); ++c)
                if (!(pending_[s][c] == r.parts[s].row[c])) stored[c] = pending_[s][c];
            bool ok = engine_->report(db->update(t.name, key, stored, found));
            seen_ = db->changeCount();
            if (!ok) return false;
            if (!found) return failWith(kEngineErrorBase + int(Err::Invalid), "The record was deleted");
            r.parts[s].row = std::move(stored);
        }
        return true;
    }

    bool deleteRecord() override {
        if (!editable_ || tables_.size() != 1) return failWith(kErrInvalid, "Only rows of one table can be deleted");
        if (!current()) return failWith(kEngineErrorBase + int(Err::Invalid), "No current record");
        editing_ = false;
        ResultRow& r = rows_[position()];
        bool found = false;
        Database* db = engine_->database();
        bool ok = engine_->report(
            db->remove(tables_[0]->name, identity(*tables_[0], r.parts[0].row, r.parts[0].rowId), found));
        seen_ = db->changeCount();
        if (!ok) return false;
        r.deleted = true;
        return true;
    }

private:
    static std::vector<Value> identity(const TableInfo& t, const Row& row, uint32_t rowId) {
        if (t.key.empty()) return {Value::integer(int32_t(rowId))};
        std::vector<Value> key;
        for (int k : t.key) key.push_back(row[size_t(k)]);
        return key;
    }
    size_t rowCount() const override { return rows_.size(); }
    void leaving() override { editing_ = false; }
    bool current() const { return onRow() && !rows_[position()].deleted; }
    bool failWith(int code, const std::string& message) {
        engine_->fail(code, message);
        return false;
    }

    BuiltinEngine* engine_;
    std::vector<TableInfo*> tables_;
    std::vector<ResultColumn> columns_;
    std::vector<ResultRow> rows_;
    bool editable_;
    uint64_t seen_;  // the database's change count when this cursor's rows were last current
    bool editing_ = false;
    std::vector<Row> pending_;
    std::vector<bool> changed_;
};

// Runs one query: sources, condition, projection, grouping, order.
class Query {
public:
    Query(BuiltinEngine& e, Database& db) : e_(e), db_(db) {}

    bool addTable(const std::string& name) {
        TableInfo* t = db_.table(name);
        if (!t || !validTable(name)) {
            e_.fail(kErrUnresolved, "Invalid table " + name);
            return false;
        }
        Source s;
        s.table = t;
        sources_.push_back(std::move(s));
        return true;
    }

    bool locate(const std::string& table, const std::string& column, int& src, int& col) {
        src = -1;
        for (size_t i = 0; i < sources_.size(); ++i) {
            if (!table.empty() && !namesEqual(sources_[i].table->name, table)) continue;
            int c = findColumn(*sources_[i].table, column);
            if (c < 0) continue;
            if (src >= 0) return unresolved("Ambiguous column reference: " + column);
            src = int(i);
            col = c;
        }
        if (src < 0) return unresolved("Unknown column: " + column);
        return true;
    }

    bool compile(const Condition* c, std::unique_ptr<Compiled>& out) {
        if (!c) return true;
        out = std::make_unique<Compiled>();
        out->kind = c->kind;
        if (c->kind != Condition::Kind::Compare) {
            if (!c->left || !c->right) return internal();
            return compile(c->left.get(), out->left) && compile(c->right.get(), out->right);
        }
        Compiled& k = *out;
        if (!locate(c->table, c->column, k.src, k.col)) return false;
        k.caseMode = c->caseMode;
        k.op = c->op;
        if (k.op == Op::IsNull || k.op == Op::IsNotNull) return true;
        if (c->operandIsColumn) {
            k.operandIsColumn = true;
            return locate(c->operandTable, c->operand, k.osrc, k.ocol);
        }
        ColType type = sources_[size_t(k.src)].table->columns[size_t(k.col)].type;
        return e_.report(readLiteral(*c, type, k.literal));
    }

    // Calls `f` for each combination of rows that passes the condition. A
    // single table streams its rows; several are read first (each filtered
    // by the comparisons on it alone) and joined by nested loops.
    template <typename F>
    bool combine(const Compiled* where, F&& f) {
        RowSet set(sources_.size(), nullptr);
        std::vector<const Compiled*> terms = conjuncts(where);
        if (sources_.size() == 1) {
            std::vector<const Compiled*> filter;
            if (where) filter.push_back(where);
            return scan(0, terms, filter, [&](Source::Candidate& c) {
                set[0] = &c;
                return f(set);
            });
        }
        for (size_t s = 0; s < sources_.size(); ++s) {
            std::vector<const Compiled*> local;
            for (const Compiled* t : terms) {
                std::vector<bool> used(sources_.size(), false);
                sourcesOf(*t, used);
                if (used[s] && std::count(used.begin(), used.end(), true) == 1) local.push_back(t);
            }
            std::vector<Source::Candidate>& rows = sources_[s].rows;
            bool ok = scan(int(s), terms, local, [&](Source::Candidate& c) {
                if (rows.size() >= kMaxResultRows) {
                    e_.fail(kErrInvalid, "The query's result is too large");
                    return false;
                }
                rows.push_back(std::move(c));
                return true;
            });
            if (!ok) return false;
        }
        planJoins(terms);
        // Tables joined without a relating equality multiply: refuse at once
        // what could not finish (the count of visits stops the rest).
        double unrelated = 1;
        for (size_t s = 0; s < sources_.size(); ++s)
            if (!joins_[s].used) unrelated *= double(sources_[s].rows.size());
        if (unrelated > double(kMaxJoinCombinations)) {
            e_.fail(kErrInvalid, "The join is too large: add conditions that relate its tables");
            return false;
        }
        return combineFrom(0, where, set, f);
    }

    std::vector<Source>& sources() { return sources_; }

private:
    static bool validTable(const std::string& name) {
        return name.find('$') == std::string::npos;  // the system tables are not open to SQL
    }
    bool unresolved(const std::string& message) {
        e_.fail(kErrUnresolved, message);
        return false;
    }
    bool internal() {
        e_.fail(kErrInternal, "Internal validation error");
        return false;
    }

    // For each table after the first, an equality of one of its columns with
    // a column of an earlier table (from the leading "and" terms) lets the
    // join visit only the rows with that value: they are sorted by it once.
    struct JoinKey {
        bool used = false;
        int col = 0, otherSrc = 0, otherCol = 0;
        std::vector<uint32_t> order;  // rows sorted by col
    };

    void planJoins(const std::vector<const Compiled*>& terms) {
        joins_.assign(sources_.size(), JoinKey());
        for (size_t s = 1; s < sources_.size(); ++s) {
            for (const Compiled* t : terms) {
                if (t->kind != Condition::Kind::Compare || t->op != Op::Eq || !t->operandIsColumn ||
                    t->caseMode != CaseMode::None)
                    continue;
                JoinKey& j = joins_[s];
                if (size_t(t->src) == s && size_t(t->osrc) < s) {
                    j = {true, t->col, t->osrc, t->ocol, {}};
                } else if (size_t(t->osrc) == s && size_t(t->src) < s) {
                    j = {true, t->ocol, t->src, t->col, {}};
                } else {
                    continue;
                }
                // Values of unrelated kinds compare as text, which is not the
                // order the rows are sorted in: such an equality is only tested.
                ColType a = sources_[s].table->columns[size_t(j.col)].type;
                ColType b = sources_[size_t(j.otherSrc)].table->columns[size_t(j.otherCol)].type;
                if (!(a == b || (isNumeric(a) && isNumeric(b)) || (isText(a) && isText(b)))) {
                    j.used = false;
                    continue;
                }
                const std::vector<Source::Candidate>& rows = sources_[s].rows;
                j.order.resize(rows.size());
                for (size_t i = 0; i < rows.size(); ++i) j.order[i] = uint32_t(i);
                std::sort(j.order.begin(), j.order.end(), [&](uint32_t a, uint32_t b) {
                    return compareValues(rows[a].row[size_t(j.col)], rows[b].row[size_t(j.col)]) < 0;
                });
                break;
            }
        }
    }

    template <typename F>
    bool combineFrom(size_t s, const Compiled* where, RowSet& set, F& f) {
        if (s == sources_.size()) {
            if (sources_.size() > 1 && where && !test(*where, set)) return true;
            return f(set);
        }
        const std::vector<Source::Candidate>& rows = sources_[s].rows;
        auto visit = [&](const Source::Candidate& c) {
            if (++combinations_ > kMaxJoinCombinations) {
                e_.fail(kErrInvalid, "The join is too large: add conditions that relate its tables");
                return false;
            }
            set[s] = &c;
            return combineFrom(s + 1, where, set, f);
        };
        if (s > 0 && joins_[s].used) {
            const JoinKey& j = joins_[s];
            const Value& v = set[size_t(j.otherSrc)]->row[size_t(j.otherCol)];
            if (v.isNull()) return true;
            for (auto it = std::lower_bound(j.order.begin(), j.order.end(), v,
                                            [&](uint32_t a, const Value&probe) {
                                                return compareValues(rows[a].row[size_t(j.col)], probe) < 0;
                                            });
                 it != j.order.end() && compareValues(rows[*it].row[size_t(j.col)], v) == 0; ++it)
                if (!visit(rows[*it])) return false;
            return true;
        }
        for (const Source::Candidate& c : rows)
            if (!visit(c)) return false;
        return true;
    }

    // The literal as a value of the key column's own type, when it is one.
    static bool keyLiteral(const Compiled& c, ColType type, Value& out) {
        if (c.operandIsColumn || c.caseMode != CaseMode::None) return false;
        if (type != ColType::Integer && type != ColType::Smallint && type != ColType::Double && type != ColType::Char &&
            type != ColType::Date && type != ColType::Time && type != ColType::Boolean)
            return false;
        if (c.literal.type == ColType::Integer && type == ColType::Integer) {
            if (c.literal.i < INT32_MIN || c.literal.i > INT32_MAX) return false;
            out = c.literal;
            return true;
        }
        if (c.literal.type == type) {
            out = c.literal;
            return true;
        }
        if (c.literal.type == ColType::Integer && type == ColType::Smallint && c.literal.i >= -32768 &&
            c.literal.i <= 32767) {
            out = Value::smallint(int16_t(c.literal.i));
            return true;
        }
        if (c.literal.type == ColType::Integer && type == ColType::Double) {
            out = Value::real(double(c.literal.i));
            return double(c.literal.i) == out.d;
        }
        return false;
    }

    template <typename G>
    bool scan(int s, const std::vector<const Compiled*>& terms, const std::vector<const Compiled*>& filter, G&& take) {
        TableInfo& t = *sources_[size_t(s)].table;
        // Equality on a prefix of the key, then a range on the next key column.
        std::vector<Value> eq;
        Value lower, upper;
        bool hasLower = false, hasUpper = false, upperStrict = false;
        for (size_t k = 0; k < t.key.size(); ++k) {
            ColType type = t.columns[size_t(t.key[k])].type;
            bool found = false;
            for (const Compiled* c : terms) {
                if (c->kind != Condition::Kind::Compare || c->src != s || c->col != t.key[k] || c->op != Op::Eq)
                    continue;
                Value v;
                if (keyLiteral(*c, type, v)) {
                    eq.push_back(v);
                    found = true;
                    break;
                }
            }
            if (found) continue;
            for (const Compiled* c : terms) {
                if (c->kind != Condition::Kind::Compare || c->src != s || c->col != t.key[k]) continue;
                Value v;
                if (!keyLiteral(*c, type, v)) continue;
                if ((c->op == Op::Gt || c->op == Op::Ge) && !hasLower) {
                    lower = v;
                    hasLower = true;
                } else if ((c->op == Op::Lt || c->op == Op::Le) && !hasUpper) {
                    upper = v;
                    hasUpper = true;
                    upperStrict = c->op == Op::Lt;
                }
            }
            break;
        }
        std::unique_ptr<Cursor> cursor;
        if (!e_.report(db_.openCursor(t.name, cursor))) return false;
        Status st;
        std::vector<Value> seekKey = eq;
        if (hasLower) seekKey.push_back(lower);
        if (seekKey.empty())
            st = cursor->first();
        else
            st = cursor->seek(seekKey, Cursor::Seek::GE);
        const size_t rangeColumn = eq.size() < t.key.size() ? size_t(t.key[eq.size()]) : 0;
        RowSet one(sources_.size(), nullptr);
        Source::Candidate cand;
        while (st && cursor->valid()) {
            st = cursor->row(cand.row, &cand.rowId);
            if (!st) break;
            e_.countRow();
            bool past = false;
            for (size_t i = 0; i < eq.size() && !past; ++i)
                past = compareValues(cand.row[size_t(t.key[i])], eq[i]) != 0;
            if (!past && hasUpper) {
                int r = compareValues(cand.row[rangeColumn], upper);
                past = r > 0 || (r == 0 && upperStrict);
            }
            if (past) break;
            one[size_t(s)] = &cand;
            bool pass = true;
            for (const Compiled* f : filter) pass = pass && test(*f, one);
            if (pass && !take(cand)) return false;
            st = cursor->next();
        }
        return e_.report(st);
    }

    BuiltinEngine& e_;
    Database& db_;
    std::vector<Source> sources_;
    std::vector<JoinKey> joins_;
    uint64_t combinations_ = 0;
};

struct Accumulator {
    Aggregate f = Aggregate::None;
    int64_t count = 0;
    bool integral = true;
    int64_t isum = 0;
    double dsum = 0;
    Value best;

    void add(const Value& v) {
        if (f == Aggregate::Count) {
            ++count;
            return;
        }
        if (v.isNull()) return;
        ++count;
        if (f == Aggregate::Min || f == Aggregate::Max) {
            int r = best.isNull() ? 0 : compareValues(v, best);
            if (best.isNull() || (f == Aggregate::Min ? r < 0 : r > 0)) best = v;
            return;
        }
        if (v.type == ColType::Float || v.type == ColType::Double) {
            integral = false;
            dsum += v.d;
        } else {
            isum += v.i;
            dsum += double(v.i);
        }
    }

    Value result() const {
        Value v;
        switch (f) {
            case Aggregate::Count:
                v.type = ColType::Integer;
                v.i = count;
                return v;
            case Aggregate::Min:
            case Aggregate::Max:
                return best;
            case Aggregate::Sum:
                if (count == 0) return v;
                if (integral) {
                    v.type = ColType::Integer;
                    v.i = isum;
                    return v;
                }
                return Value::real(dsum);
            case Aggregate::Avg:
                if (count == 0) return v;
                return Value::real((integral ? double(isum) : dsum) / double(count));
            default:
                return v;
        }
    }
};

const char* functionName(Aggregate f) {
    switch (f) {
        case Aggregate::Count:
            return "count";
        case Aggregate::Min:
            return "min";
        case Aggregate::Max:
            return "max";
        case Aggregate::Sum:
            return "sum";
        case Aggregate::Avg:
            return "avg";
        default:
            return "";
    }
}

}  // namespace

BuiltinEngine::~BuiltinEngine() = default;

unsigned BuiltinEngine::operations() const {
    return kCommit | kRollback | kCreateTable | kAddColumn | kInsert | kOpenCursor | kQuery | kDescribe | kErrors;
}

bool BuiltinEngine::report(const Status& s) {
    if (s.ok()) return true;
    code_ = kEngineErrorBase + int(s.code);
    message_ = s.message;
    return false;
}

bool BuiltinEngine::close() {
    if (!db_ || !open_) return true;
    open_ = false;
    return report(db_->close());
}

bool BuiltinEngine::commit() { return report(db_->commit()); }

bool BuiltinEngine::rollback() { return report(db_->rollback()); }

bool BuiltinEngine::createTable(const std::string& table, const std::vector<ColumnDef>& columns,
                                const std::vector<int>& key) {
    std::vector<Column> cols;
    for (const ColumnDef& d : columns) {
        Column c;
        c.name = d.name;
        c.type = ColType(d.type);
        c.length = d.length;
        c.notNull = d.notNull;
        cols.push_back(c);
    }
    return report(db_->createTable(table, cols, key));
}

bool BuiltinEngine::addColumn(const std::string& table, const ColumnDef& d) {
    Column c;
    c.name = d.name;
    c.type = ColType(d.type);
    c.length = d.length;
    c.notNull = d.notNull;
    if (c.notNull && db_->table(table)) {
        // Rows already there would hold a null in the new column.
        std::unique_ptr<Cursor> cursor;
        if (!report(db_->openCursor(table, cursor)) || !report(cursor->first())) return false;
        if (cursor->valid())
            return report(Status(Err::NotNull,
                                 "Unable to add column " + c.name + ": NotNull column violation (the table has rows)"));
    }
    return report(db_->addColumn(table, c));
}

bool BuiltinEngine::insert(const std::string& tableName, const std::vector<ColumnValue>& values) {
    TableInfo* t = db_->table(tableName);
    if (!t || tableName.find('$') != std::string::npos)
        return report(Status(Err::NoTable, "Insert failed because table '" + tableName + "' doesn't exist"));
    Row row(t->columns.size());
    for (const ColumnValue& v : values) {
        int c = findColumn(*t, v.column);
        if (c < 0) return report(Status(Err::NoColumn, "Insert failed: Unknown column " + v.column));
        if (v.isNull) continue;
        Status s = parseValue(t->columns[size_t(c)].type, v.value, row[size_t(c)]);
        if (!s) return report(Status(s.code, "Insert failed: " + s.message + " (column " + v.column + ")"));
    }
    return report(db_->insert(*t, row));
}

bool BuiltinEngine::describe(const std::string& table, std::vector<ColumnDef>& columns) {
    TableInfo* t = db_->table(table);
    if (!t || table.find('$') != std::string::npos) return false;
    columns.clear();
    for (size_t i = 0; i < t->columns.size(); ++i) {
        const Column& c = t->columns[i];
        bool primary = std::find(t->key.begin(), t->key.end(), int(i)) != t->key.end();
        columns.push_back({c.name, uint8_t(c.type), c.length, c.notNull, primary});
    }
    return true;
}

bool BuiltinEngine::tableNames(std::vector<std::string>& names) {
    names = db_->tableNames();
    return true;
}

std::string BuiltinEngine::engineName() const { return kBuiltinEngineName; }

std::unique_ptr<Engine> OpenFileEngine(Vfs& vfs, const std::string& path, bool create) {
    std::unique_ptr<Database> file;
    Status s = create ? Database::create(vfs, path, file) : Database::open(vfs, path, file);
    if (!s) return nullptr;
    return std::make_unique<BuiltinEngine>(std::move(file));
}

std::unique_ptr<RecordCursor> BuiltinEngine::openCursor(const std::string& table,
                                                        const std::vector<std::string>& columns,
                                                        const Condition* where) {
    SelectQuery q;
    q.tables.push_back(table);
    for (const std::string& c : columns) {
        SelectItem item;
        item.star = c == "*";
        if (!item.star) item.column = c;
        q.items.push_back(item);
    }
    return run(q, where);
}

std::unique_ptr<RecordCursor> BuiltinEngine::query(const SelectQuery& q) { return run(q, q.where.get()); }

std::unique_ptr<RecordCursor> BuiltinEngine::run(const SelectQuery& q, const Condition* condition) {
    if (!isOpen()) {
        report(Status(Err::Closed, "the database is not open"));
        return nullptr;
    }
    Query plan(*this, *db_);
    for (const std::string& t : q.tables)
        if (!plan.addTable(t)) return nullptr;
    std::unique_ptr<Compiled> where;
    if (!plan.compile(condition, where)) return nullptr;
    std::vector<Source>& sources = plan.sources();
    std::vector<TableInfo*> tables;
    for (Source& s : sources) tables.push_back(s.table);

    bool aggregate = q.grouped || std::any_of(q.items.begin(), q.items.end(),
                                              [](const SelectItem& i) { return i.function != Aggregate::None; });
    // The result's columns.
    std::vector<ResultColumn> columns;
    std::vector<Aggregate> functions;  // per column when aggregating
    for (const SelectItem& item : q.items) {
        if (item.star) {
            for (size_t s = 0; s < sources.size(); ++s)
                for (size_t c = 0; c < sources[s].table->columns.size(); ++c) {
                    const Column& col = sources[s].table->columns[c];
                    columns.push_back({col.name, sources[s].table->name, col.type, int(s), int(c)});
                    functions.push_back(Aggregate::None);
                }
            continue;
        }
        ResultColumn rc;
        if (item.function == Aggregate::Count) {
            rc.name = "count(*)";
            rc.type = ColType::Integer;
        } else {
            int src, col;
            if (!plan.locate(item.table, item.column, src, col)) return nullptr;
            const Column& c = sources[size_t(src)].table->columns[size_t(col)];
            rc.src = src;
            rc.col = col;
            rc.table = sources[size_t(src)].table->name;
            rc.type = c.type;
            rc.name = item.function == Aggregate::None ? c.name
                                                       : std::string(functionName(item.function)) + "(" + c.name + ")";
            if ((item.function == Aggregate::Sum || item.function == Aggregate::Avg) &&
                (!isNumeric(c.type) || c.type == ColType::Boolean)) {
                fail(kErrInvalid, std::string(item.function == Aggregate::Sum ? "SUM" : "AVG") +
                                      " needs a numeric column: " + c.name);
                return nullptr;
            }
            if (item.function == Aggregate::Avg) rc.type = ColType::Double;
        }
        columns.push_back(rc);
        functions.push_back(item.function);
    }
    // Sort keys as result columns, or (source, column) pairs.
    struct SortKey {
        int result = -1, src = -1, col = 0;
        bool descending = false;
    };
    std::vector<SortKey> keys;
    for (const OrderKey& k : q.orderBy) {
        SortKey sk;
        sk.descending = k.descending;
        if (k.position > 0) {
            if (size_t(k.position) > columns.size()) {
                fail(kErrInvalid, "Invalid column index");
                return nullptr;
            }
            sk.result = k.position - 1;
        } else {
            if (!plan.locate(k.table, k.column, sk.src, sk.col)) return nullptr;
            if (aggregate) {
                for (size_t i = 0; i < columns.size(); ++i)
                    if (functions[i] == Aggregate::None && columns[i].src == sk.src && columns[i].col == sk.col)
                        sk.result = int(i);
                if (sk.result < 0) {
                    fail(kErrInvalid, "Invalid ORDER BY column");
                    return nullptr;
                }
            }
        }
        keys.push_back(sk);
    }
    int groupSrc = -1, groupCol = 0;
    if (q.grouped && !plan.locate(q.groupTable, q.groupColumn, groupSrc, groupCol)) return nullptr;

    std::vector<ResultRow> rows;
    if (!aggregate) {
        size_t produced = 0;
        bool ok = plan.combine(where.get(), [&](const RowSet& set) {
            if (++produced > kMaxResultRows) {
                fail(kErrInvalid, "The query's result is too large");
                return false;
            }
            ResultRow r;
            r.parts.resize(set.size());
            for (size_t i = 0; i < set.size(); ++i) {
                // A single table's row is handed over; joined rows are shared.
                if (set.size() == 1)
                    r.parts[i].row = std::move(const_cast<Source::Candidate*>(set[i])->row);
                else
                    r.parts[i].row = set[i]->row;
                r.parts[i].rowId = set[i]->rowId;
            }
            rows.push_back(std::move(r));
            return true;
        });
        if (!ok) return nullptr;
    } else {
        // Groups in the order of their values; without GROUP BY, one group.
        auto less = [](const Value& a, const Value& b) { return compareValues(a, b) < 0; };
        std::map<Value, std::vector<Accumulator>, decltype(less)> groups(less);
        auto fresh = [&]() {
            std::vector<Accumulator> acc(columns.size());
            for (size_t i = 0; i < columns.size(); ++i) acc[i].f = functions[i];
            return acc;
        };
        if (!q.grouped) groups.emplace(Value(), fresh());
        bool ok = plan.combine(where.get(), [&](const RowSet& set) {
            Value g = q.grouped ? set[size_t(groupSrc)]->row[size_t(groupCol)] : Value();
            auto it = groups.find(g);
            if (it == groups.end()) it = groups.emplace(g, fresh()).first;
            for (size_t i = 0; i < columns.size(); ++i) {
                if (functions[i] == Aggregate::None) continue;
                if (columns[i].src < 0)
                    it->second[i].add(Value());
                else
                    it->second[i].add(set[size_t(columns[i].src)]->row[size_t(columns[i].col)]);
            }
            return true;
        });
        if (!ok) return nullptr;
        for (auto& g : groups) {
            ResultRow r;
            for (size_t i = 0; i < columns.size(); ++i)
                r.computed.push_back(functions[i] == Aggregate::None ? g.first : g.second[i].result());
            rows.push_back(std::move(r));
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            columns[i].src = -1;
            columns[i].col = int(i);
        }
    }
    if (!keys.empty()) {
        auto valueOf = [&](const ResultRow& r, const SortKey& k) -> const Value& {
            if (k.result >= 0) {
                const ResultColumn& c = columns[size_t(k.result)];
                return c.src < 0 ? r.computed[size_t(c.col)] : r.parts[size_t(c.src)].row[size_t(c.col)];
            }
            return r.parts[size_t(k.src)].row[size_t(k.col)];
        };
        // Sorts positions over the sort values gathered once, then moves
        // each row once.
        const size_t nk = keys.size();
        std::vector<const Value*> sortValues(rows.size() * nk);
        for (size_t i = 0; i < rows.size(); ++i)
            for (size_t k = 0; k < nk; ++k) sortValues[i * nk + k] = &valueOf(rows[i], keys[k]);
        std::vector<uint32_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            for (size_t k = 0; k < nk; ++k) {
                int r = compareValues(*sortValues[a * nk + k], *sortValues[b * nk + k]);
                if (r != 0) return keys[k].descending ? r > 0 : r < 0;
            }
            return false;
        });
        std::vector<ResultRow> sorted;
        sorted.reserve(rows.size());
        for (uint32_t i : order) sorted.push_back(std::move(rows[i]));
        rows = std::move(sorted);
    }
    return std::make_unique<ResultCursor>(this, std::move(tables), std::move(columns), std::move(rows), !aggregate);
}

int RecordCursor::fieldIndex(const std::string& name) const {
    for (int i = 0; i < fieldCount(); ++i)
        if (namesEqual(fieldName(i), name)) return i;
    return -1;
}

std::string RecordCursor::text(int index) const { return formatValue(value(index)); }

}  // namespace sql
}  // namespace db
}  // namespace vx
