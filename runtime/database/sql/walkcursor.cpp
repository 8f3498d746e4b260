// The cursor of a plain query: each move steps the query's walk of its
// tables' rows to the next (or previous) combination that passes the
// condition, so a join's result is produced as it is read, never held.
// Positions count as the rows are met; the row count is known once a walk
// reaches the end. An update of a joined row is kept by position, as the
// same source row may appear in other rows.
#include <map>

#include "runtime/database/sql/query.h"
#include "runtime/database/sql/resultcursor.h"

namespace vx {
namespace db {
namespace sql {
namespace {

std::vector<TableInfo*> tablesOf(Query& plan) {
    std::vector<TableInfo*> out;
    for (Source& s : plan.sources()) out.push_back(s.table);
    return out;
}

class WalkCursor : public EditingCursor {
public:
    WalkCursor(BuiltinEngine* engine, std::unique_ptr<Query> plan, std::vector<ResultColumn> columns)
        : EditingCursor(engine, tablesOf(*plan), std::move(columns), true), plan_(std::move(plan)) {}

    // Places the cursor on the first row; false when the walk failed.
    bool start() {
        first();
        return !plan_->failed();
    }

    bool eof() const override { return at_ == At::After; }
    bool bof() const override { return at_ == At::Before || count_ == 0; }

    bool moveNext() override {
        leaving();
        if (at_ == At::Before) return first();
        if (at_ == At::Row) step(true);
        return at_ == At::Row;
    }

    bool movePrevious() override {
        leaving();
        if (at_ == At::Row) {
            step(false);
        } else if (at_ == At::After && !plan_->failed()) {
            last();
        }
        return at_ == At::Row;
    }

    bool moveFirst() override {
        leaving();
        return plan_->failed() ? false : first();
    }

    bool moveLast() override {
        leaving();
        if (plan_->failed()) return false;
        // The row count is learnt by walking on to the end.
        if (count_ < 0) {
            if (at_ == At::Before) first();
            while (at_ == At::Row) step(true);
            if (plan_->failed()) return false;
        }
        return last();
    }

private:
    enum class At { Before, Row, After };

    bool first() {
        pos_ = 0;
        at_ = plan_->walk(true, true) ? At::Row : At::After;
        if (at_ == At::After && !plan_->failed()) count_ = 0;
        return at_ == At::Row;
    }

    // From the end: the last row, or before the first when there is none.
    bool last() {
        if (count_ == 0) {
            at_ = At::Before;
            pos_ = -1;
            return false;
        }
        at_ = plan_->walk(false, true) ? At::Row : At::Before;
        pos_ = at_ == At::Row ? count_ - 1 : -1;
        return at_ == At::Row;
    }

    void step(bool forward) {
        if (plan_->walk(forward, false)) {
            pos_ += forward ? 1 : -1;
        } else if (forward) {
            at_ = At::After;
            ++pos_;
            if (!plan_->failed()) count_ = pos_;
        } else {
            at_ = plan_->failed() ? At::After : At::Before;
            pos_ = -1;
        }
    }

    const Source::Candidate& candidate(size_t src) const { return *plan_->current()[src]; }
    // The row of a source as the current row shows it: as updated through
    // this cursor, or as read.
    const Row& rowOf(size_t src) const {
        if (!updated_.empty()) {
            auto it = updated_.find(pos_);
            if (it != updated_.end() && !it->second[src].empty()) return it->second[src];
        }
        return candidate(src).row;
    }

    bool current() const override { return at_ == At::Row && !candidate(0).deleted; }
    const Value& shown(int i) const override {
        const ResultColumn& c = columns_[size_t(i)];
        return rowOf(size_t(c.src))[size_t(c.col)];
    }
    std::vector<Value> identityOf(size_t src) const override {
        return RowIdentity(*tables_[src], rowOf(src), candidate(src).rowId);
    }
    const Row* wholeRow(size_t src) const override {
        const Row& row = rowOf(src);
        return &row != &candidate(src).row || !plan_->sources()[src].trimmed ? &row : nullptr;
    }
    void stored(size_t src, Row row) override {
        // A single table's row appears once in the result: it is updated in place.
        if (tables_.size() == 1) {
            Source::Candidate& c = const_cast<Source::Candidate&>(candidate(0));
            c.row = std::move(row);
            return;
        }
        std::vector<Row>& rows = updated_[pos_];
        rows.resize(tables_.size());
        rows[src] = std::move(row);
    }
    void removed() override { const_cast<Source::Candidate&>(candidate(0)).deleted = true; }

    std::unique_ptr<Query> plan_;
    At at_ = At::Before;
    long pos_ = -1;
    long count_ = -1;  // unknown until a walk reaches the end
    std::map<long, std::vector<Row>> updated_;
};

}  // namespace

std::unique_ptr<RecordCursor> MakeWalkCursor(BuiltinEngine* engine, std::unique_ptr<Query> plan,
                                             std::vector<ResultColumn> columns) {
    auto c = std::make_unique<WalkCursor>(engine, std::move(plan), std::move(columns));
    if (!c->start()) return nullptr;
    return c;
}

}  // namespace sql
}  // namespace db
}  // namespace vx
