#include "runtime/database/store/btree.h"

#include <algorithm>
#include <cstring>

#include "runtime/database/store/btreenode.h"
#include "runtime/database/store/bytes.h"
#include "runtime/database/store/collation.h"
#include "runtime/database/store/record.h"

namespace vx {
namespace db {
namespace {

Status loadNode(Tree& t, uint32_t no, size_t depth, Node& v) {
    if (depth > kMaxDepth) return corrupt("tree deeper than " + std::to_string(kMaxDepth) + " levels");
    Status s = t.pager->get(no, v.ref);
    if (!s) return s;
    s = nodeRecords(v.ref.get(), v.offs);
    if (!s) return s;
    v.type = get32(v.ref->data + kPgType);
    if (v.type != kInterior && v.type != t.leafType)
        return corrupt("page " + std::to_string(no) + " has the wrong type for its tree");
    if (v.type == kInterior && v.offs->empty())
        return corrupt("interior page " + std::to_string(no) + " without entries");
    return Status();
}

// Compares the key of record i with `key`.
Status compareAt(Tree& t, const Node& v, size_t i, const std::string& key, std::string& scratch, int& out) {
    const uint8_t* r = v.rec(i);
    size_t n = v.len(i);
    if (v.type == kInterior) {
        out = compareKeys(r + kIntKey, n - kIntKey, reinterpret_cast<const uint8_t*>(key.data()), key.size());
        return Status();
    }
    Status s = recordKey(v.type, r, n, t.keyColumns, scratch);
    if (!s) return s;
    out = compareKeys(scratch, key);
    return Status();
}

void ensurePrefixSlots(const Node& v) {
    NodeNotes& n = nodeNotes(v.ref.get());
    if (n.prefixed) return;
    n.prefixes.assign(v.size(), 0);
    n.prefixKnown.assign(v.size(), 0);
    n.prefixed = true;
}

// The prefix of record i's key and the key's length (capped, prefixMark).
// Interior pages keep them too: the upper levels are searched on every
// descent, and the cached prefixes lie together rather than across the page.
Status prefixAt(Tree& t, const Node& v, size_t i, std::string& scratch, uint64_t& out, size_t& length) {
    NodeNotes& n = nodeNotes(v.ref.get());
    if (!n.prefixKnown[i]) {
        if (v.type == kInterior) {
            size_t keyLength = v.len(i) - kIntKey;
            n.prefixes[i] = keyPrefix(v.rec(i) + kIntKey, keyLength);
            n.prefixKnown[i] = prefixMark(keyLength);
        } else {
            Status s = recordKey(v.type, v.rec(i), v.len(i), t.keyColumns, scratch);
            if (!s) return s;
            n.prefixes[i] = keyPrefix(scratch);
            n.prefixKnown[i] = prefixMark(scratch.size());
        }
    }
    out = n.prefixes[i];
    length = size_t(n.prefixKnown[i] - 1);
    return Status();
}

// Compares the key of record i with `key` (whose prefix is `want`): keys of
// at most 8 bytes are told apart by their prefixes and lengths alone.
Status compareCached(Tree& t, const Node& v, size_t i, const std::string& key, uint64_t want, std::string& scratch,
                     int& c) {
    uint64_t have;
    size_t length;
    Status s = prefixAt(t, v, i, scratch, have, length);
    if (!s) return s;
    if (have != want) {
        c = have < want ? -1 : 1;
    } else if (length <= 8 && key.size() <= 8) {
        // Equal zero-padded prefixes: the shorter key is a prefix of the other.
        c = length < key.size() ? -1 : length > key.size() ? 1 : 0;
    } else {
        s = compareAt(t, v, i, key, scratch, c);
    }
    return s;
}

// First index whose key is greater than `key` (or not less, when `orEqual`).
Status bound(Tree& t, const Node& v, const std::string& key, bool orEqual, size_t& out) {
    size_t lo = 0, hi = v.size();
    std::string scratch;
    ensurePrefixSlots(v);
    uint64_t want = keyPrefix(key);
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int c;
        Status s = compareCached(t, v, mid, key, want, scratch, c);
        if (!s) return s;
        if (c < 0 || (c == 0 && !orEqual))
            lo = mid + 1;
        else
            hi = mid;
    }
    out = lo;
    return Status();
}

// Entry an interior page routes `key` to: the last whose separator is <= key
// (< key when strict), or the first entry.
Status route(Tree& t, const Node& v, const std::string& key, bool strict, size_t& out) {
    size_t b;
    Status s = bound(t, v, key, strict, b);
    if (!s) return s;
    out = b == 0 ? 0 : b - 1;
    return Status();
}

struct Step {
    uint32_t page;
    size_t index;
};

Status descend(Tree& t, const std::string& key, bool strict, std::vector<Step>& path, Node& leaf) {
    path.clear();
    uint32_t no = t.root;
    for (;;) {
        Node v;
        Status s = loadNode(t, no, path.size(), v);
        if (!s) return s;
        if (v.type != kInterior) {
            leaf = std::move(v);
            return Status();
        }
        size_t i = 0;
        s = route(t, v, key, strict, i);
        if (!s) return s;
        path.push_back({no, i});
        no = get32(v.rec(i) + kIntChild);
    }
}

#ifndef NDEBUG
// A record inserted on a leaf orders between its neighbours: the binary
// search guarantees it whatever the other records hold, so only a fault in
// the search or its prefix cache breaks it. Records whose key cannot be read
// are the file's fault and are left to the readers that report them.
bool keysInOrderAround(Tree& t, Page* p, size_t idx) {
    const uint32_t type = get32(p->data + kPgType);
    const std::vector<uint16_t>* offs;
    if (type == kInterior || !nodeRecords(p, offs)) return true;
    std::string key[3];
    for (int k = 0; k < 3; ++k) {
        size_t i = idx + size_t(k);
        if (i == 0 || i > offs->size()) continue;
        const uint8_t* r = p->data + (*offs)[i - 1];
        if (!recordKey(type, r, get16(r), t.keyColumns, key[k])) return true;
    }
    bool before = idx == 0 || compareKeys(key[0], key[1]) <= 0;
    bool after = idx + 1 >= offs->size() || compareKeys(key[1], key[2]) <= 0;
    return before && after;
}
#endif

// Inserts `blob` (one or more whole records, `blobCount` of them, the first
// with key `blobKey`) at byte offset `a`, record index `idx` of the page,
// splitting it and inserting separators upwards when it does not fit.
Status insertAt(Tree& t, std::vector<Step>& path, Node view, uint32_t a, size_t idx, const std::string& blob,
                uint32_t blobCount, const std::string& blobKey) {
    Pager& pg = *t.pager;
    Page* p = view.ref.get();
    uint8_t* d = p->data;
    uint32_t type = view.type;
    uint32_t used = get16(d + kPgUsed), end = kPageHeader + used, c = uint32_t(blob.size());
    if (c > kPageCapacity) return corrupt("a separator larger than a page");
    if (used + c <= kPageCapacity) {
        Status s = pg.markModified(p);
        if (!s) return s;
        std::memmove(d + a + c, d + a, end - a);
        std::memcpy(d + a, blob.data(), c);
        put16(d + kPgUsed, used + c);
        nodeInserted(p, idx, a, blob, blobKey);
        VX_DB_INVARIANT(keysInOrderAround(t, p, idx), "keys out of order after an insert");
        return Status();
    }

    // Split. Everything that can fail on bad bytes is read before any change.
    uint32_t tailLen = end - a;
    uint32_t tailCount = uint32_t(view.size() - idx);
    uint32_t before = uint32_t(idx);
    std::string tailKey;
    if (tailCount > 0) {
        Status s = recordKey(type, view.rec(idx), view.len(idx), t.keyColumns, tailKey);
        if (!s) return s;
    }
    if (tailKey.size() > kMaxKey || blobKey.size() > kMaxKey) return corrupt("a separator key too long");

    Node parent;
    size_t entry;
    if (path.empty()) {
        PageRef root;
        Status s = pg.allocate(kInterior, root);
        if (!s) return s;
        std::string first = interiorRecord(0, p->no, std::string(), pg.generation());
        std::memcpy(root->data + kPageHeader, first.data(), first.size());
        put16(root->data + kPgUsed, uint32_t(first.size()));
        s = t.setRoot(root->no);
        if (!s) return s;
        t.root = root->no;
        s = loadNode(t, root->no, 0, parent);
        if (!s) return s;
        entry = 0;
    } else {
        Step st = path.back();
        path.pop_back();
        Status s = loadNode(t, st.page, path.size(), parent);
        if (!s) return s;
        if (st.index >= parent.size()) return corrupt("separator vanished during a split");
        entry = st.index;
    }

    Status s = pg.markModified(p);
    if (!s) return s;
    uint32_t gen = pg.generation();
    std::string seps, sepKey;
    uint32_t sepCount = 1, oldCount;
    if ((a - kPageHeader) + c <= kPageCapacity) {
        PageRef np;
        s = pg.allocate(type, np);
        if (!s) return s;
        std::memcpy(np->data + kPageHeader, d + a, tailLen);
        put16(np->data + kPgUsed, tailLen);
        std::memset(d + a, 0, tailLen);
        std::memcpy(d + a, blob.data(), c);
        put16(d + kPgUsed, (a - kPageHeader) + c);
        seps = interiorRecord(tailCount, np->no, tailKey, gen);
        sepKey = tailKey;
        oldCount = before + blobCount;
    } else if (c + tailLen <= kPageCapacity) {
        PageRef np;
        s = pg.allocate(type, np);
        if (!s) return s;
        std::memcpy(np->data + kPageHeader, blob.data(), c);
        std::memcpy(np->data + kPageHeader + c, d + a, tailLen);
        put16(np->data + kPgUsed, c + tailLen);
        std::memset(d + a, 0, tailLen);
        put16(d + kPgUsed, a - kPageHeader);
        seps = interiorRecord(tailCount + blobCount, np->no, blobKey, gen);
        sepKey = blobKey;
        oldCount = before;
    } else {
        PageRef n1, n2;
        s = pg.allocate(type, n1);
        if (s) s = pg.allocate(type, n2);
        if (!s) return s;
        std::memcpy(n1->data + kPageHeader, blob.data(), c);
        put16(n1->data + kPgUsed, c);
        std::memcpy(n2->data + kPageHeader, d + a, tailLen);
        put16(n2->data + kPgUsed, tailLen);
        std::memset(d + a, 0, tailLen);
        put16(d + kPgUsed, a - kPageHeader);
        seps = interiorRecord(blobCount, n1->no, blobKey, gen) + interiorRecord(tailCount, n2->no, tailKey, gen);
        sepKey = blobKey;
        sepCount = 2;
        oldCount = before;
    }
    nodeChanged(p);
    if (oldCount > 0xFFFF || tailCount + blobCount > 0xFFFF) return Status(Err::TooLong, "subtree count past 16 bits");

    // The entry leading to the split page now counts what stayed there.
    Page* pp = parent.ref.get();
    s = pg.markModified(pp);
    if (!s) return s;
    uint8_t* e = pp->data + (*parent.offs)[entry];
    put16(e + kIntCount, oldCount);
    uint32_t at = (*parent.offs)[entry] + get16(e);
    return insertAt(t, path, std::move(parent), at, entry + 1, seps, sepCount, sepKey);
}

// Before a leaf changes: deleted records of committed transactions go.
Status prepareChange(Tree& t, Node& leaf) {
    cleanBeforeChange(leaf.ref.get(), t.pager->generation());
    return nodeRecords(leaf.ref.get(), leaf.offs);
}

// Among the records equal to key that end just before ub, the live one
// (the last of them in a sound file: ub when none) and whether another
// live one precedes it.
Status findLive(Tree& t, Node& leaf, size_t ub, const std::string& key, size_t& live, bool& another) {
    std::string scratch;
    const uint64_t want = keyPrefix(key);
    live = ub;
    another = false;
    for (size_t i = ub; i-- > 0;) {
        int c = 0;
        Status s = compareCached(t, leaf, i, key, want, scratch, c);
        if (!s) return s;
        if (c != 0) break;
        if (!recordLive(leaf.rec(i))) continue;
        if (live != ub) {
            another = true;
            break;
        }
        live = i;
    }
    return Status();
}

// The leaf where key belongs (made ready for a change when asked), the
// bound ub after its equals, and findLive's answers.
struct Located {
    std::vector<Step> path;
    Node leaf;
    size_t ub = 0, live = 0;
    bool another = false;
};

Status locate(Tree& t, const std::string& key, bool forChange, Located& at) {
    Status s = descend(t, key, false, at.path, at.leaf);
    if (s && forChange) s = prepareChange(t, at.leaf);
    if (s) s = bound(t, at.leaf, key, false, at.ub);
    if (s) s = findLive(t, at.leaf, at.ub, key, at.live, at.another);
    return s;
}

}  // namespace

Status treeInsert(Tree& t, const std::string& key, const std::string& record) {
    if (record.size() > kMaxRecord) return Status(Err::TooLong, "Insert failed: data too long");
    if (key.size() > kMaxKey) return Status(Err::TooLong, "Insert failed: key too long");
    Located at;
    Status s = locate(t, key, true, at);
    if (!s) return s;
    if (at.live != at.ub) return Status(Err::Duplicate, "Insert failed: primary key violation");
    Node& leaf = at.leaf;
    uint32_t a = at.ub < leaf.size() ? (*leaf.offs)[at.ub] : kPageHeader + get16(leaf.ref->data + kPgUsed);
    return insertAt(t, at.path, std::move(leaf), a, at.ub, record, 1, key);
}

Status treeFind(Tree& t, const std::string& key, PageRef& page, uint16_t& offset, bool& found, bool forChange) {
    found = false;
    Located at;
    Status s = locate(t, key, forChange, at);
    if (!s || at.live == at.ub) return s;
    found = true;
    offset = (*at.leaf.offs)[at.live];
    page = std::move(at.leaf.ref);
    return Status();
}

Status treeReplace(Tree& t, const std::string& key, const std::string& record, uint32_t generation, bool& found,
                   const std::function<Status(const uint8_t*, size_t)>& check) {
    found = false;
    if (record.size() > kMaxRecord) return Status(Err::TooLong, "Insert failed: data too long");
    Located at;
    Status s = locate(t, key, true, at);
    if (!s || at.live == at.ub) return s;
    Node& leaf = at.leaf;
    s = check(leaf.rec(at.live), leaf.len(at.live));
    if (!s) return s;
    found = true;
    Page* p = leaf.ref.get();
    s = t.pager->markModified(p);
    if (!s) return s;
    setRecordStatus(p->data + (*leaf.offs)[at.live], kDeleted, generation);
    // Another live version before it means a damaged file: the insert
    // after the delete would be refused.
    if (at.another) return Status(Err::Duplicate, "Insert failed: primary key violation");
    uint32_t a = at.ub < leaf.size() ? (*leaf.offs)[at.ub] : kPageHeader + get16(p->data + kPgUsed);
    return insertAt(t, at.path, std::move(leaf), a, at.ub, record, 1, key);
}

namespace {

struct Checker {
    Tree& t;
    std::vector<bool>& visited;
    const std::function<Status(const uint8_t*, size_t)>& rowCheck;
    std::string lastLive;
    bool haveLive = false;

