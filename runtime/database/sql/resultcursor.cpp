/*
 * Implements row editing for the built-in engine's cursors and the cursor over held rows. edit
 * copies the current row's result columns into a pending buffer, and setField changes them. update
 * writes back the changed fields of each source table, found by identity values, then passes the
 * stored row to the subclass through stored. HeldCursor keeps rows in a vector, with a position
 * clamped to one step past either end. The database's change count decides whether a row read
 * earlier can stand in for the stored one.
 */
#include "runtime/database/sql/resultcursor.h"

#include <algorithm>

#include "runtime/database/sql/valuetext.h"

namespace vx {
namespace db {
namespace sql {
namespace {

// Counts the Value itself plus its string's capacity when that capacity is above 15.
size_t ValueBytes(const Value& v) { return sizeof(Value) + (v.s.capacity() > 15 ? v.s.capacity() : 0); }

// Rows held in memory, with the position rules of every cursor here: moves
// stop one step past either end.
class HeldCursor : public EditingCursor {
public:
    HeldCursor(BuiltinEngine* engine, std::vector<TableInfo*> tables, std::vector<ResultColumn> columns,
               std::vector<HeldRow> rows, size_t identityAt, bool editable)
        : EditingCursor(engine, std::move(tables), std::move(columns), editable), rows_(std::move(rows)) {
        // Each source's identity follows the previous one. With identityAt 4, a source keyed on
        // two columns and then a keyless one get slots 4 and 6.
        for (TableInfo* t : tables_) {
            identityAt_.push_back(identityAt);
            identityAt += IdentitySize(*t);
        }
    }

    bool eof() const override { return pos_ >= long(rows_.size()); }
    bool bof() const override { return pos_ < 0 || rows_.empty(); }
    bool moveNext() override { return move(pos_ + 1); }
    bool movePrevious() override { return move(pos_ - 1); }
    bool moveFirst() override { return move(0); }
    bool moveLast() override { return move(long(rows_.size()) - 1); }

private:
    bool move(long to) {
        leaving();
        // The position is clamped to -1..size. With 3 rows, movePrevious from 0 reaches -1 (bof),
        // and moveNext past 2 stays at 3 (eof). The result says whether a row, deleted or not, is
        // under the cursor.
        pos_ = std::max(-1L, std::min(to, long(rows_.size())));
        return onRow();
    }
    bool onRow() const { return pos_ >= 0 && pos_ < long(rows_.size()); }
    bool current() const override { return onRow() && !rows_[size_t(pos_)].deleted; }
    const Value& shown(int i) const override { return rows_[size_t(pos_)].values[size_t(i)]; }
    std::vector<Value> identityOf(size_t src) const override {
        auto at = rows_[size_t(pos_)].values.begin() + long(identityAt_[src]);
        return std::vector<Value>(at, at + long(IdentitySize(*tables_[src])));
    }
    const Row* wholeRow(size_t) const override { return nullptr; }
    // Refreshes every result column drawn from this source and the identity slots holding its key,
    // so a later update or delete finds the row by its new key.
    void stored(size_t src, Row row) override {
        HeldRow& r = rows_[size_t(pos_)];
        for (size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].src == int(src)) r.values[i] = row[size_t(columns_[i].col)];
        const TableInfo& t = *tables_[src];
        for (size_t k = 0; k < t.key.size(); ++k) r.values[identityAt_[src] + k] = row[size_t(t.key[k])];
    }
    // The row stays in place, but current() turns false, so value gives an empty Value and edit
    // fails.
    void removed() override { rows_[size_t(pos_)].deleted = true; }

