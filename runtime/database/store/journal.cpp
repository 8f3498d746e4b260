/*
 * Writes and reads back the rollback journal. JournalWriter::begin lays down a checksummed header
 * and syncs it, append adds one page's before-image with its own checksum seeded by the header's,
 * and sync rewrites the count of durable entries before flushing. On reopen after a crash,
 * openJournal checks the header, its tie to the current file and every synced entry before handing
 * the file over, while reopenJournal takes the writer's own open file. walkJournal then feeds each
 * entry below the saved page count to a caller, which writes it back or keeps it in memory.
 */
#include "runtime/database/store/journal.h"

#include <cstring>
#include <vector>

#include "runtime/database/store/bytes.h"

namespace vx {
namespace db {
namespace {

constexpr char kJournalMagic[8] = {'V', 'X', 'D', 'B', 'J', 'R', 'N', 'L'};
constexpr uint32_t kJournalVersion = 2;

// FNV-1a over 32-bit big-endian words (a trailing partial word byte by byte).
uint32_t checksum(uint32_t seed, const uint8_t* p, size_t n) {
    // Seeding the start value ties every entry checksum to its journal's header checksum, so an
    // entry lifted from another journal is unlikely to verify.
    uint32_t h = seed ^ 2166136261u;
    size_t i = 0;
    // Whole words are read big-endian through get32, so the sum does not depend on host byte
    // order.
    for (; i + 4 <= n; i += 4) h = (h ^ get32(p + i)) * 16777619u;
    for (; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// The count of synced entries and its checksum.
void putSynced(uint8_t* p, uint32_t seed, uint32_t entries) {
    // Eight bytes: the count, then a checksum of those four count bytes alone, seeded with the
    // header checksum; openJournal verifies it the same way.
    put32(p, entries);
    put32(p + 4, checksum(seed, p, 4));
}

}  // namespace

Status JournalWriter::begin(Vfs& vfs, const std::string& path, uint32_t pageCount, const uint8_t* fileHeader,
                           const uint8_t* txnHeader) {
    const std::string name = journalPathOf(path);
    // Create refuses an existing name, so any leftover journal is removed first.
    if (vfs.exists(name)) vfs.remove(name);
    uint8_t h[kJournalHeader] = {};
    std::memcpy(h, kJournalMagic, 8);
    put32(h + kJHVersion, kJournalVersion);
    put32(h + kJHPageSize, kPageSize);
    put32(h + kJHPageCount, pageCount);
    std::memcpy(h + kJHHeader, fileHeader, kHeaderSize);
    std::memcpy(h + kJHTxnHeader, txnHeader, kHeaderSize);
    // The header checksum covers everything before it, both file headers included, and becomes the
    // seed of every later checksum.
    seed_ = checksum(0, h, kJHChecksum);
    put32(h + kJHChecksum, seed_);
    entries_ = 0;
    // A new journal claims zero synced entries, so a crash before the first sync applies nothing.
    putSynced(h + kJHSynced, seed_, 0);
    file_ = vfs.open(name, OpenMode::Create);
    if (!file_) return ioError("cannot create the journal");
    // The header is durable before this returns; on failure the partial journal is removed.
    if (!file_->write(0, h, kJournalHeader) || !file_->sync()) {
        file_.reset();
        vfs.remove(name);
        return ioError("writing the journal");
    }
    size_ = kJournalHeader;
    synced_ = true;
    return Status();
}

Status JournalWriter::append(uint32_t no, const uint8_t* image) {
    // The entry buffer is reused across appends rather than allocated per page.
    std::vector<uint8_t>& e = entry_;
    e.resize(kJEntry);
    put32(e.data(), no);
    std::memcpy(e.data() + 4, image, kPageSize);
    // The checksum covers the page number and the image, so a torn or misnumbered entry fails to
    // verify.
    put32(e.data() + 4 + kPageSize, checksum(seed_, e.data(), 4 + kPageSize));
    if (!file_->write(size_, e.data(), kJEntry)) return ioError("writing the journal");
    size_ += kJEntry;
    ++entries_;
    // An appended entry counts for recovery only once sync has rewritten the synced count.
    synced_ = false;
    return Status();
}

Status JournalWriter::sync() {
    // A no-op when nothing was appended since the last sync, so it can be called before every page
    // write-back.
    if (synced_) return Status();
    uint8_t count[8];
    putSynced(count, seed_, entries_);
    // The count is rewritten in place and one file sync makes both the new entries and their count
    // durable.
    if (!file_->write(kJHSynced, count, sizeof count) || !file_->sync()) return ioError("syncing the journal");
    synced_ = true;
    return Status();
}

void JournalWriter::discard(Vfs& vfs, const std::string& path) {
    file_.reset();
    vfs.remove(journalPathOf(path));
}

Status openJournal(Vfs& vfs, const std::string& path, OpenMode mode, uint64_t fileSize, const uint8_t* fileHeader,
                   JournalImage& j, std::string& refused) {
    std::unique_ptr<File> file = vfs.open(journalPathOf(path), mode);
    // No journal is not an error: j.file stays null.
    if (!file) return Status();
    if (!file->size(j.size)) return ioError("reading the journal size");
    uint8_t* h = j.header;
    // Each rejection below returns success with the reason in refused and j.file null, so the
    // caller proceeds as if no journal existed.
    if (j.size < kJournalHeader || file->read(0, h, kJournalHeader) != kJournalHeader) {
        refused = "its header is cut short";
        return Status();
    }
    if (std::memcmp(h, kJournalMagic, 8) != 0 || get32(h + kJHVersion) != kJournalVersion ||
        get32(h + kJHPageSize) != kPageSize || checksum(0, h, kJHChecksum) != get32(h + kJHChecksum) ||
        checksum(get32(h + kJHChecksum), h + kJHSynced, 4) != get32(h + kJHSyncedChecksum)) {
        refused = "its header is damaged";
        return Status();
    }
    // Example: a file of 64 + 3 * 8192 bytes holds 3 pages, so a journal that saved a count of 4
    // is refused.
    const uint64_t pagesNow = fileSize < kHeaderSize ? 0 : (fileSize - kHeaderSize) / kPageSize;
    j.pageCount = get32(h + kJHPageCount);
    // The journal must carry the header the transaction wrote, which is the one the file now has,
    // and a page count from 1 to pagesNow.
    if (std::memcmp(h + kJHTxnHeader, fileHeader, kHeaderSize) != 0 || j.pageCount == 0 || j.pageCount > pagesNow) {
        refused = "it belongs to another file";
        return Status();
    }
    // Every synced entry must be there and check out before any is used.
    j.entries = get32(h + kJHSynced);
    // Example: room for 2.5 entries after the header counts as 2 whole entries, so a synced count
    // of 3 refuses the journal.
    if ((j.size - kJournalHeader) / kJEntry < j.entries) {
        refused = "it is cut short";
        return Status();
    }
    const uint32_t seed = get32(h + kJHChecksum);
    std::vector<uint8_t> e(kJEntry);
    for (uint32_t i = 0; i < j.entries; ++i) {
        if (file->read(kJournalHeader + uint64_t(i) * kJEntry, e.data(), kJEntry) != kJEntry)
            return ioError("reading the journal");
        if (checksum(seed, e.data(), 4 + kPageSize) != get32(e.data() + 4 + kPageSize)) {
            refused = "an entry is damaged";
            return Status();
        }
    }
    // The file moves into j only after every check has passed.
    j.owned = std::move(file);
    j.file = j.owned.get();
    return Status();
}

Status reopenJournal(const JournalWriter& w, JournalImage& j) {
    j.file = w.file();
    j.size = w.size();
    if (j.file->read(0, j.header, kJournalHeader) != kJournalHeader) return ioError("reading the journal");
    j.pageCount = get32(j.header + kJHPageCount);
    // Unlike openJournal, this counts every entry appended, synced or not, instead of the synced
    // count in the header.
    j.entries = uint32_t((j.size - kJournalHeader) / kJEntry);  // written here, so whole
    return Status();
}

Status walkJournal(JournalImage& j, const std::function<Status(uint32_t, const uint8_t*)>& use) {
    std::vector<uint8_t> e(kJEntry);
    for (uint32_t i = 0; i < j.entries; ++i) {
        if (j.file->read(kJournalHeader + uint64_t(i) * kJEntry, e.data(), kJEntry) != kJEntry)
            return ioError("reading the journal");
        const uint32_t no = get32(e.data());
        // An entry numbered at or past the saved page count is skipped rather than handed on.
        if (no >= j.pageCount) continue;
        Status s = use(no, e.data() + 4);
        if (!s) return s;
    }
    return Status();
}

}  // namespace db
}  // namespace vx