    Status walk(uint32_t no, size_t depth, const std::string* lo, const std::string* hi) {
        if (no >= visited.size()) return corrupt("child page beyond the end of the file");
        if (visited[no]) return corrupt("page " + std::to_string(no) + " reached twice");
        visited[no] = true;
        Node v;
        Status s = loadNode(t, no, depth, v);
        if (!s) return s;
        std::string k, prev;
        for (size_t i = 0; i < v.size(); ++i) {
            s = recordKey(v.type, v.rec(i), v.len(i), t.keyColumns, k);
            if (!s) return s;
            if (i > 0 && compareKeys(k, prev) < 0) return corrupt("keys out of order on page " + std::to_string(no));
            bool live = recordLive(v.rec(i));
            if (v.type != kInterior) {
                if (lo && compareKeys(k, *lo) < 0)
                    return corrupt("key below its separator on page " + std::to_string(no));
                if (hi && compareKeys(k, *hi) > 0)
                    return corrupt("key above the next separator on page " + std::to_string(no));
                if (hi && live && compareKeys(k, *hi) == 0) return corrupt("live key equal to the next separator");
                if (live) {
                    if (haveLive && compareKeys(k, lastLive) == 0) return corrupt("two live records with one key");
                    lastLive = k;
                    haveLive = true;
                }
                if (v.type == kTableLeaf) {
                    s = rowCheck(v.rec(i), v.len(i));
                    if (!s) return s;
                }
            }
            prev = k;
        }
        if (v.type != kInterior) return Status();
        // Copy what the recursion needs: the view's page may be evicted meanwhile.
        std::vector<std::pair<uint32_t, std::string>> entries;
        for (size_t i = 0; i < v.size(); ++i)
            entries.emplace_back(get32(v.rec(i) + kIntChild),
                                 std::string(reinterpret_cast<const char*>(v.rec(i) + kIntKey), v.len(i) - kIntKey));
        v.ref.reset();
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string* clo = i == 0 ? lo : &entries[i].second;
            const std::string* chi = i + 1 < entries.size() ? &entries[i + 1].second : hi;
            s = walk(entries[i].first, depth + 1, clo, chi);
            if (!s) return s;
        }
        return Status();
    }
};

}  // namespace

