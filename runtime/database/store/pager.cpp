/*
 * Implements the Pager, a page cache over the database file with a rollback journal beside it. get
 * loads a page, from the journal overlay when one stands in and otherwise from the file, and pins
 * it through a PageRef. markModified journals a page's before-image at its first change in a
 * transaction and threads it onto the modified-page chain. Dirty pages reach the file on eviction
 * or at commit, each pre-existing one only after the journal is synced. The header's transaction
 * flag is set at begin and cleared at commit; open and rollback restore the file from a journal,
 * and a read-only open overlays it in memory instead.
 */
#include "runtime/database/store/pager.h"

#include <algorithm>
#include <cstring>

#include "runtime/database/store/bytes.h"
#include "runtime/database/store/journal.h"

namespace vx {
namespace db {
namespace {

// Example: page 2 sits at 64 + 2 * 8192 = 16448.
uint64_t pageOffset(uint32_t no) { return kHeaderSize + uint64_t(no) * kPageSize; }

}  // namespace

PageRef& PageRef::operator=(PageRef&& o) noexcept {
    if (this != &o) {
        // The pin this ref held is released before it takes o's page; o is emptied so its
        // destructor unpins nothing.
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
    // Destroying a pager mid-transaction restores the file from the journal, dropping the returned
    // status.
    if (file_ && txnOpen_) rollback();
    dropCache();
}

void Pager::encodeHeader(uint8_t* hdr, uint32_t generation, uint32_t txnFlag) const {
    // Bytes past the six fields stay zero, so equal state encodes to identical bytes, which
    // openJournal's whole-header comparison relies on.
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
    // The file gets generation 0 and the pager then uses 1, so the zeroed catalog leaf differs
    // from the current generation and is linked into the chain at its first change.
    encodeHeader(hdr, 0, 0);
    std::vector<uint8_t> page(kPageSize, 0);
    put32(page.data() + kPgType, kCatalogLeaf);
    put32(page.data() + kPgChain, kNoPage);
    // The header and catalog leaf are durable before create reports success.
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
    // When read-only is asked for, or the writable open fails, the file is opened read-only and
    // readOnly_ records it.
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
    // A nonzero flag means a transaction was open when the file was last written.
    bool flag = get32(hdr + kHdrTxnOpen) != 0;
    bool journalExists = vfs.exists(journalPath());
    // Read-only: the journal cannot be applied, so its before-images are held in memory and its
    // saved header replaces hdr.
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
    // At least the header and one page must be present.
    if (size < kHeaderSize + kPageSize) return corrupt("file shorter than one page");
    // A trailing partial page is dropped by the division.
    uint64_t pages = (size - kHeaderSize) / kPageSize;
    // Pages the interrupted transaction added are not part of the committed file.
    if (recovered == Recovery::JournalOverlay) pages = std::min<uint64_t>(pages, journalPageCount_);
    // The same cap as in allocate, keeping page numbers below kNoPage.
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
        // The generation stays at the stored value, which is the one the interrupted transaction
        // stamped on its pages.
        recovered = readOnly_ ? Recovery::ReadOnlyFallback : Recovery::Generation;
    } else if (recovered == Recovery::JournalOverlay) {
        generation_ = stored;
    } else {
        // A clean file starts a generation one past the stored one, so pages changed from now on
        // are told apart from those already on disk.
        generation_ = stored + 1;
    }
    return Status();
}

Status Pager::recoverFromJournal(bool& found) {
    found = false;
    uint64_t fileSize = 0;
    if (!file_->size(fileSize)) return ioError("reading the file size");
    JournalImage j;
    Status s = openJournal(*vfs_, path_, OpenMode::ReadWrite, fileSize, j);
    // With no journal or a refused one, found stays false and the status passes through; the
    // header keeps its flag.
    if (!s || !j.file) return s;
    s = restoreJournal(j);
    if (!s) return s;
    // The journal file is closed before it is removed.
    j.owned.reset();
    vfs_->remove(journalPath());
    found = true;
    return Status();
}

Status Pager::overlayJournal(bool& found, uint8_t* header) {
    found = false;
    uint64_t fileSize = 0;
    if (!file_->size(fileSize)) return ioError("reading the file size");
    JournalImage j;
    Status s = openJournal(*vfs_, path_, OpenMode::ReadOnly, fileSize, j);
    if (!s || !j.file) return s;
    // The restore's walk, into memory.
    s = walkJournal(j, [this](uint32_t no, const uint8_t* image) {
        overlay_[no].assign(image, image + kPageSize);
        return Status();
    });
    if (!s) return s;
    std::memcpy(header, j.fileHeader(), kHeaderSize);
    // Kept so open can drop pages the interrupted transaction appended.
    journalPageCount_ = j.pageCount;
    found = true;
    return Status();
}

// Writes the page images back and the saved header (the one before the
// transaction began), cutting the pages the transaction added.
Status Pager::restoreJournal(JournalImage& j) {
    Status s = walkJournal(j, [this](uint32_t no, const uint8_t* image) {
        return file_->write(pageOffset(no), image, kPageSize) ? Status() : ioError("restoring a page");
    });
    if (!s) return s;
    // Truncating to the saved count removes appended pages, the saved header clears the flag, and
    // the sync makes the restore durable before the caller deletes the journal.
    if (!file_->truncate(pageOffset(j.pageCount)) || !file_->write(0, j.fileHeader(), kHeaderSize) ||
        !file_->sync())
        return ioError("restoring the file");
    return Status();
}

Status Pager::close() {
    Status s;
    // Any open transaction is committed; if that fails, the file and cache stay open.
    if (file_ && txnOpen_) s = commit();
    if (!s) return s;
    dropCache();
    file_.reset();
    return Status();
}

void Pager::lruRemove(Page* p) {
    // The head is the most recently used end and the tail the least; unlinking fixes whichever end
    // p was at.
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
    // A lone listed page has no neighbours but is the tail, which tells it apart from an unlinked
    // page.
    if (p->lruPrev || p->lruNext || lruTail_ == p) lruRemove(p);
    p->lruNext = lruHead_;
    if (lruHead_) lruHead_->lruPrev = p;
    lruHead_ = p;
    if (!lruTail_) lruTail_ = p;
}

void Pager::dropCache() {
    for (Page* p = lruHead_; p;) {
        Page* next = p->lruNext;
        VX_DB_INVARIANT(p->pins == 0, "the cache dropped a pinned page");
        delete p;
        p = next;
    }
    lruHead_ = lruTail_ = nullptr;
    // index_ keeps its size; only its entries are cleared.
    std::fill(index_.begin(), index_.end(), nullptr);
    cached_ = 0;
}

Status Pager::evictIfNeeded() {
    Page* p = lruTail_;
    // Walks from the least recently used end, skipping pinned pages; when all are pinned the cache
    // grows past capacity instead of failing.
    while (cached_ >= capacity_ && p) {
        Page* prev = p->lruPrev;
        if (p->pins == 0) {
            // A dirty page is written back before leaving memory, which may first sync the
            // journal.
            if (p->dirty) {
                Status s = writeBack(p);
                if (!s) return s;
            }
            lruRemove(p);
            index_[p->no] = nullptr;
            // One evicted page is kept as spare_ for takePage to reuse; any others are freed.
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
    if (p->notes) p->notes->forget();
    p->lruPrev = p->lruNext = nullptr;
    p->lastUse = 0;
    return p;
}

Status Pager::get(uint32_t no, PageRef& out) {
    // Page numbers come from file bytes, so one out of range is reported as corruption.
    if (no >= pageCount_) return corrupt("page " + std::to_string(no) + " beyond the end of the file");
    Page* p = index_[no];
    if (!p) {
        Status s = evictIfNeeded();
        if (!s) return s;
        // Held in a unique_ptr so a failed read frees it on return.
        std::unique_ptr<Page> fresh(takePage(no));
        auto before = overlay_.find(no);
        // In a read-only open over a journal, the before-image stands in for the page on disk.
        if (before != overlay_.end()) {
            std::memcpy(fresh->data, before->second.data(), kPageSize);
        } else {
            long long n = file_->read(pageOffset(no), fresh->data, kPageSize);
            if (n < 0) return ioError("reading page " + std::to_string(no));
            if (n != kPageSize) return corrupt("short read of page " + std::to_string(no));
        }
        p = fresh.release();
        // The hook runs once for each page brought into the cache.
        if (loaded_) loaded_(p);
        index_[no] = p;
        ++cached_;
    }
    // A page used again soon after its last move keeps its place: relinking
    // on every use costs more than the order it would refine.
    ++useClock_;
    // Example: with capacity 1024 a page moves only after more than 128 gets since its last move;
    // one with no predecessor, freshly loaded or already at the head, is always touched.
    if (useClock_ - p->lastUse > capacity_ / 8 || p->lruPrev == nullptr) {
        lruTouch(p);
        p->lastUse = useClock_;
    }
    // The pin keeps the page from eviction until its PageRef is reset or destroyed.
    ++p->pins;
    out = PageRef(this, p);
    return Status();
}

Status Pager::begin() {
    // Calling begin inside an open transaction does nothing.
    if (txnOpen_) return Status();
    return beginTransaction();
}

Status Pager::beginTransaction() {
    if (readOnly_) return Status(Err::ReadOnly, "the database is read-only");
    // The on-disk header is saved before the flag is set; rollback reads nextObject and
    // catalogRoot back from it.
    if (file_->read(0, savedHeader_, kHeaderSize) != kHeaderSize) return ioError("reading the file header");
    Status s = journal_.begin(*vfs_, path_, pageCount_, savedHeader_);
    if (!s) return s;
    // journal_.begin has already synced the journal header, so the file is not flagged before its
    // journal exists.
    s = writeHeader(1);
    if (s && !file_->sync()) s = ioError("syncing the file header");
    if (!s) {
        // The flag may or may not have reached the file; the journal restores either way.
        return s;
    }
    txnOpen_ = true;
    // Pages numbered from savedPageCount_ up are new in this transaction and need no before-image.
    savedPageCount_ = pageCount_;
    journaled_.assign(pageCount_, false);
    modifiedHead_ = kNoPage;
    return Status();
}

Status Pager::markModified(Page* p) {
    if (p->dirty) return Status();
    if (readOnly_) return Status(Err::ReadOnly, "the database is read-only");
    if (!txnOpen_) {
        Status s = beginTransaction();
        if (!s) return s;
    }
    // Only pages that existed when the transaction began are journaled, each at most once and
    // before its first change.
    if (p->no < savedPageCount_ && !journaled_[p->no]) {
        Status s = journal_.append(p->no, p->data);
        if (!s) return s;
        journaled_[p->no] = true;
    }
    p->dirty = true;
    // Stamping the current generation marks the page as changed in this transaction; a page
    // already stamped, such as one evicted and reloaded, is not linked into the chain twice.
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
    // Keeps page numbers below kNoPage and within the limit open accepts.
    if (pageCount_ >= 0xFFFFFFF0u) return Status(Err::TooLong, "the database file is full");
    Status s = evictIfNeeded();
    if (!s) return s;
    Page* p = takePage(pageCount_++);
    // A new page is zeroed except its type and number; markModified then stamps generation and
    // chain.
    std::memset(p->data, 0, kPageSize);
    put32(p->data + kPgType, type);
    put32(p->data + kPgNumber, p->no);
    index_.push_back(p);
    ++cached_;
    lruTouch(p);
    ++p->pins;
    out = PageRef(this, p);
    // The new page lies past savedPageCount_, so markModified stamps it without journaling.
    return markModified(p);
}

Status Pager::writeBack(Page* p) {
    VX_DB_INVARIANT(p->dirty, "a clean page written back");
    VX_DB_INVARIANT(p->no >= savedPageCount_ || journaled_[p->no], "a changed page reached the file unjournaled");
    // A pre-existing page's before-image must be durable in the journal before the page overwrites
    // it on disk; new pages have nothing to restore.
    if (p->no < savedPageCount_) {
        Status s = journal_.sync();
        if (!s) return s;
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
    // Pages are written in page order, and the file sync makes all of them durable before the
    // header drops its flag.
    std::sort(dirty.begin(), dirty.end(), [](Page* a, Page* b) { return a->no < b->no; });
    for (Page* p : dirty) {
        Status s = writeBack(p);
        if (!s) return s;
    }
    if (!file_->sync()) return ioError("syncing the file");
    // Clearing the flag is the commit point: once it is synced, open treats the file as clean and
    // deletes any leftover journal.
    Status s = writeHeader(0);
    if (!s) return s;
    if (!file_->sync()) return ioError("syncing the file header");
    // The journal is deleted only after the clean header is durable.
    journal_.discard(*vfs_, path_);
    ++generation_;
    txnOpen_ = false;
    modifiedHead_ = kNoPage;
    return Status();
}

Status Pager::rollback() {
    if (!txnOpen_) return Status();
    // Cached changes are thrown away unwritten; the journal restores any pages already written
    // back.
    dropCache();
    JournalImage j;
    // The transaction's own journal is read back, counting every entry appended.
    Status s = reopenJournal(journal_, j);
    if (s) s = restoreJournal(j);
    if (!s) return s;
    journal_.discard(*vfs_, path_);
    pageCount_ = savedPageCount_;
    index_.assign(pageCount_, nullptr);
    // The in-memory header fields return to their values from before the transaction.
    nextObject_ = get32(savedHeader_ + kHdrNextObject);
    catalogRoot_ = get32(savedHeader_ + kHdrCatalogRoot);
    // Rollback also moves on to a new generation, as commit does.
    ++generation_;
    txnOpen_ = false;
    modifiedHead_ = kNoPage;
    return Status();
}

}  // namespace db
}  // namespace vx
