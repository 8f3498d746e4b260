// The rollback journal beside a database file ("<path>-journal"): the
// journal a transaction writes (the file header and page count before it
// began, then each page's before-image at its first change), and a journal
// read back to restore the file or to stand in for it.
//
// Layout (all big-endian):
//   header: "VXDBJRNL", u32 version (2), u32 page size, u32 page count before
//           the transaction, the 64-byte file header before the transaction,
//           the 64-byte file header the transaction wrote (flag set), u32
//           checksum of the preceding bytes;
//   then u32 count of entries synced so far and u32 checksum of it (seeded
//           with the header's), rewritten before each sync;
//   then one entry per page at its first change: u32 page number, the
//           8192-byte before-image, u32 checksum (seeded with the header's).
// A journal belongs to a file whose header is the one the transaction
// wrote and which holds at least the pages it held before; it is applied
// only when its header and every synced entry check out.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/database/store/file.h"
#include "runtime/database/store/format.h"
#include "runtime/database/store/status.h"

namespace vx {
namespace db {

constexpr uint32_t kJHVersion = 8;
constexpr uint32_t kJHPageSize = 12;
constexpr uint32_t kJHPageCount = 16;
constexpr uint32_t kJHHeader = 20;
constexpr uint32_t kJHTxnHeader = kJHHeader + kHeaderSize;
constexpr uint32_t kJHChecksum = kJHTxnHeader + kHeaderSize;
constexpr uint32_t kJHSynced = kJHChecksum + 4;
constexpr uint32_t kJHSyncedChecksum = kJHSynced + 4;
constexpr uint32_t kJournalHeader = kJHSyncedChecksum + 4;
constexpr uint32_t kJEntry = 4 + kPageSize + 4;

inline std::string journalPathOf(const std::string& path) { return path + "-journal"; }

// The journal of the open transaction.
class JournalWriter {
public:
    // Replaces any journal beside the file with one holding only the header:
    // the file's header before the transaction and the one it writes now.
    Status begin(Vfs& vfs, const std::string& path, uint32_t pageCount, const uint8_t* fileHeader,
                 const uint8_t* txnHeader);
    Status append(uint32_t no, const uint8_t* image);
    // Syncs what was appended since the last sync.
    Status sync();
    bool synced() const { return synced_; }
    // Closes and deletes the journal.
    void discard(Vfs& vfs, const std::string& path);
    File* file() const { return file_.get(); }
    uint64_t size() const { return size_; }

private:
    std::unique_ptr<File> file_;
    uint64_t size_ = 0;
    uint32_t seed_ = 0;
    uint32_t entries_ = 0;
    bool synced_ = true;
    std::vector<uint8_t> entry_;  // one entry's bytes, kept between appends
};

// A journal read back.
struct JournalImage {
    std::unique_ptr<File> owned;  // when opened here, not the transaction's own
    File* file = nullptr;
    uint64_t size = 0;
    uint8_t header[kJournalHeader] = {};
    uint32_t pageCount = 0;  // of the file before the transaction
    uint32_t entries = 0;    // entries to apply
    const uint8_t* fileHeader() const { return header + kJHHeader; }
};

// Opens the journal beside `path` for a file of `fileSize` bytes whose
// header is `fileHeader`, and checks it whole. None leaves j.file empty;
// one that does not belong to the file or is damaged is reported in
// `refused` (why), with j.file empty.
Status openJournal(Vfs& vfs, const std::string& path, OpenMode mode, uint64_t fileSize, const uint8_t* fileHeader,
                   JournalImage& j, std::string& refused);
// The transaction's own journal as written so far.
Status reopenJournal(const JournalWriter& w, JournalImage& j);

// Hands each of the journal's entries to apply (j.entries) to `use` in
// order; pages past the saved page count are skipped. Entries written after
// the last sync are not among them: their pages never reached the file.
Status walkJournal(JournalImage& j, const std::function<Status(uint32_t, const uint8_t*)>& use);

}  // namespace db
}  // namespace vx