Status treeCheck(Tree& t, std::vector<bool>& visited, const std::function<Status(const uint8_t*, size_t)>& rowCheck) {
    Checker c{t, visited, rowCheck, {}, false};
    return c.walk(t.root, 0, nullptr, nullptr);
}

// ---- cursor ----

Status TreeCursor::descendEdge(uint32_t no, bool toLast) {
    for (;;) {
        if (++entered_ > uint64_t(t_->pager->pageCount()) + kMaxDepth + 1) return corrupt("a cycle in the tree");
        Node v;
        Status s = loadNode(*t_, no, stack_.size(), v);
        if (!s) return s;
        int idx = toLast ? int(v.size()) - 1 : 0;
        stack_.push_back({no, idx});
        if (v.type != kInterior) return Status();
        no = get32(v.rec(size_t(idx)) + kIntChild);
    }
}

Status TreeCursor::loadTop(Node& v) {
    const uint32_t no = stack_.back().page;
    // A leaf checked before and still cached is used as it is: its type does
    // not change in place and its records are parsed again when they change.
    if (no == checkedLeaf_ && t_->pager->getCached(no, v.ref)) {
        v.type = get32(v.ref->data + kPgType);
        if (v.type == t_->leafType) return nodeRecords(v.ref.get(), v.offs);
        v.ref.reset();
    }
    checkedLeaf_ = kNoPage;
    Status s = loadNode(*t_, no, stack_.size() - 1, v);
    if (s && v.type == t_->leafType) checkedLeaf_ = no;
    return s;
}

