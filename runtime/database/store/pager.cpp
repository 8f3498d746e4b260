#include "runtime/database/store/pager.h"

#include <algorithm>
#include <cstring>

#include "runtime/database/store/bytes.h"
#include "runtime/database/store/record.h"

namespace vx {
namespace db {
namespace {

// Rollback journal layout (all big-endian):
//   header: "VXDBJRNL", u32 version, u32 page size, u32 page count before the
//           transaction, the 64-byte file header before the transaction,
//           u32 checksum of the preceding bytes;
//   then one entry per page at its first change: u32 page number, the
//           8192-byte before-image, u32 checksum (seeded with the header's).
constexpr char kJournalMagic[8] = {'V', 'X', 'D', 'B', 'J', 'R', 'N', 'L'};
constexpr uint32_t kJHVersion = 8;
constexpr uint32_t kJHPageSize = 12;
constexpr uint32_t kJHPageCount = 16;
constexpr uint32_t kJHHeader = 20;
constexpr uint32_t kJHChecksum = kJHHeader + kHeaderSize;
constexpr uint32_t kJournalHeader = kJHChecksum + 4;
constexpr uint32_t kJEntry = 4 + kPageSize + 4;

// FNV-1a over 32-bit big-endian words (a trailing partial word byte by byte).
uint32_t checksum(uint32_t seed, const uint8_t* p, size_t n) {
    uint32_t h = seed ^ 2166136261u;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) h = (h ^ get32(p + i)) * 16777619u;
    for (; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

uint64_t pageOffset(uint32_t no) { return kHeaderSize + uint64_t(no) * kPageSize; }

}  // namespace

PageRef& PageRef::operator=(PageRef&& o) noexcept {
    if (this != &o) {
        reset();
        pager_ = o.pager_;
        page_ = o.page_;
        o.page_ = nullptr;
    }
    return *this;
}

void PageRef::reset() {
    if (page_) pager_->unpin(page_);
    page_ = nullptr;
}

Pager::~Pager() {
    if (file_ && txnOpen_) rollback();
    dropCache();
}

void Pager::encodeHeader(uint8_t* hdr, uint32_t generation, uint32_t txnFlag) const {
    std::memset(hdr, 0, kHeaderSize);
    put32(hdr + kHdrMagic, kMagic);
    put32(hdr + kHdrVersion, kVersion);
    put32(hdr + kHdrGeneration, generation);
    put32(hdr + kHdrTxnOpen, txnFlag);
    put32(hdr + kHdrNextObject, nextObject_);
    put32(hdr + kHdrCatalogRoot, catalogRoot_);
}

Status Pager::writeHeader(uint32_t txnFlag) {
    uint8_t hdr[kHeaderSize];
    encodeHeader(hdr, generation_, txnFlag);
    if (!file_->write(0, hdr, kHeaderSize)) return ioError("writing the file header");
    return Status();
}

Status Pager::create(Vfs& vfs, const std::string& path) {
    vfs_ = &vfs;
    path_ = path;
    if (vfs.exists(path)) return Status(Err::Exists, "Unable to create the database file because it already exists");
    file_ = vfs.open(path, OpenMode::Create);
    if (!file_) return ioError("cannot create " + path);
    if (vfs.exists(journalPath())) vfs.remove(journalPath());
    generation_ = 0;
    nextObject_ = 1;
    catalogRoot_ = 0;
    uint8_t hdr[kHeaderSize];
    encodeHeader(hdr, 0, 0);
    std::vector<uint8_t> page(kPageSize, 0);
    put32(page.data() + kPgType, kCatalogLeaf);
    put32(page.data() + kPgChain, kNoPage);
    if (!file_->write(0, hdr, kHeaderSize) || !file_->write(kHeaderSize, page.data(), kPageSize) || !file_->sync())
        return ioError("writing the new database");
    pageCount_ = 1;
    generation_ = 1;
    index_.assign(1, nullptr);
    return Status();
}

Status Pager::open(Vfs& vfs, const std::string& path, bool readOnly, Recovery& recovered) {
    vfs_ = &vfs;
    path_ = path;
    recovered = Recovery::None;
    if (!readOnly) file_ = vfs.open(path, OpenMode::ReadWrite);
    if (!file_) {
        file_ = vfs.open(path, OpenMode::ReadOnly);
        readOnly_ = true;
    }
    if (!file_) return ioError("cannot open " + path);

    uint8_t hdr[kHeaderSize];
    long long n = file_->read(0, hdr, kHeaderSize);
    if (n != kHeaderSize || get32(hdr + kHdrMagic) != kMagic || get32(hdr + kHdrVersion) != kVersion)
        return Status(Err::NotDatabase, "not a database file");
    bool flag = get32(hdr + kHdrTxnOpen) != 0;
    bool journalExists = vfs.exists(journalPath());
    if (flag && journalExists && readOnly_) {
        bool found = false;
        Status s = overlayJournal(found, hdr);
        if (!s) return s;
        if (found) {
            recovered = Recovery::JournalOverlay;
            flag = false;
        }
    } else if (flag && journalExists) {
        bool found = false;
        Status s = recoverFromJournal(found);
        if (!s) return s;
        if (found) {
            recovered = Recovery::Journal;
            n = file_->read(0, hdr, kHeaderSize);
            if (n != kHeaderSize) return ioError("reading the recovered header");
            flag = false;
        }
    } else if (!flag && journalExists && !readOnly_) {
        vfs.remove(journalPath());  // left by a transaction that committed or never began
    }

    uint64_t size = 0;
    if (!file_->size(size)) return ioError("reading the file size");
    if (size < kHeaderSize + kPageSize) return corrupt("file shorter than one page");
    uint64_t pages = (size - kHeaderSize) / kPageSize;
    // Pages the interrupted transaction added are not part of the committed file.
    if (recovered == Recovery::JournalOverlay) pages = std::min<uint64_t>(pages, journalPageCount_);
    if (pages > 0xFFFFFFF0u) return corrupt("file too large");
    pageCount_ = uint32_t(pages);
    nextObject_ = get32(hdr + kHdrNextObject);
    catalogRoot_ = get32(hdr + kHdrCatalogRoot);
    if (catalogRoot_ >= pageCount_) return corrupt("catalog root beyond the file");
    index_.assign(pageCount_, nullptr);
    uint32_t stored = get32(hdr + kHdrGeneration);
    if (flag) {
        // No journal: the interrupted transaction is undone by its generation
        // marks (Database::open), or the file is only read.
        generation_ = stored;
        recovered = readOnly_ ? Recovery::ReadOnlyFallback : Recovery::Generation;
    } else if (recovered == Recovery::JournalOverlay) {
        generation_ = stored;
    } else {
        generation_ = stored + 1;
    }
    return Status();
}

struct Pager::Journal {
    std::unique_ptr<File> owned;  // when opened here, not the transaction's own
    File* file = nullptr;
    uint64_t size = 0;
    uint8_t header[kJournalHeader] = {};
    uint32_t pageCount = 0;  // of the file before the transaction
};

Status Pager::recoverFromJournal(bool& found) {
    found = false;
    Journal j;
    Status s = openJournal(OpenMode::ReadWrite, j);
    if (!s || !j.file) return s;
    s = restoreJournal(j);
    if (!s) return s;
    j.owned.reset();
    vfs_->remove(journalPath());
    found = true;
    return Status();
}

Status Pager::overlayJournal(bool& found, uint8_t* header) {
    found = false;
    Journal j;
    Status s = openJournal(OpenMode::ReadOnly, j);
    if (!s || !j.file) return s;
    // The restore's walk, into memory.
    s = walkJournal(j, [this](uint32_t no, const uint8_t* image) {
        overlay_[no].assign(image, image + kPageSize);
        return Status();
    });
    if (!s) return s;
    std::memcpy(header, j.header + kJHHeader, kHeaderSize);
    journalPageCount_ = j.pageCount;
    found = true;
    return Status();
}

// A journal belongs to the file when its header is whole and names no more
// pages than the file holds: a transaction only ever adds pages. One that
// does not belong leaves j.file empty.
Status Pager::openJournal(OpenMode mode, Journal& j) {
    std::unique_ptr<File> file = vfs_->open(journalPath(), mode);
    if (!file) return Status();
    if (!file->size(j.size)) return ioError("reading the journal size");
    uint8_t* h = j.header;
    if (j.size < kJournalHeader || file->read(0, h, kJournalHeader) != kJournalHeader) return Status();
    if (std::memcmp(h, kJournalMagic, 8) != 0 || get32(h + kJHVersion) != 1 || get32(h + kJHPageSize) != kPageSize ||
        checksum(0, h, kJHChecksum) != get32(h + kJHChecksum))
        return Status();
    uint64_t fileSize = 0;
    if (!file_->size(fileSize)) return ioError("reading the file size");
    const uint64_t pagesNow = fileSize < kHeaderSize ? 0 : (fileSize - kHeaderSize) / kPageSize;
    j.pageCount = get32(h + kJHPageCount);
    if (j.pageCount == 0 || j.pageCount > pagesNow) return Status();
    j.owned = std::move(file);
    j.file = j.owned.get();
    return Status();
}

// Writes the page images back and the saved header (the one before the
// transaction began), cutting the pages the transaction added.
Status Pager::restoreJournal(Journal& j) {
    Status s = walkJournal(j, [this](uint32_t no, const uint8_t* image) {
        return file_->write(pageOffset(no), image, kPageSize) ? Status() : ioError("restoring a page");
    });
    if (!s) return s;
    if (!file_->truncate(pageOffset(j.pageCount)) || !file_->write(0, j.header + kJHHeader, kHeaderSize) ||
        !file_->sync())
        return ioError("restoring the file");
    return Status();
}

// Hands each page image of the journal to `use` in order, up to the first
// entry whose checksum fails (a torn tail: it was never synced, so its page
// was never written); pages past the saved page count are skipped.
Status Pager::walkJournal(Journal& j, const std::function<Status(uint32_t, const uint8_t*)>& use) {
    const uint32_t seed = get32(j.header + kJHChecksum);
    std::vector<uint8_t> e(kJEntry);
    for (uint64_t off = kJournalHeader; off + kJEntry <= j.size; off += kJEntry) {
        if (j.file->read(off, e.data(), kJEntry) != kJEntry) return ioError("reading the journal");
        if (checksum(seed, e.data(), 4 + kPageSize) != get32(e.data() + 4 + kPageSize)) break;
        const uint32_t no = get32(e.data());
        if (no >= j.pageCount) continue;
        Status s = use(no, e.data() + 4);
        if (!s) return s;
    }
    return Status();
}

Status Pager::close() {
    Status s;
    if (file_ && txnOpen_) s = commit();
    if (!s) return s;
    dropCache();
    file_.reset();
    return Status();
}

void Pager::lruRemove(Page* p) {
    if (p->lruPrev)
        p->lruPrev->lruNext = p->lruNext;
    else
        lruHead_ = p->lruNext;
    if (p->lruNext)
        p->lruNext->lruPrev = p->lruPrev;
    else
        lruTail_ = p->lruPrev;
    p->lruPrev = p->lruNext = nullptr;
}

void Pager::lruTouch(Page* p) {
    if (lruHead_ == p) return;
    if (p->lruPrev || p->lruNext || lruTail_ == p) lruRemove(p);
    p->lruNext = lruHead_;
    if (lruHead_) lruHead_->lruPrev = p;
    lruHead_ = p;
    if (!lruTail_) lruTail_ = p;
}

void Pager::dropCache() {
    for (Page* p = lruHead_; p;) {
        Page* next = p->lruNext;
        delete p;
        p = next;
    }
    lruHead_ = lruTail_ = nullptr;
    std::fill(index_.begin(), index_.end(), nullptr);
    cached_ = 0;
}

Status Pager::evictIfNeeded() {
    Page* p = lruTail_;
    while (cached_ >= capacity_ && p) {
        Page* prev = p->lruPrev;
        if (p->pins == 0) {
            if (p->dirty) {
                Status s = writeBack(p);
                if (!s) return s;
            }
            lruRemove(p);
            index_[p->no] = nullptr;
            if (spare_)
                delete p;
            else
                spare_.reset(p);
            --cached_;
        }
        p = prev;
    }
    return Status();
}

Page* Pager::takePage(uint32_t no) {
    Page* p = spare_ ? spare_.release() : new Page;
    p->no = no;
    p->dirty = false;
    p->pins = 0;
    p->parsed = false;
    p->prefixed = false;
    p->lruPrev = p->lruNext = nullptr;
    p->lastUse = 0;
    return p;
}

void Pager::cleanLeaf(Page* p) {
    if (get32(p->data + kPgType) != kTableLeaf) return;
    std::vector<uint16_t> offs;
    if (!parsePage(p->data, p->no, offs)) return;  // reported when the records are used
    uint32_t used = get16(p->data + kPgUsed);
    uint32_t end = kPageHeader + used, w = kPageHeader;
    uint32_t current = generation_ & kGenMask;
    bool cut = false;
    for (uint16_t off : offs) {
        uint8_t* rec = p->data + off;
        uint32_t len = get16(rec);
        if (rec[kRecStatus] == kDeleted && recordGeneration(rec) != current) {
            cut = true;
            continue;
        }
        if (w != off) std::memmove(p->data + w, rec, len);
        w += len;
    }
    if (!cut) {
        p->offsets = std::move(offs);  // spares parsing the page again
        p->parsed = true;
        p->prefixed = false;
        return;
    }
    std::memset(p->data + w, 0, end - w);
    put16(p->data + kPgUsed, w - kPageHeader);
    p->parsed = false;
}

Status Pager::get(uint32_t no, PageRef& out) {
    if (no >= pageCount_) return corrupt("page " + std::to_string(no) + " beyond the end of the file");
    Page* p = index_[no];
    if (!p) {
        Status s = evictIfNeeded();
        if (!s) return s;
        std::unique_ptr<Page> fresh(takePage(no));
        auto before = overlay_.find(no);
        if (before != overlay_.end()) {
            std::memcpy(fresh->data, before->second.data(), kPageSize);
        } else {
            long long n = file_->read(pageOffset(no), fresh->data, kPageSize);
            if (n < 0) return ioError("reading page " + std::to_string(no));
            if (n != kPageSize) return corrupt("short read of page " + std::to_string(no));
        }
        p = fresh.release();
        cleanLeaf(p);
        index_[no] = p;
        ++cached_;
    }
    // A page used again soon after its last move keeps its place: relinking
    // on every use costs more than the order it would refine.
    ++useClock_;
    if (useClock_ - p->lastUse > capacity_ / 8 || p->lruPrev == nullptr) {
        lruTouch(p);
        p->lastUse = useClock_;
    }
    ++p->pins;
    out = PageRef(this, p);
    return Status();
}

Status Pager::records(Page* p, const std::vector<uint16_t>*& out) {
    if (!p->parsed) {
        p->prefixed = false;
        Status s = parsePage(p->data, p->no, p->offsets);
        if (!s) return s;
        p->parsed = true;
    }
    out = &p->offsets;
    return Status();
}

Status Pager::begin() {
    if (txnOpen_) return Status();
    return beginTransaction();
}

Status Pager::beginTransaction() {
    if (readOnly_) return Status(Err::ReadOnly, "the database is read-only");
    if (vfs_->exists(journalPath())) vfs_->remove(journalPath());
    uint8_t h[kJournalHeader] = {};
    std::memcpy(h, kJournalMagic, 8);
    put32(h + kJHVersion, 1);
    put32(h + kJHPageSize, kPageSize);
    put32(h + kJHPageCount, pageCount_);
    if (file_->read(0, savedHeader_, kHeaderSize) != kHeaderSize) return ioError("reading the file header");
    std::memcpy(h + kJHHeader, savedHeader_, kHeaderSize);
    journalSeed_ = checksum(0, h, kJHChecksum);
    put32(h + kJHChecksum, journalSeed_);
    journal_ = vfs_->open(journalPath(), OpenMode::Create);
    if (!journal_) return ioError("cannot create the journal");
    if (!journal_->write(0, h, kJournalHeader) || !journal_->sync()) {
        journal_.reset();
        vfs_->remove(journalPath());
        return ioError("writing the journal");
    }
    Status s = writeHeader(1);
    if (s && !file_->sync()) s = ioError("syncing the file header");
    if (!s) {
        // The flag may or may not have reached the file; the journal restores either way.
        return s;
    }
    txnOpen_ = true;
    savedPageCount_ = pageCount_;
    journaled_.assign(pageCount_, false);
    journalSize_ = kJournalHeader;
    journalSynced_ = true;
    modifiedHead_ = kNoPage;
    return Status();
}

Status Pager::journalPage(Page* p) {
    std::vector<uint8_t> e(kJEntry);
    put32(e.data(), p->no);
    std::memcpy(e.data() + 4, p->data, kPageSize);
    put32(e.data() + 4 + kPageSize, checksum(journalSeed_, e.data(), 4 + kPageSize));
    if (!journal_->write(journalSize_, e.data(), kJEntry)) return ioError("writing the journal");
    journalSize_ += kJEntry;
    journaled_[p->no] = true;
    journalSynced_ = false;
    return Status();
}

Status Pager::markModified(Page* p) {
    if (p->dirty) return Status();
    if (readOnly_) return Status(Err::ReadOnly, "the database is read-only");
    if (!txnOpen_) {
        Status s = beginTransaction();
        if (!s) return s;
    }
    if (p->no < savedPageCount_ && !journaled_[p->no]) {
        Status s = journalPage(p);
        if (!s) return s;
    }
    p->dirty = true;
    if (get32(p->data + kPgGeneration) != generation_) {
        put32(p->data + kPgGeneration, generation_);
        put32(p->data + kPgChain, modifiedHead_);
        modifiedHead_ = p->no;
    }
    return Status();
}

Status Pager::allocate(uint32_t type, PageRef& out) {
    if (readOnly_) return Status(Err::ReadOnly, "the database is read-only");
    if (!txnOpen_) {
        Status s = beginTransaction();
        if (!s) return s;
    }
    if (pageCount_ >= 0xFFFFFFF0u) return Status(Err::TooLong, "the database file is full");
    Status s = evictIfNeeded();
    if (!s) return s;
    Page* p = takePage(pageCount_++);
    std::memset(p->data, 0, kPageSize);
    put32(p->data + kPgType, type);
    put32(p->data + kPgNumber, p->no);
    index_.push_back(p);
    ++cached_;
    lruTouch(p);
    ++p->pins;
    out = PageRef(this, p);
    return markModified(p);
}

Status Pager::writeBack(Page* p) {
    if (p->no < savedPageCount_ && !journalSynced_) {
        if (!journal_->sync()) return ioError("syncing the journal");
        journalSynced_ = true;
    }
    if (!file_->write(pageOffset(p->no), p->data, kPageSize)) return ioError("writing page " + std::to_string(p->no));
    p->dirty = false;
    return Status();
}

Status Pager::commit() {
    if (!txnOpen_) return Status();
    std::vector<Page*> dirty;
    for (Page* p = lruHead_; p; p = p->lruNext)
        if (p->dirty) dirty.push_back(p);
    std::sort(dirty.begin(), dirty.end(), [](Page* a, Page* b) { return a->no < b->no; });
    for (Page* p : dirty) {
        Status s = writeBack(p);
        if (!s) return s;
    }
    if (!file_->sync()) return ioError("syncing the file");
    Status s = writeHeader(0);
    if (!s) return s;
    if (!file_->sync()) return ioError("syncing the file header");
    journal_.reset();
    vfs_->remove(journalPath());
    ++generation_;
    txnOpen_ = false;
    modifiedHead_ = kNoPage;
    return Status();
}

Status Pager::rollback() {
    if (!txnOpen_) return Status();
    dropCache();
    Journal j;
    j.file = journal_.get();
    j.size = journalSize_;
    if (j.file->read(0, j.header, kJournalHeader) != kJournalHeader) return ioError("reading the journal");
    j.pageCount = get32(j.header + kJHPageCount);
    Status s = restoreJournal(j);
    if (!s) return s;
    journal_.reset();
    vfs_->remove(journalPath());
    pageCount_ = savedPageCount_;
    index_.assign(pageCount_, nullptr);
    nextObject_ = get32(savedHeader_ + kHdrNextObject);
    catalogRoot_ = get32(savedHeader_ + kHdrCatalogRoot);
    ++generation_;
    txnOpen_ = false;
    modifiedHead_ = kNoPage;
    return Status();
}

}  // namespace db
}  // namespace vx
