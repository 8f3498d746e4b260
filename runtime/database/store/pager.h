// The page cache and transactions of one database file.
//
// Pages are read through the cache and written back only at commit, at
// eviction of a dirty page, or at close. The first change of a page in a
// transaction copies its before-image into the rollback journal beside the
// file ("<path>-journal"); the journal is synced before any page of the
// transaction reaches the file, so a crash at any point leaves either the
// committed state or a journal that restores it (journal.h, FORMAT.md).
// The pager handles bytes and transactions only; what a page's records are
// is the B-tree's business (btreenode.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/database/store/file.h"
#include "runtime/database/store/format.h"
#include "runtime/database/store/invariants.h"
#include "runtime/database/store/journal.h"
#include "runtime/database/store/status.h"

namespace vx {
namespace db {

// What a layer above keeps about a cached page image between uses (the
// B-tree's parsed record offsets, btreenode.h). The pager carries it with
// the page and tells it when the image is replaced; it never reads records.
struct PageNotes {
    virtual ~PageNotes() = default;
    virtual void forget() = 0;
};

struct Page {
    uint32_t no = 0;
    bool dirty = false;
    int pins = 0;
    uint8_t data[kPageSize];
    std::unique_ptr<PageNotes> notes;
    Page* lruPrev = nullptr;
    Page* lruNext = nullptr;
    uint64_t lastUse = 0;
};

class Pager;

// A pinned page; unpins when it goes out of scope.
class PageRef {
public:
    PageRef() = default;
    PageRef(Pager* pager, Page* page) : pager_(pager), page_(page) {}
    PageRef(PageRef&& o) noexcept : pager_(o.pager_), page_(o.page_) { o.page_ = nullptr; }
    PageRef& operator=(PageRef&& o) noexcept;
    PageRef(const PageRef&) = delete;
    PageRef& operator=(const PageRef&) = delete;
    ~PageRef() { reset(); }
    void reset();
    Page* operator->() const { return page_; }
    Page* get() const { return page_; }
    explicit operator bool() const { return page_ != nullptr; }

private:
    Pager* pager_ = nullptr;
    Page* page_ = nullptr;
};

class Pager {
public:
    Pager() = default;
    ~Pager();
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    // Opens an existing file (read-write, else read-only), recovering an
    // interrupted transaction. `recovered` tells how. A file left in a
    // transaction that can only be read is read through its journal: the
    // journal's page images and header stand in for the file's, so the
    // reader sees the last committed state and nothing is written.
    enum class Recovery { None, Journal, Generation, ReadOnlyFallback, JournalOverlay };
    Status open(Vfs& vfs, const std::string& path, bool readOnly, Recovery& recovered);
    // Makes a new file holding the header and an empty catalog leaf (page 0).
    Status create(Vfs& vfs, const std::string& path);
    Status close();

    bool readOnly() const { return readOnly_; }
    bool inTransaction() const { return txnOpen_; }
    uint32_t pageCount() const { return pageCount_; }
    uint32_t generation() const { return generation_; }
    uint32_t catalogRoot() const { return catalogRoot_; }
    void setCatalogRoot(uint32_t root) { catalogRoot_ = root; }
    uint32_t nextObject() const { return nextObject_; }
    uint32_t takeObject() { return nextObject_++; }
    void setCacheCapacity(size_t pages) { capacity_ = pages < 16 ? 16 : pages; }

    Status get(uint32_t no, PageRef& out);
    // The page when it is in the cache, pinned without a lookup's upkeep of
    // the eviction order (for a page used again at once, as a cursor's leaf).
    bool getCached(uint32_t no, PageRef& out) {
        Page* p = no < index_.size() ? index_[no] : nullptr;
        if (!p) return false;
        ++p->pins;
        out = PageRef(this, p);
        return true;
    }
    // Call before changing a page image (begins the transaction if needed).
    Status markModified(Page* page);
    // A fresh, modified page of the given type with the next page number.
    Status allocate(uint32_t type, PageRef& out);

    // Opens a transaction now (otherwise the first change opens one).
    Status begin();
    Status commit();
    Status rollback();

    void unpin(Page* p) {
        VX_DB_INVARIANT(p->pins > 0, "a page unpinned more often than pinned");
        --p->pins;
    }
    // Called with every page image read from the file (or from a journal
    // standing in for it), before anyone uses it.
    void setLoadHook(std::function<void(Page*)> hook) { loaded_ = std::move(hook); }

private:
    Status readHeader(uint8_t* hdr, bool& txnFlag);
    void encodeHeader(uint8_t* hdr, uint32_t generation, uint32_t txnFlag) const;
    Status writeHeader(uint32_t txnFlag);
    Status beginTransaction();
    Status writeBack(Page* p);
    Status evictIfNeeded();
    Page* takePage(uint32_t no);
    void dropCache();
    void lruTouch(Page* p);
    void lruRemove(Page* p);
    Status recoverFromJournal(bool& found, const uint8_t* header);
    Status overlayJournal(bool& found, uint8_t* header);
    Status restoreJournal(JournalImage& j);
    Status recoverByGeneration(uint32_t headerGeneration, bool& ok);
    std::string journalPath() const { return journalPathOf(path_); }

    Vfs* vfs_ = nullptr;
    std::string path_;
    std::unique_ptr<File> file_;
    JournalWriter journal_;
    bool readOnly_ = false;

    uint32_t generation_ = 1;  // generation of the current (or next) transaction
    uint32_t nextObject_ = 1;
    uint32_t catalogRoot_ = 0;
    uint32_t pageCount_ = 0;
    uint32_t modifiedHead_ = kNoPage;
    bool txnOpen_ = false;

    // Transaction state kept for rollback.
    uint8_t savedHeader_[kHeaderSize] = {};
    uint32_t savedPageCount_ = 0;
    std::vector<bool> journaled_;

    // Page images read from a hot journal that could not be applied.
    std::unordered_map<uint32_t, std::vector<uint8_t>> overlay_;
    uint32_t journalPageCount_ = 0;

    std::vector<Page*> index_;  // page number -> cached page
    // The last page evicted, reused by the next fetch: a scan or a lookup
    // that misses the cache then costs no allocation and keeps the
    // capacity of the page's record vectors.
    std::unique_ptr<Page> spare_;
    size_t cached_ = 0;
    size_t capacity_ = 2048;
    uint64_t useClock_ = 0;
    Page* lruHead_ = nullptr;  // most recently used
    Page* lruTail_ = nullptr;
    std::function<void(Page*)> loaded_;
};

}  // namespace db
}  // namespace vx
