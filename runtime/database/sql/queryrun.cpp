// The built-in engine's statement runner, as named phases over one run's
// state: resolve (tables, condition, result columns, sort keys, group
// column); then a plain query reads its tables and hands the walk of their
// combinations to a cursor, while a sorted or aggregated one goes on:
// gather (the row combinations the condition passes, as held rows of the
// needed columns or into groups, within the byte limit), group (one row per
// group) and sort.
#include <algorithm>
#include <map>

#include "runtime/database/sql/query.h"
#include "runtime/database/sql/resultcursor.h"

namespace vx {
namespace db {
namespace sql {
namespace {

// Running state of one result column's aggregate within one group. `isum` and `dsum` both grow
// with every integral value, so when a Float or Double arrives and clears `integral`, the sum so
// far is already in `dsum`. `best` holds the current min or max.
struct Accumulator {
    Aggregate f = Aggregate::None;
    int64_t count = 0;
    bool integral = true;
    int64_t isum = 0;
    double dsum = 0;
    Value best;

    // Count counts every call, null included; this is how count(*) counts a combination, because
    // gather feeds it an empty Value. The other functions skip nulls, so `count` is the number of
    // non-null values they saw.
    void add(const Value& v) {
        if (f == Aggregate::Count) {
            ++count;
            return;
        }
        if (v.isNull()) return;
        ++count;
        if (f == Aggregate::Min || f == Aggregate::Max) {
            // The first non-null value always becomes `best`, since `r` is then 0 and `best` is
            // null. Example for Max over 3, null, 7: `best` becomes 3, the null returns early, and
            // 7 > 3 replaces it.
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

    // Count always gives an Integer, 0 for an empty group. Sum and Avg give the default Value when
    // no non-null value was seen. Example for Avg: 1, 2, 4 give isum 7 and count 3, so 2.333…; 2
    // and 1.5 clear `integral` and give dsum 3.5 over 2, so 1.75.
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

// The text used in a computed column's name, e.g. "max" in "max(x)".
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


// Sort keys as result columns, or (source, column) pairs; `at` is the
// value's place in a held row.
struct SortKey {
    // `result` indexes columns_ when the key is a result column, whether given by position or,
    // when aggregating, matched by name. Otherwise `src`/`col` name a source column and the value
    // is held after the result columns. placeSortValues fills `at`.
    int result = -1, src = -1, col = 0;
    bool descending = false;
    size_t at = 0;
};

using Groups = std::map<Value, std::vector<Accumulator>, bool (*)(const Value&, const Value&)>;

// Orders the groups map, so values that compareValues finds equal share one group, and group()
// emits groups in this order.
bool valueLess(const Value& a, const Value& b) { return compareValues(a, b) < 0; }

// Meant to be run once: walk() moves plan_, where_ and columns_ into the cursor, and run() moves
// columns_ and rows_ into the held cursor.
class StatementRun {
public:
    StatementRun(BuiltinEngine& engine, Database& db, const SelectQuery& q)
        : e_(engine), q_(q), plan_(std::make_unique<Query>(engine, db)), groups_(valueLess) {}

    // The order is required. markNeeded reads what resolve filled in. placeSortValues sets the
    // held-row layout that gather writes. group must precede sort, because an aggregate sort key's
    // `at` equals its result index, which is its place in the computed row.
    std::unique_ptr<RecordCursor> run(const Condition* condition) {
        if (!resolve(condition)) return nullptr;
        markNeeded();
        if (!aggregate_ && keys_.empty()) return walk();
        placeSortValues();
        if (!gather()) return nullptr;
        if (aggregate_) group();
        sort();
        std::vector<TableInfo*> tables;
        for (Source& s : plan_->sources()) tables.push_back(s.table);
        // For aggregated results identityAt_ equals the column count and computed rows hold
        // nothing past it, hence the false last argument.
        return MakeHeldCursor(&e_, std::move(tables), std::move(columns_), std::move(rows_), identityAt_, !aggregate_);
    }

private:
    // Tables come first because compile and every locate resolve names against them.
    bool resolve(const Condition* condition) {
        for (const std::string& t : q_.tables)
            if (!plan_->addTable(t)) return false;
        if (!plan_->compile(condition, where_)) return false;
        aggregate_ = q_.grouped || std::any_of(q_.items.begin(), q_.items.end(), [](const SelectItem& i) {
                         return i.function != Aggregate::None;
                     });
        // The group column is located only with GROUP BY; otherwise groupSrc_ stays -1, which
        // need() ignores.
        if (!resolveColumns() || !resolveSortKeys() ||
            (q_.grouped && !plan_->locate(q_.groupTable, q_.groupColumn, groupSrc_, groupCol_)))
            return false;
        // reads(src, -1) sizes each source's mask to all zeros, so an aggregate scan reads only
        // the marked columns. count(*) has src -1 and marks nothing. Without aggregation the masks
        // stay empty and rows are read whole.
        if (aggregate_) {
            // Only computed values leave the statement: rows are read in the
            // columns the values, the groups and the condition use.
            for (size_t src = 0; src < plan_->sources().size(); ++src) plan_->reads(int(src), -1);
            for (const ResultColumn& c : columns_)
                if (c.src >= 0) plan_->reads(c.src, c.col);
            if (q_.grouped) plan_->reads(groupSrc_, groupCol_);
            plan_->readsConditionColumns(where_.get());
        }
        return true;
    }

    // columns_ and functions_ grow together, one entry per result column; "*" expands to every
    // column of every source in FROM order.
    bool resolveColumns() {
        std::vector<Source>& sources = plan_->sources();
        for (const SelectItem& item : q_.items) {
            if (item.star) {
                for (size_t s = 0; s < sources.size(); ++s)
                    for (size_t c = 0; c < sources[s].table->columns.size(); ++c) {
                        const Column& col = sources[s].table->columns[c];
                        columns_.push_back({col.name, sources[s].table->name, col.type, int(s), int(c)});
                        functions_.push_back(Aggregate::None);
                    }
                continue;
            }
            ResultColumn rc;
            // A Count item gets no source column, whatever it names: src stays -1.
            if (item.function == Aggregate::Count) {
                rc.name = "count(*)";
                rc.type = ColType::Integer;
            } else {
                int src, col;
                if (!plan_->locate(item.table, item.column, src, col)) return false;
                const Column& c = sources[size_t(src)].table->columns[size_t(col)];
                rc.src = src;
                rc.col = col;
                rc.table = sources[size_t(src)].table->name;
                rc.type = c.type;
                rc.name = item.function == Aggregate::None
                              ? c.name
                              : std::string(functionName(item.function)) + "(" + c.name + ")";
                if ((item.function == Aggregate::Sum || item.function == Aggregate::Avg) &&
                    (!isNumeric(c.type) || c.type == ColType::Boolean)) {
                    e_.fail(kErrInvalid, std::string(item.function == Aggregate::Sum ? "SUM" : "AVG") +
                                             " needs a numeric column: " + c.name);
                    return false;
                }
                // Avg is typed Double whatever the column's numeric type.
                if (item.function == Aggregate::Avg) rc.type = ColType::Double;
            }
            columns_.push_back(rc);
            functions_.push_back(item.function);
        }
        return true;
    }

    // A position is 1-based, so ORDER BY 2 gives result 1. When aggregating, only computed rows
    // remain, so a named key must be a plain result column; if that column appears twice, the last
    // match wins.
    bool resolveSortKeys() {
        for (const OrderKey& k : q_.orderBy) {
            SortKey sk;
            sk.descending = k.descending;
            if (k.position > 0) {
                if (size_t(k.position) > columns_.size()) {
                    e_.fail(kErrInvalid, "Invalid column index");
                    return false;
                }
                sk.result = k.position - 1;
            } else {
                if (!plan_->locate(k.table, k.column, sk.src, sk.col)) return false;
                if (aggregate_) {
                    for (size_t i = 0; i < columns_.size(); ++i)
                        if (functions_[i] == Aggregate::None && columns_[i].src == sk.src && columns_[i].col == sk.col)
                            sk.result = int(i);
                    if (sk.result < 0) {
                        e_.fail(kErrInvalid, "Invalid ORDER BY column");
                        return false;
                    }
                }
            }
            keys_.push_back(sk);
        }
        return true;
    }

    // Index i matches columns_[i]; plain columns get an accumulator whose add() is never called.
    std::vector<Accumulator> freshGroup() const {
        std::vector<Accumulator> acc(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i) acc[i].f = functions_[i];
        return acc;
    }

    // A plain query: its tables' rows read, holding only the columns it
    // reads, and the walk over them handed to the cursor.
    std::unique_ptr<RecordCursor> walk() {
        // read() must succeed before the walk. The limit then bounds each cursor step, not the
        // total. adopt keeps the condition alive, since the Query's where_ points into it and is
        // tested after this returns.
        if (!plan_->read(where_.get())) return nullptr;
        plan_->boundEachStep();
        plan_->adopt(std::move(where_));
        return MakeWalkCursor(&e_, std::move(plan_), std::move(columns_));
    }

    // Joined tables' rows are read with only the columns the query uses.
    void markNeeded() {
        // needNone first, so a joined table's unmarked columns are nulled when trimmed. read()
        // marks the key back. Keys given by position have src -1 and add nothing here.
        plan_->needNone();
        for (const ResultColumn& c : columns_) plan_->need(c.src, c.col);
        plan_->need(where_.get());
        for (const SortKey& k : keys_) plan_->need(k.src, k.col);
        if (q_.grouped) plan_->need(groupSrc_, groupCol_);
    }

    // Sort values that are no result column follow the result columns in a
    // held row.
    void placeSortValues() {
        // Example: 3 result columns and keys {result 1, source column, source column} give `at` 1,
        // 3 and 4. identityAt_ is 5, and rowSize_ is 5 plus each table's identity size.
        size_t next = columns_.size();
        for (SortKey& k : keys_) k.at = k.result >= 0 ? size_t(k.result) : next++;
        identityAt_ = next;
        rowSize_ = next;
        for (const Source& s : plan_->sources()) rowSize_ += IdentitySize(*s.table);
    }

    // The total only grows during a run; reaching the limit exactly is still allowed.
    bool holding(size_t bytes) {
        held_ += bytes;
        if (held_ <= e_.heldResultLimit()) return true;
        e_.fail(kErrResultTooLarge, "The query's result is too large to sort or group");
        return false;
    }

    // Rows, or without GROUP BY one group, in the order of the groups' values.
    bool gather() {
        if (!aggregate_) {
            size_t produced = 0;
            // A single table's values are handed over, unless a later column repeats them.
            std::vector<bool> movable(columns_.size(), plan_->sources().size() == 1);
            for (size_t i = 0; i < columns_.size(); ++i)
                for (size_t j = i + 1; j < columns_.size(); ++j)
                    if (columns_[j].col == columns_[i].col) movable[i] = false;
            return plan_->combine(where_.get(), [&](const RowSet& set) {
                // Row count is bounded as well as bytes.
                if (++produced > kMaxResultRows) {
                    e_.fail(kErrInvalid, "The query's result is too large");
                    return false;
                }
                HeldRow r;
                r.values.reserve(rowSize_);
                // Result slots are filled last, after the extra sort values and then each source's
                // identity, as placeSortValues laid out.
                r.values.resize(columns_.size());
                for (const SortKey& k : keys_)
                    if (k.result < 0) r.values.push_back(set[size_t(k.src)]->row[size_t(k.col)]);
                for (size_t s = 0; s < set.size(); ++s)
                    AppendIdentity(*plan_->sources()[s].table, set[s]->row, set[s]->rowId, r.values);
                for (size_t i = 0; i < columns_.size(); ++i) {
                    // Runs after the sort values and identities were copied from the same row, so
                    // moving cannot empty a value they still need.
                    Value& v = const_cast<Value&>(set[size_t(columns_[i].src)]->row[size_t(columns_[i].col)]);
                    r.values[i] = movable[i] ? std::move(v) : v;
                }
                if (!holding(HeldBytes(r))) return false;
                rows_.push_back(std::move(r));
                return true;
            });
        }
        // Without GROUP BY every row goes to the one group.
        std::vector<Accumulator>* only = q_.grouped ? nullptr : &groups_.emplace(Value(), freshGroup()).first->second;
        const Value none;
        return plan_->combine(where_.get(), [&](const RowSet& set) {
            std::vector<Accumulator>* acc = only;
            if (!acc) {
                const Value& g = set[size_t(groupSrc_)]->row[size_t(groupCol_)];
                auto it = groups_.find(g);
                if (it == groups_.end()) {
                    // Charges an estimate for the new map entry, the group value's text capacity
                    // and one accumulator per column before inserting.
                    if (!holding(sizeof(Groups::value_type) + 4 * sizeof(void*) + g.s.capacity() +
                                 columns_.size() * sizeof(Accumulator)))
                        return false;
                    it = groups_.emplace(g, freshGroup()).first;
                }
                acc = &it->second;
            }
            for (size_t i = 0; i < columns_.size(); ++i) {
                if (functions_[i] == Aggregate::None) continue;
                // count(*) has no source column; the empty Value is counted because Count counts
                // every add.
                if (columns_[i].src < 0)
                    (*acc)[i].add(none);
                else
                    (*acc)[i].add(set[size_t(columns_[i].src)]->row[size_t(columns_[i].col)]);
            }
            return true;
        });
    }

    // One computed row per group; the columns then read the computed values.
    void group() {
        // Plain columns take the group's value; without GROUP BY that is the default Value.
        for (auto& g : groups_) {
            HeldRow r;
            for (size_t i = 0; i < columns_.size(); ++i)
                r.values.push_back(functions_[i] == Aggregate::None ? g.first : g.second[i].result());
            rows_.push_back(std::move(r));
        }
        // After this the held cursor reads column i from value i of each computed row instead of
        // from a source.
        for (size_t i = 0; i < columns_.size(); ++i) {
            columns_[i].src = -1;
            columns_[i].col = int(i);
        }
    }

    // Sorts positions over the sort values gathered once, then moves each
    // row once.
    void sort() {
        // Without ORDER BY rows stay in gather order, or in group order when aggregated.
        if (keys_.empty()) return;
        auto valueOf = [&](const HeldRow& r, const SortKey& k) -> const Value& { return r.values[k.at]; };
        const size_t nk = keys_.size();
        // Pointers into rows_ are gathered once, at i * nk + k. Example: with 2 keys, row 3's
        // second key sits at 7. They stay valid because rows_ is untouched until the moves below.
        std::vector<const Value*> sortValues(rows_.size() * nk);
        for (size_t i = 0; i < rows_.size(); ++i)
            for (size_t k = 0; k < nk; ++k) sortValues[i * nk + k] = &valueOf(rows_[i], keys_[k]);
        std::vector<uint32_t> order(rows_.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = uint32_t(i);
        // Stable, so rows equal on every key keep gather order; `descending` reverses only its own
        // key.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            for (size_t k = 0; k < nk; ++k) {
                int r = compareValues(*sortValues[a * nk + k], *sortValues[b * nk + k]);
                if (r != 0) return keys_[k].descending ? r > 0 : r < 0;
            }
            return false;
        });
        std::vector<HeldRow> sorted;
        sorted.reserve(rows_.size());
        // Each row is moved once into its sorted place; sortValues is not used after this.
        for (uint32_t i : order) sorted.push_back(std::move(rows_[i]));
        rows_ = std::move(sorted);
    }

    BuiltinEngine& e_;
    const SelectQuery& q_;
    std::unique_ptr<Query> plan_;
    std::unique_ptr<Compiled> where_;
    bool aggregate_ = false;
    std::vector<ResultColumn> columns_;
    std::vector<Aggregate> functions_;  // per column when aggregating
    std::vector<SortKey> keys_;
    int groupSrc_ = -1, groupCol_ = 0;
    std::vector<HeldRow> rows_;
    Groups groups_;
    size_t held_ = 0;  // bytes of the held rows or groups
    size_t identityAt_ = 0, rowSize_ = 0;  // the layout of a held row
};

}  // namespace

// A fresh StatementRun per statement, since a run cannot be reused.
std::unique_ptr<RecordCursor> BuiltinEngine::run(const SelectQuery& q, const Condition* condition) {
    if (!isOpen()) {
        report(Status(Err::Closed, "the database is not open"));
        return nullptr;
    }
    return StatementRun(*this, *db_, q).run(condition);
}

}  // namespace sql
}  // namespace db
}  // namespace vx
