/*
 * Keeps a B-tree's parse state with each cached page. nodeNotes attaches a NodeNotes to a page the
 * first time it is asked for. nodeRecords parses the offsets once and reuses them until the notes
 * are forgotten or marked changed. cleanLeaf compacts a table leaf in place and leaves its offsets
 * parsed. nodeInserted patches the cached offsets and key prefixes after an insert, so the page
 * needs no new parse. keyPrefix packs a key's first 8 bytes into an integer that can be compared
 * with other prefixes.
 */
#include "runtime/database/store/btreenode.h"

#include <cstring>

#include "runtime/database/store/format.h"
#include "runtime/database/store/record.h"

namespace vx {
namespace db {

NodeNotes& nodeNotes(Page* p) {
    // Only this module gives pages notes, so the cast is to their real type.
    if (!p->notes) p->notes.reset(new NodeNotes);
    return static_cast<NodeNotes&>(*p->notes);
}

Status nodeRecords(Page* p, const std::vector<uint16_t>*& out) {
    NodeNotes& n = nodeNotes(p);
    if (!n.parsed) {
        // The prefix cache is cleared with every new parse, since its vectors must match the
        // offsets being rebuilt.
        n.prefixed = false;
        Status s = parsePage(p->data, p->no, n.offsets);
        if (!s) return s;
        n.parsed = true;
    }
    out = &n.offsets;
    return Status();
}

void cleanLeaf(Page* p, uint32_t generation) {
    if (get32(p->data + kPgType) != kTableLeaf) return;
    NodeNotes& n = nodeNotes(p);
    n.forget();
    n.cleanedFor = generation;
    // Parsed into the notes' own vector, which a reused page keeps.
    std::vector<uint16_t>& offs = n.offsets;
    // After a failed parse the notes stay unparsed, so the next nodeRecords parses again and
    // returns the error.
    if (!parsePage(p->data, p->no, offs)) return;  // reported when the records are used
    uint32_t used = get16(p->data + kPgUsed);
    uint32_t end = kPageHeader + used, w = kPageHeader;
    uint32_t current = generation & kGenMask;
    size_t kept = 0;
    for (uint16_t off : offs) {
        uint8_t* rec = p->data + off;
        uint32_t len = get16(rec);
        // Live records stay, and so do deleted records of the current generation; only deleted
        // records of other generations are dropped.
        if (rec[kRecStatus] == kDeleted && recordGeneration(rec) != current) continue;
        // memmove rather than memcpy, because the record's source and destination can overlap.
        if (w != off) std::memmove(p->data + w, rec, len);
        offs[kept++] = uint16_t(w);  // the records that stay, packed from the start
        w += len;
    }
    n.parsed = true;
    // When nothing was cut, the used count and the tail stay as they were.
    if (kept == offs.size()) return;
    offs.resize(kept);
    // The freed tail between the new end and the old end is zeroed, and the used count shrinks to
    // match.
    std::memset(p->data + w, 0, end - w);
    put16(p->data + kPgUsed, w - kPageHeader);
}

uint64_t keyPrefix(const uint8_t* k, size_t n) {
    uint64_t v = 0;
    // Shorter keys are padded with zeros: bytes 01 02 give 0x0102000000000000.
    for (size_t i = 0; i < 8; ++i) v = v << 8 | (i < n ? k[i] : 0);
    return v;
}

void nodeInserted(Page* p, size_t idx, uint32_t at, const std::string& blob, const std::string& key) {
    NodeNotes& n = nodeNotes(p);
    // Without parsed offsets there is nothing to patch, and the next nodeRecords parses from
    // scratch.
    if (!n.parsed) {
        n.prefixed = false;
        return;
    }
    uint32_t c = uint32_t(blob.size());
    for (size_t i = idx; i < n.offsets.size(); ++i) n.offsets[i] = uint16_t(n.offsets[i] + c);
    std::vector<uint16_t> added;
    // Steps through the blob using each record's 16-bit length: records of 10 and 14 bytes
    // inserted at 200 get offsets 200 and 210.
    for (uint32_t q = 0; q < c; q += get16(reinterpret_cast<const uint8_t*>(blob.data()) + q))
        added.push_back(uint16_t(at + q));
    n.offsets.insert(n.offsets.begin() + long(idx), added.begin(), added.end());
    // The prefix cache is extended only for a single record; after a multi-record insert it is
    // switched off.
    if (n.prefixed && added.size() == 1) {
        n.prefixes.insert(n.prefixes.begin() + long(idx), keyPrefix(key));
        n.prefixKnown.insert(n.prefixKnown.begin() + long(idx), prefixMark(key.size()));
    } else {
        n.prefixed = false;
    }
}

}  // namespace db
}  // namespace vx
