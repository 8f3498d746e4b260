// Opening, creating, committing, rolling back and closing a database file,
// and the recovery of a transaction interrupted without a journal.
#include "runtime/database/store/database.h"

#include "runtime/database/store/btreenode.h"
#include "runtime/database/store/bytes.h"
#include "runtime/database/store/record.h"
#include "runtime/database/store/tablewalk.h"

namespace vx {
namespace db {
Status Database::create(Vfs& vfs, const std::string& path, std::unique_ptr<Database>& out) {
    out.reset();
    std::unique_ptr<Database> db(new Database);
    Status s = db->pager_.create(vfs, path);
    if (!s) {
        // An existing file is left untouched; any other failure removes the partly created file.
        if (s.code != Err::Exists) {
            db.reset();
            vfs.remove(path);
        }
        return s;
    }
    db->bootstrap();
    db->open_ = true;
    s = db->createSystemTables();
    // The system tables are committed before the database is handed out, so a new file always
    // holds them.
    if (s) s = db->commit();
    if (!s) {
        db.reset();  // rolls back, closes the file
        vfs.remove(path);
        vfs.remove(path + "-journal");
        return s;
    }
    out = std::move(db);
    return Status();
}

Status Database::open(Vfs& vfs, const std::string& path, std::unique_ptr<Database>& out, bool readOnly) {
    out.reset();
    std::unique_ptr<Database> db(new Database);
    Status s = db->pager_.open(vfs, path, readOnly, db->recovery_);
    if (!s) return s;
    db->bootstrap();
    db->open_ = true;
    // Generation recovery means a transaction was interrupted. Its undo, the schema load and the
    // full check commit together. If any of them fails, the file is left as it was and opened
    // again read-only, with recovery_ set to ReadOnlyFallback.
    if (db->recovery_ == Pager::Recovery::Generation) {
        s = db->undoInterrupted();
        if (s) s = db->loadSchema();
        if (s) s = db->check();
        if (s) s = db->pager_.commit();
        if (!s) {
            // The undone transaction does not check out: leave the file as it
            // was and only read it.
            db->pager_.rollback();
            db.reset();
            s = open(vfs, path, out, true);
            if (s && out) out->recovery_ = Pager::Recovery::ReadOnlyFallback;
            return s;
        }
        out = std::move(db);
        return Status();
    }
    s = db->loadSchema();
    if (!s) return s;
    out = std::move(db);
    return Status();
}

Database::~Database() = default;

// Undoes, inside a new transaction, what the interrupted generation wrote. Only pages whose header
// carries the current generation are visited. In them, each record of that generation flips: live
// records become deleted, which undoes inserts, and deleted ones become live, which undoes
// deletes.
Status Database::undoInterrupted() {
    Status s = pager_.begin();
    if (!s) return s;
    uint32_t g = pager_.generation();
    for (uint32_t n = 0; n < pager_.pageCount(); ++n) {
        PageRef p;
        s = pager_.get(n, p);
        if (!s) return s;
        if (get32(p->data + kPgGeneration) != g) continue;
        const std::vector<uint16_t>* offs;
        s = nodeRecords(p.get(), offs);
        if (!s) return s;
        for (uint16_t off : *offs) {
            uint8_t* rec = p->data + off;
            // Records store the generation masked, so g is compared through kGenMask.
            if (recordGeneration(rec) != (g & kGenMask)) continue;
            // Each page is marked modified before any record on it is rewritten.
            s = pager_.markModified(p.get());
            if (!s) return s;
            setRecordStatus(rec, recordLive(rec) ? kDeleted : kLive, 0);
        }
    }
    return Status();
}

// The checks run in order: closed, then broken, then, for writes only, read-only and a half-failed
// change.
Status Database::usable(bool writing) {
    if (!open_) return Status(Err::Closed, "the database is not open");
    if (broken_) return Status(Err::Closed, "the database failed to roll back and must be reopened");
    if (writing && pager_.readOnly()) return Status(Err::ReadOnly, "the database is read-only");
    if (writing && failed_) return Status(Err::Invalid, "a change failed half-way: roll the transaction back");
    return Status();
}

Status Database::commit() {
    Status s = usable(false);
    if (!s) return s;
    // failed_ is checked here directly, since usable(false) skips it.
    if (failed_) return Status(Err::Invalid, "a change failed half-way: roll the transaction back");
    return pager_.commit();
}

Status Database::rollback() {
    if (!open_) return Status(Err::Closed, "the database is not open");
    if (broken_) return Status(Err::Closed, "the database failed to roll back and must be reopened");
    Status s = pager_.rollback();
    // changes_ rises even when the rollback fails, so open cursors find their positions again on
    // their next move.
    ++changes_;
    if (!s) {
        // Once broken_ is set, every call except close fails until the database is reopened.
        broken_ = true;
        return s;
    }
    failed_ = false;
    // The schema is reloaded, since the rollback can undo table creations.
    return loadSchema();
}

Status Database::close() {
    if (!open_) return Status();
    if (!broken_ && !failed_) {
        Status s = pager_.close();
        if (!s) return s;
    } else {
        // A broken or half-failed transaction is rolled back before closing; errors here are
        // ignored, so open_ still clears.
        pager_.rollback();
        pager_.close();
    }
    open_ = false;
    return Status();
}

Status Database::check() {
    Status s = usable(false);
    if (!s) return s;
    // One visited vector, sized to the page count, is shared by every tree, so a page reached from
    // two trees fails the check.
    std::vector<bool> visited(pager_.pageCount(), false);
    // Catalog records are not decoded; the rowCheck here accepts any record.
    s = treeCheck(catalog_, visited, [](const uint8_t*, size_t) { return Status(); });
    if (!s) return s;
    std::vector<TableInfo*> all{&sysTables_, &sysFields_, &sysBlob_};
    for (auto& t : tables_) all.push_back(t.get());
    for (TableInfo* t : all) {
        size_t n = t->columns.size();
        // Each table row is decoded with that table's column count.
        s = treeCheck(t->tree, visited, [n](const uint8_t* rec, size_t len) {
            uint32_t rowId;
            Row r;
            return decodeRow(rec, len, n, rowId, r);
        });
        if (!s) return s;
    }
    return Status();
}

}  // namespace db
}  // namespace vx
