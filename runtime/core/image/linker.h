// Linking an application image: the link records patch call chains in the
// code block and add the data base to absolute code-to-data references; the
// fixup words then relocate the data block. Platform-free: addresses are
// 32-bit numbers, so the host build can check the arithmetic with made-up
// bases. Every offset is checked against its block, so a damaged image ends
// linking with a message instead of writing outside the blocks.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

struct LinkTarget {
    uint8_t* code = nullptr;  // the code block's bytes
    uint32_t codeSize = 0;
    uint32_t codeBase = 0;  // address of the code block when it runs
    uint32_t dataBase = 0;  // address of the data block when it runs
};

// How a link name was resolved.
enum class LinkNameResult {
    kRoutine,   // patch the chain with *address
    kDeferred,  // a plug-in member, patched later by the deferred pass
    kFailed,    // linking must stop; *message says why
};

class LinkNameResolver {
public:
    virtual ~LinkNameResolver() = default;
    virtual LinkNameResult Resolve(const std::string& name, uint32_t chainHead, uint32_t* address,
                                   std::string* message) = 0;
};

// The message for a damaged image (a record or offset outside its block).
extern const char kDamagedImageMessage[];

// Applies the link records in order. Returns false with *message set at the
// first record that fails; records after it are not applied.
bool LinkImageBlock(const LinkTarget& target, const uint8_t* link, uint32_t linkSize, LinkNameResolver& resolver,
                    std::string* message);

// Stores address - (site + 4) into every site of the chain starting at head
// (0 = no sites). Returns false when the chain leaves the code block or
// does not end; sites before the fault are patched. `budget` counts the
// sites the chains of one pass may still visit: each word of the code is a
// site of at most one chain, so a pass starts with ChainBudget(target) and
// chains that share or overlap their sites run out of it instead of walking
// the same sites again and again.
bool PatchChain(const LinkTarget& target, uint32_t head, uint32_t address, uint32_t* budget);
inline uint32_t ChainBudget(const LinkTarget& target) { return target.codeSize / 4 + 1; }

// Applies the fixup words to the data block (data[0..dataSize) loaded at
// target.dataBase). Returns false when a run or skip leaves the block; the
// words before it are applied.
bool ApplyFixupWords(const LinkTarget& target, uint8_t* data, uint32_t dataSize, const uint8_t* fixups,
                     uint32_t fixupSize);

}  // namespace vx
