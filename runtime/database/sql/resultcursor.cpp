#include "runtime/database/sql/resultcursor.h"

#include "runtime/database/sql/rowscursor.h"
#include "runtime/database/sql/valuetext.h"

namespace vx {
namespace db {
namespace sql {
namespace {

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

}  // namespace

std::unique_ptr<RecordCursor> MakeResultCursor(BuiltinEngine* engine, std::vector<TableInfo*> tables,
                                               std::vector<ResultColumn> columns, std::vector<ResultRow> rows,
                                               bool editable) {
    return std::make_unique<ResultCursor>(engine, std::move(tables), std::move(columns), std::move(rows), editable);
}

}  // namespace sql
}  // namespace db
}  // namespace vx