    std::vector<HeldRow> rows_;
    std::vector<size_t> identityAt_;  // per source
    long pos_ = 0;
};

}  // namespace

size_t HeldBytes(const HeldRow& r) {
    // Unused vector capacity counts too, since the limit is on memory taken.
    size_t n = sizeof(HeldRow) + (r.values.capacity() - r.values.size()) * sizeof(Value);
    for (const Value& v : r.values) n += ValueBytes(v);
    return n;
}

std::vector<Value> RowIdentity(const TableInfo& t, const Row& row, uint32_t rowId) {
    std::vector<Value> key;
    AppendIdentity(t, row, rowId, key);
    return key;
}

void AppendIdentity(const TableInfo& t, const Row& row, uint32_t rowId, std::vector<Value>& out) {
    // A keyless table is identified by its row id as an integer value.
    if (t.key.empty()) {
        out.push_back(Value::integer(int32_t(rowId)));
        return;
    }
    for (int k : t.key) out.push_back(row[size_t(k)]);
}

EditingCursor::EditingCursor(BuiltinEngine* engine, std::vector<TableInfo*> tables, std::vector<ResultColumn> columns,
                             bool editable)
    : engine_(engine),
      tables_(std::move(tables)),
      columns_(std::move(columns)),
      editable_(editable),
      seen_(engine->database()->changeCount()) {}

bool EditingCursor::failWith(int code, const std::string& message) {
    engine_->fail(code, message);
    return false;
}

Value EditingCursor::value(int i) const {
    if (!validField(i) || !current()) return Value();
    // While an edit is in progress, reads show the pending values rather than the row.
    return editing_ ? pending_[size_t(i)] : shown(i);
}

bool EditingCursor::edit() {
    if (!editable_) return failWith(kErrInvalid, "The rows of this query can't be edited");
    if (!current()) return failWith(kEngineErrorBase + int(Err::Invalid), "No current record");
    pending_.clear();
    for (int i = 0; i < fieldCount(); ++i) pending_.push_back(shown(i));
    original_ = pending_;
    // original_ keeps the values as they were at edit time, so update can skip fields set back to
    // what they were.
    set_.assign(columns_.size(), false);
    editing_ = true;
    return true;
}

bool EditingCursor::setField(int i, const std::string& text, bool isNull) {
    if (!editing_ && !edit()) return false;
    // Computed columns (src -1) have no stored field and can't be set; a call without edit starts
    // one implicitly.
    if (!validField(i) || columns_[size_t(i)].src < 0) return failWith(kErrInvalid, "Invalid column index");
    const ResultColumn& c = columns_[size_t(i)];
    Value v;
    if (!isNull) {
        Status s = parseValue(c.type, text, v);
        // A parse error keeps its code and gains the column name.
        if (!s) return engine_->report(Status(s.code, s.message + " (column " + c.name + ")"));
    }
    // Every result column showing the same field shows the new value.
    for (size_t j = 0; j < columns_.size(); ++j) {
        if (columns_[j].src != c.src || columns_[j].col != c.col) continue;
        pending_[j] = v;
        set_[j] = true;
    }
    return true;
}

bool EditingCursor::update() {
    if (!editing_) return failWith(kEngineErrorBase + int(Err::Invalid), "Update without Edit");
    // The edit ends before any write, so a failure below also discards the pending values.
    editing_ = false;
    Database* db = engine_->database();
    for (size_t s = 0; s < tables_.size(); ++s) {
        bool changed = false;
        for (size_t i = 0; i < columns_.size() && !changed; ++i) changed = set_[i] && columns_[i].src == int(s);
        if (!changed) continue;
        TableInfo& t = *tables_[s];
        std::vector<Value> key = identityOf(s);
        // Start from the row as stored now, so only the edited fields
        // change; the row read by the query is current while nothing but
        // this cursor changed the database since.
        Row stored;
        bool found = false;
        const Row* whole = wholeRow(s);
        // wholeRow is used only when no change has been counted since this cursor last saw the
        // database; otherwise the row is read again by its key.
        if (whole && db->changeCount() == seen_) {
            stored = *whole;
        } else {
            if (!engine_->report(db->find(t, key, stored, found))) return false;
            if (!found) return failWith(kEngineErrorBase + int(Err::Invalid), "The record was deleted");
        }
        // The row is padded or cut to the table's column count before the edited fields are
        // placed.
        stored.resize(t.columns.size());
        for (size_t i = 0; i < columns_.size(); ++i)
            if (set_[i] && columns_[i].src == int(s) && !(pending_[i] == original_[i]))
                stored[size_t(columns_[i].col)] = pending_[i];
        bool ok = engine_->report(db->update(t.name, key, stored, found));
        // The count is recorded even on failure, so this cursor's own write alone does not force a
        // re-read next time.
        seen_ = db->changeCount();
        if (!ok) return false;
        if (!found) return failWith(kEngineErrorBase + int(Err::Invalid), "The record was deleted");
        // Sources are written one at a time, so a failure on a later source leaves earlier ones
        // written.
        this->stored(s, std::move(stored));
    }
    return true;
}

bool EditingCursor::deleteRecord() {
    // Deletion needs exactly one source table.
    if (!editable_ || tables_.size() != 1) return failWith(kErrInvalid, "Only rows of one table can be deleted");
    if (!current()) return failWith(kEngineErrorBase + int(Err::Invalid), "No current record");
    editing_ = false;
    bool found = false;
    Database* db = engine_->database();
    bool ok = engine_->report(db->remove(tables_[0]->name, identityOf(0), found));
    seen_ = db->changeCount();
    if (!ok) return false;
    removed();
    return true;
}

std::unique_ptr<RecordCursor> MakeHeldCursor(BuiltinEngine* engine, std::vector<TableInfo*> tables,
                                             std::vector<ResultColumn> columns, std::vector<HeldRow> rows,
                                             size_t identityAt, bool editable) {
    return std::make_unique<HeldCursor>(engine, std::move(tables), std::move(columns), std::move(rows), identityAt,
                                        editable);
}

}  // namespace sql
}  // namespace db
}  // namespace vx