Status TreeCursor::settle(bool forward) {
    int dir = forward ? 1 : -1;
    for (;;) {
        if (stack_.empty()) {
            valid_ = false;
            return Status();
        }
        Level& top = stack_.back();
        Node v;
        Status s = loadTop(v);
        if (!s) return s;
        if (top.index < 0 || size_t(top.index) >= v.size()) {
            // Leaf exhausted: move to the neighbouring entry of the nearest parent.
            stack_.pop_back();
            while (!stack_.empty()) {
                Level& up = stack_.back();
                Node pv;
                s = loadNode(*t_, up.page, stack_.size() - 1, pv);
                if (!s) return s;
                up.index += dir;
                if (up.index >= 0 && size_t(up.index) < pv.size()) {
                    uint32_t child = get32(pv.rec(size_t(up.index)) + kIntChild);
                    s = descendEdge(child, !forward);
                    if (!s) return s;
                    break;
                }
                stack_.pop_back();
            }
            continue;
        }
        if (v.type == kInterior) return corrupt("cursor stopped on an interior page");
        if (recordLive(v.rec(size_t(top.index)))) {
            const bool stepped = valid_;  // moving on from a record, not to a sought place
            if (stepped) std::swap(key_, previous_);
            Status s = recordKey(v.type, v.rec(size_t(top.index)), v.len(size_t(top.index)), t_->keyColumns, key_);
            if (!s) return s;
            // Keys grow strictly along the leaves; a key met again or out of
            // order means a child pointer leads somewhere it should not.
            if (stepped && (forward ? compareKeys(key_, previous_) <= 0 : compareKeys(key_, previous_) >= 0))
                return corrupt("keys out of order between pages");
            valid_ = true;
            stale_ = false;
            return Status();
        }
        top.index += dir;
    }
}

