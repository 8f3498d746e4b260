// One query of the built-in engine over its FROM tables: the tables and
// names resolved, the condition compiled, and the row combinations that
// pass it. A single table's rows are read descending the tree for
// comparisons with literals on the leading key columns; several tables are
// read first (each filtered by the comparisons on it alone) and joined by
// nested loops, an equality with an earlier table's column visiting only the
// rows with that value. The loops step one combination at a time either
// way, so a cursor produces a join's rows as it moves.
#pragma once
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/database/sql/builtinengine.h"
#include "runtime/database/sql/compiledcondition.h"
#include "runtime/database/sql/resolver.h"
#include "runtime/database/sql/valuetext.h"
#include "runtime/database/store/collation.h"

namespace vx {
namespace db {
namespace sql {

// One FROM table and the rows of it a query looks at.
struct Source {
    TableInfo* table = nullptr;
    struct Candidate {
        Row row;
        uint32_t rowId = 0;
        bool deleted = false;  // through a cursor over the query
    };
    std::vector<Candidate> rows;
    // The columns a query reads (empty: all); a trimmed source holds only
    // those and its key, the others null.
    std::vector<bool> needed;
    bool trimmed = false;
};

using Compiled = CompiledCondition;

using RowSet = std::vector<const Source::Candidate*>;

inline bool test(const Compiled& c, const RowSet& rows) {
    return testCondition(c, [&](int src, int col) -> const Value& { return rows[size_t(src)]->row[size_t(col)]; });
}

// The sources a compiled condition reads.
inline void sourcesOf(const Compiled& c, std::vector<bool>& used) {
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
inline std::vector<const Compiled*> conjuncts(const Compiled* c) {
    std::vector<const Compiled*> out;
    while (c && c->kind == Condition::Kind::And) {
        out.push_back(c->left.get());
        c = c->right.get();
    }
    if (c) out.push_back(c);
    return out;
}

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
        reads_.emplace_back();
        std::vector<std::string> columns;
        for (const Column& c : t->columns) columns.push_back(c.name);
        names_.addTable(t->name, std::move(columns));
        return true;
    }

    bool locate(const std::string& table, const std::string& column, int& src, int& col) {
        NameError error;
        if (names_.resolve(table, column, src, col, error)) return true;
        e_.fail(error.code, error.message);
        return false;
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
        if (sources_.size() == 1) {
            RowSet set(1, nullptr);
            std::vector<const Compiled*> filter;
            if (where) filter.push_back(where);
            return scan(0, conjuncts(where), filter, [&](Source::Candidate& c) {
                set[0] = &c;
                return f(set);
            });
        }
        if (!read(where)) return false;
        for (bool on = walk(true, true); on; on = walk(true, false))
            if (!f(set_)) return false;
        return !failed_;
    }

