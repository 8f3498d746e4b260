// The B-tree's view of a cached page: its validated record offsets and the
// key-prefix cache of a leaf, kept with the page between uses (the pager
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
    // First 8 bytes of each leaf record's key, big-endian, zero-padded: lets
    // a search compare integers and build whole keys only on a tie. Filled
    // as a search probes them (`prefixKnown`), so a page read for one lookup
    // costs a few key builds rather than one per record.
    std::vector<uint64_t> prefixes;
    std::vector<uint8_t> prefixKnown;
    bool prefixed = false;  // both vectors are sized to `offsets`
    void forget() override {
        parsed = false;
        prefixed = false;
    }
};

NodeNotes& nodeNotes(Page* p);

// Validated record offsets of a page (parsed once per change).
Status nodeRecords(Page* p, const std::vector<uint16_t>*& out);
// Call after changing a page image in ways the notes do not follow.
inline void nodeChanged(Page* p) {
    if (p->notes) p->notes->forget();
}

// The load hook: cuts the deleted records of a table leaf whose generation
// is not `generation` (they belong to committed transactions).
void cleanLeaf(Page* p, uint32_t generation);

uint64_t keyPrefix(const uint8_t* k, size_t n);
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
// index `idx`: the offsets follow, and a single leaf record's key prefix.
void nodeInserted(Page* p, size_t idx, uint32_t at, const std::string& blob, const std::string& key);

}  // namespace db
}  // namespace vx