Status TreeCursor::first() {
    stack_.clear();
    entered_ = 0;
    valid_ = false;
    Status s = descendEdge(t_->root, false);
    if (!s) return s;
    return settle(true);
}

Status TreeCursor::last() {
    stack_.clear();
    entered_ = 0;
    valid_ = false;
    Status s = descendEdge(t_->root, true);
    if (!s) return s;
    return settle(false);
}

Status TreeCursor::seek(const std::string& key, Seek op) {
    stack_.clear();
    entered_ = 0;
    valid_ = false;
    bool strict = op == Seek::GE || op == Seek::LT;
    std::vector<Step> path;
    Node leaf;
    Status s = descend(*t_, key, strict, path, leaf);
    if (!s) return s;
    size_t b;
    s = bound(*t_, leaf, key, op == Seek::GE || op == Seek::LT, b);
    if (!s) return s;
    for (const Step& st : path) stack_.push_back({st.page, int(st.index)});
    bool forward = op == Seek::GE || op == Seek::GT;
    stack_.push_back({leaf.ref->no, forward ? int(b) : int(b) - 1});
    leaf.ref.reset();
    return settle(forward);
}

Status TreeCursor::next() {
    if (!valid_) return Status();
    if (stale_) return seek(key_, Seek::GT);
    stack_.back().index++;
    return settle(true);
}

Status TreeCursor::prev() {
    if (!valid_) return Status();
    if (stale_) return seek(key_, Seek::LT);
    stack_.back().index--;
    return settle(false);
}

Status TreeCursor::record(PageRef& page, const uint8_t*& rec, size_t& len) {
    if (!valid_) return Status(Err::Invalid, "the cursor is not on a record");
    if (stale_) {
        // Re-find the record by its key after changes to the tree.
        uint16_t off;
        bool found;
        Status s = treeFind(*t_, key_, page, off, found);
        if (!s) return s;
        if (!found) return Status(Err::Invalid, "the record under the cursor was deleted");
        rec = page->data + off;
        len = get16(rec);
        return Status();
    }
    Node v;
    Status s = loadTop(v);
    if (!s) return s;
    size_t i = size_t(stack_.back().index);
    if (i >= v.size()) return corrupt("cursor position vanished");
    rec = v.rec(i);
    len = v.len(i);
    page = std::move(v.ref);
    return Status();
}

}  // namespace db
}  // namespace vx