    // Reads the rows a walk visits: a single table's rows that pass the
    // condition, or each joined table's rows that pass the comparisons on it
    // alone, keeping the columns marked by need() (all when none is); then
    // plans the joins.
    bool read(const Compiled* where) {
        where_ = where;
        std::vector<const Compiled*> terms = conjuncts(where);
        for (size_t s = 0; s < sources_.size(); ++s) {
            std::vector<const Compiled*> local;
            if (sources_.size() == 1) {
                if (where) local.push_back(where);
            } else {
                for (const Compiled* t : terms) {
                    std::vector<bool> used(sources_.size(), false);
                    sourcesOf(*t, used);
                    if (used[s] && std::count(used.begin(), used.end(), true) == 1) local.push_back(t);
                }
            }
            Source& source = sources_[s];
            source.trimmed = !source.needed.empty() &&
                             std::find(source.needed.begin(), source.needed.end(), false) != source.needed.end();
            if (source.trimmed)
                for (int k : source.table->key) source.needed[size_t(k)] = true;
            std::vector<Source::Candidate>& rows = source.rows;
            bool ok = scan(int(s), terms, local, [&](Source::Candidate& c) {
                if (rows.size() >= kMaxResultRows) {
                    e_.fail(kErrInvalid, "The query's result is too large");
                    return false;
                }
                if (source.trimmed)
                    for (size_t i = 0; i < c.row.size(); ++i)
                        if (!source.needed[i]) c.row[i] = Value();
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
        levels_.assign(sources_.size(), Level());
        set_.assign(sources_.size(), nullptr);
        return true;
    }

    // Keeps a compiled condition as long as the walk that tests it.
    void adopt(std::unique_ptr<Compiled> where) { ownWhere_ = std::move(where); }

    // The columns a query reads, marked before read(): the others are not
    // kept (the key is, for edits).
    void needNone() {
        for (Source& s : sources_) s.needed.assign(s.table->columns.size(), false);
    }
    void need(int src, int col) {
        if (src >= 0) sources_[size_t(src)].needed[size_t(col)] = true;
    }
    void need(const Compiled* c) {
        for (; c; c = c->right.get()) {
            if (c->kind == Condition::Kind::Compare) {
                need(c->src, c->col);
                if (c->operandIsColumn) need(c->osrc, c->ocol);
                return;
            }
            need(c->left.get());
        }
    }

    // Steps through the combinations read() prepared that pass the
    // condition, in the order of nested loops with the first table
    // outermost, either way: a cursor walks a join without holding its
    // result. `fresh` starts again from the first (or, backwards, the last)
    // combination. False at either end, and when one step visits more
    // combinations than a join may (failed() then tells, with the error).
    bool walk(bool forward, bool fresh) {
        const size_t n = sources_.size();
        if (perStep_) visits_ = 0;
        size_t s = 0;
        bool placed = fresh ? enter(0, forward) : shift(s = n - 1, forward);
        for (;;) {
            if (!placed) {
                if (s == 0) return false;
                placed = shift(--s, forward);
                continue;
            }
            if (n > 1 && ++visits_ > kMaxJoinCombinations) {
                e_.fail(kErrInvalid, "The join is too large: add conditions that relate its tables");
                failed_ = true;
                return false;
            }
            set_[s] = &candidate(s);
            if (s + 1 < n) {
                placed = enter(++s, forward);
                continue;
            }
            if (n == 1 || !where_ || test(*where_, set_)) return true;
            placed = shift(s, forward);
        }
    }
    const RowSet& current() const { return set_; }
    bool failed() const { return failed_; }
    // A cursor bounds each step, not the whole walk.
    void boundEachStep() { perStep_ = true; }

    std::vector<Source>& sources() { return sources_; }
    const std::vector<Source>& sources() const { return sources_; }

    // Marks a column of a source the query reads (col -1: none yet); a
    // source left unmarked is read whole (its rows may be handed out or
    // edited).
    void reads(int src, int col) {
        std::vector<uint8_t>& m = reads_[size_t(src)];
        m.resize(sources_[size_t(src)].table->columns.size(), 0);
        if (col >= 0) m[size_t(col)] = 1;
    }
    void readsConditionColumns(const Compiled* c) {
        if (!c) return;
        if (c->kind != Condition::Kind::Compare) {
            readsConditionColumns(c->left.get());
            readsConditionColumns(c->right.get());
            return;
        }
        reads(c->src, c->col);
        if (c->operandIsColumn) reads(c->osrc, c->ocol);
    }

private:
    static bool validTable(const std::string& name) {
        return name.find('$') == std::string::npos;  // the system tables are not open to SQL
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

    // One table's place in a walk: the range of its rows (positions in its
    // join order when an equality relates it to an earlier table) that the
    // outer tables' current rows allow, and the current one.
    struct Level {
        size_t begin = 0, end = 0, at = 0;
    };

    const Source::Candidate& candidate(size_t s) const {
        const Level& l = levels_[s];
        const std::vector<Source::Candidate>& rows = sources_[s].rows;
        return joins_[s].used ? rows[joins_[s].order[l.at]] : rows[l.at];
    }

    // Places table s on its first (or last) row the outer rows allow.
    bool enter(size_t s, bool forward) {
        Level& l = levels_[s];
        const std::vector<Source::Candidate>& rows = sources_[s].rows;
        l.begin = 0;
        l.end = rows.size();
        if (s > 0 && joins_[s].used) {
            const JoinKey& j = joins_[s];
            const Value& v = set_[size_t(j.otherSrc)]->row[size_t(j.otherCol)];
            if (v.isNull()) return false;
            auto range = std::equal_range(j.order.begin(), j.order.end(), v, OrderLess{rows, size_t(j.col)});
            l.begin = size_t(range.first - j.order.begin());
            l.end = size_t(range.second - j.order.begin());
        }
        if (l.begin == l.end) return false;
        l.at = forward ? l.begin : l.end - 1;
        return true;
    }

    bool shift(size_t s, bool forward) {
        Level& l = levels_[s];
        if (forward) return ++l.at < l.end;
        if (l.at == l.begin) return false;
        --l.at;
        return true;
    }

    // Compares a row position in a join order with a probed value.
    struct OrderLess {
        const std::vector<Source::Candidate>& rows;
        size_t col;
        bool operator()(uint32_t a, const Value& v) const { return compareValues(rows[a].row[col], v) < 0; }
        bool operator()(const Value& v, uint32_t a) const { return compareValues(v, rows[a].row[col]) < 0; }
    };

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
        // Rows are read in part when the query reads only some columns, or
        // first in the columns the filter tests (then whole when they pass)
        // unless the whole key is given and one row at most is read.
        std::vector<uint8_t> part = reads_[size_t(s)];
        const bool whole = part.empty();
        if (whole && !filter.empty() && (t.key.empty() || eq.size() < t.key.size())) {
            for (const Compiled* f : filter) readsConditionColumns(f);
            part.swap(reads_[size_t(s)]);
        }
        if (!part.empty())
            for (int k : t.key) part[size_t(k)] = 1;
        RowSet one(sources_.size(), nullptr);
        Source::Candidate cand;
        while (st && cursor->valid()) {
            st = part.empty() ? cursor->row(cand.row, &cand.rowId) : cursor->row(cand.row, &cand.rowId, part);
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
            if (pass && whole && !part.empty()) {
                st = cursor->row(cand.row, &cand.rowId);
                if (!st) break;
            }
            if (pass && !take(cand)) return false;
            st = cursor->next();
        }
        return e_.report(st);
    }

    BuiltinEngine& e_;
    Database& db_;
    std::vector<Source> sources_;
    std::vector<std::vector<uint8_t>> reads_;  // per source, see reads()
    NameResolver names_;
    std::vector<JoinKey> joins_;
    const Compiled* where_ = nullptr;
    std::unique_ptr<Compiled> ownWhere_;
    std::vector<Level> levels_;
    RowSet set_;
    uint64_t visits_ = 0;
    bool perStep_ = false, failed_ = false;
};


}  // namespace sql
}  // namespace db
}  // namespace vx
