// The B-tree's view of a cached page: its validated record offsets and the
// cache of its keys' prefixes, kept with the page between uses (the pager
// only carries them), and the cleaning of a table leaf when its image is
// read from the file (deleted records of older generations are cut).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/database/store/bytes.h"
#include "runtime/database/store/pager.h"

namespace vx {
namespace db {

struct NodeNotes final : PageNotes {
    std::vector<uint16_t> offsets;  // records of the image; valid when parsed
    bool parsed = false;
    // First 8 bytes of each record's key, big-endian, zero-padded: lets
    // a search compare integers and build whole keys only on a tie. Filled
    // as a search probes them (`prefixKnown`), so a page read for one lookup
    // costs a few key builds rather than one per record.
    std::vector<uint64_t> prefixes;
    std::vector<uint8_t> prefixKnown;  // 0 unknown, else prefixMark(key length)
    bool prefixed = false;  // both vectors are sized to `offsets`
    // The generation whose older deleted records were last cut from the
    // image (kNoGeneration: not since it was read).
    uint32_t cleanedFor = kNoGeneration;
    static constexpr uint32_t kNoGeneration = 0xFFFFFFFF;
    void forget() override {
        parsed = false;
        prefixed = false;
        cleanedFor = kNoGeneration;
    }
};

NodeNotes& nodeNotes(Page* p);

// Validated record offsets of a page (parsed once per change).
Status nodeRecords(Page* p, const std::vector<uint16_t>*& out);
// Call after changing a page image in ways the notes do not follow.
inline void nodeChanged(Page* p) {
    if (!p->notes) return;
    NodeNotes& n = static_cast<NodeNotes&>(*p->notes);
    n.parsed = false;
    n.prefixed = false;
}

// Cuts the deleted records of a table leaf whose generation is not
// `generation` (they belong to committed transactions): when the page is
// read from the file, and again before it is next changed in a later
// generation, so pages that stay in the cache do not pile them up. Rows of
// the open transaction stay, as its recovery needs them.
void cleanLeaf(Page* p, uint32_t generation);
// The same before a change, once per generation.
inline void cleanBeforeChange(Page* p, uint32_t generation) {
    if (!p->notes || static_cast<NodeNotes&>(*p->notes).cleanedFor != generation) cleanLeaf(p, generation);
}

uint64_t keyPrefix(const uint8_t* k, size_t n);
// A known prefix's mark: 1 + the key's length, capped past 8 bytes (where
// only "longer than a prefix" matters).
inline uint8_t prefixMark(size_t keyLength) { return uint8_t(1 + (keyLength < 9 ? keyLength : 9)); }
inline uint64_t keyPrefix(const std::string& k) {
    return keyPrefix(reinterpret_cast<const uint8_t*>(k.data()), k.size());
}

// A pinned page with its records, checked against the tree's page types.
struct Node {
    PageRef ref;
    const std::vector<uint16_t>* offs = nullptr;
    uint32_t type = 0;
    const uint8_t* rec(size_t i) const { return ref->data + (*offs)[i]; }
    size_t len(size_t i) const { return get16(rec(i)); }
    size_t size() const { return offs->size(); }
};

// Records of one or more whole records `blob` inserted at byte `at`, record
// index `idx`: the offsets follow, and a single record's key prefix.
void nodeInserted(Page* p, size_t idx, uint32_t at, const std::string& blob, const std::string& key);

}  // namespace db
}  // namespace vx
