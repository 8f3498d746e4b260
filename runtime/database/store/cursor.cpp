// A cursor over a table: tree cursor moves that catch up with changes made
// through the database meanwhile.
#include "runtime/database/store/database.h"

#include "runtime/database/store/bytes.h"
#include "runtime/database/store/record.h"
#include "runtime/database/store/tablewalk.h"

namespace vx {
namespace db {
// Every cursor call goes through here. It fails once the database is closed or broken, or when the
// table's root has become kNoPage. When db_->changes_ has moved, the tree cursor is marked stale
// so that its next move finds the position again by key.
Status Cursor::sync() {
    Status s = db_->usable(false);
    if (!s) return s;
    if (table_->tree.root == kNoPage) return Status(Err::NoTable, "the table was rolled back");
    if (generation_ != db_->changes_) {
        tc_.treeChanged();
        generation_ = db_->changes_;
    }
    return Status();
}

// step points to a TreeCursor member, so one body serves first, last, next and prev; the step runs
// only after sync succeeds.
Status Cursor::move(Status (TreeCursor::*step)()) {
    Status s = sync();
    if (s) s = (tc_.*step)();
    return s;
}

Status Cursor::first() { return move(&TreeCursor::first); }
Status Cursor::last() { return move(&TreeCursor::last); }
Status Cursor::next() { return move(&TreeCursor::next); }
Status Cursor::prev() { return move(&TreeCursor::prev); }

Status Cursor::seek(const std::vector<Value>& key, Seek op) {
    Status s = sync();
    if (!s) return s;
    std::string k;
    // The key values are encoded the way the table's tree orders them before the tree seek.
    s = db_->keyFor(*table_, key, k);
    if (!s) return s;
    return tc_.seek(k, op);
}

Status Cursor::row(Row& out, uint32_t* rowId) {
    Status s = sync();
    if (!s) return s;
    uint32_t id;
    s = decodeCurrent(tc_, table_->columns.size(), id, out);
    if (!s) return s;
    if (rowId) *rowId = id;
    return db_->readLongValues(out);
}

Status Cursor::row(Row& out, uint32_t* rowId, const std::vector<uint8_t>& columns) {
    Status s = sync();
    if (!s) return s;
    PageRef page;
    const uint8_t* rec;
    size_t len;
    s = tc_.record(page, rec, len);
    if (!s) return s;
    uint32_t id;
    s = decodeColumns(rec, len, table_->columns.size(), columns, id, out);
    // The leaf's pin is dropped once the chosen columns are decoded, before the long values are
    // read.
    page.reset();
    if (!s) return s;
    if (rowId) *rowId = id;
    return db_->readLongValues(out);
}

Status Cursor::erase() {
    Database::ChangeGuard guard(*db_);
    Status s = sync();
    if (s) s = db_->writable(*table_);
    if (!s) return s;
    PageRef page;
    const uint8_t* rec;
    size_t len;
    s = tc_.record(page, rec, len);
    if (!s) return s;
    // eraseAt takes the record's byte offset within the pinned leaf.
    uint16_t off = uint16_t(rec - page->data);
    return db_->track(db_->eraseAt(*table_, page, off));
}

Status Cursor::update(const Row& row) {
    Status s = sync();
    if (!s) return s;
    uint32_t id;
    Row old;
    s = decodeCurrent(tc_, table_->columns.size(), id, old);
    if (!s) return s;
    std::vector<Value> key;
    // A table without key columns is addressed by its row id, as a 32-bit integer value.
    if (table_->key.empty()) {
        key.push_back(Value::integer(int32_t(id)));
    } else {
        for (int k : table_->key) key.push_back(old[size_t(k)]);
    }
    bool found;
    // The change goes through the database by key, not in place. A row deleted meanwhile comes
    // back as found false and is reported as Invalid.
    s = db_->update(table_->name, key, row, found);
    if (s && !found) return Status(Err::Invalid, "the record under the cursor was deleted");
    return s;
}

}  // namespace db
}  // namespace vx
