/*
 * Relocates an image in place from its link and fixup records, checking every offset against its
 * block's size. LinkImageBlock walks the link records in order. A type-2 record adds the data base
 * to one code word. A type-1 record hands its name to the resolver and, for a routine, rewrites
 * that chain through PatchChain. ApplyFixupWords moves a cursor over the data block on its own and
 * adds a base to runs of words.
 */
#include "runtime/core/image/linker.h"

#include "runtime/core/image/imageformat.h"

namespace vx {

using namespace vx::image;

const char kDamagedImageMessage[] = "The application could not be loaded because its image is damaged.";

bool PatchChain(const LinkTarget& target, uint32_t head, uint32_t address, uint32_t* budget) {
    // Each site holds the offset of the next site, and 0 ends the chain. The loop step spends one
    // unit of the shared budget per site.
    for (uint32_t site = head; site != 0; --*budget) {
        // Testing site > codeSize first keeps codeSize - site from wrapping. With codeSize 16,
        // site 12 passes and site 13 fails.
        if (*budget == 0 || site > target.codeSize || target.codeSize - site < 4) return false;
        uint8_t* p = target.code + site;
        // The link to the next site must be read before the write below replaces it.
        uint32_t next = ReadLE32(p);
        // The stored value is relative to the end of the word, mod 2^32. With address 0x2000,
        // codeBase 0x1000 and site 8, the word becomes 0x2000 - 0x100C = 0xFF4.
        WriteLE32(p, address - (target.codeBase + site + 4));
        site = next;
    }
    return true;
}

bool LinkImageBlock(const LinkTarget& target, const uint8_t* link, uint32_t linkSize, LinkNameResolver& resolver,
                    std::string* message) {
    auto damaged = [message] {
        *message = kDamagedImageMessage;
        return false;
    };
    // A single budget covers every chain in this call, so chains that revisit sites exhaust it
    // together.
    uint32_t budget = ChainBudget(target);
    uint32_t pos = 0;
    while (pos < linkSize) {
        uint8_t type = link[pos++];
        if (type == kLinkRecordDataRef) {
            // pos is at most linkSize after the type byte, so the subtraction cannot wrap.
            if (linkSize - pos < 4) return damaged();
            uint32_t offset = ReadLE32(link + pos);
            pos += 4;
            if (offset > target.codeSize || target.codeSize - offset < 4) return damaged();
            uint8_t* word = target.code + offset;
            WriteLE32(word, ReadLE32(word) + target.dataBase);
        } else if (type == kLinkRecordChain) {
            // Five bytes: the four-byte chain head and the one-byte name length.
            if (linkSize - pos < 5) return damaged();
            uint32_t head = ReadLE32(link + pos);
            uint32_t nameLength = link[pos + 4];
            pos += 5;
            if (linkSize - pos < nameLength) return damaged();
            std::string name(reinterpret_cast<const char*>(link + pos), nameLength);
            pos += nameLength;
            uint32_t address = 0;
            switch (resolver.Resolve(name, head, &address, message)) {
                case LinkNameResult::kRoutine:
                    if (!PatchChain(target, head, address, &budget)) return damaged();
                    break;
                // The chain's sites are left unpatched here.
                case LinkNameResult::kDeferred:
                    break;
                case LinkNameResult::kFailed:
                    // The resolver has already set *message, so the damaged-image text must not
                    // replace it.
                    return false;
            }
        }
        // Any other type byte is a one-byte no-op.
    }
    return true;
}

bool ApplyFixupWords(const LinkTarget& target, uint8_t* data, uint32_t dataSize, const uint8_t* fixups,
                     uint32_t fixupSize) {
    uint32_t cursor = 0;
    // A trailing odd byte is not read.
    uint32_t words = fixupSize / 2;
    for (uint32_t i = 0; i < words; ++i) {
        uint16_t w = ReadLE16(fixups + 2 * i);
        if ((w & kFixupSkipMask) == kFixupSkip) {
            uint32_t skip = (w & kFixupSkipCountMask) + 1u;
            // cursor stays at or below dataSize, so this cannot wrap. For example, word 0x8003
            // skips 4 bytes.
            if (dataSize - cursor < skip) return false;
            cursor += skip;
            continue;
        }
        uint32_t base;
        // Word 0x4205 masks to 0x4200, a data-base run of 6 words (24 bytes).
        switch (w & kFixupRunMask) {
            case kFixupRunCode:
            case kFixupRunCodeAlt:
                base = target.codeBase;
                break;
            case kFixupRunData:
                base = target.dataBase;
                break;
            default:
                continue;  // ignored; the cursor stays
        }
        uint32_t n = (w & kFixupRunCountMask) + 1u;
        // Dividing the remaining bytes avoids multiplying n. With 10 bytes left, only 2 words fit.
        // The cursor may be unaligned after a skip, which the byte-wise reads and writes allow.
        if ((dataSize - cursor) / 4 < n) return false;
        for (uint32_t k = 0; k < n; ++k, cursor += 4) WriteLE32(data + cursor, ReadLE32(data + cursor) + base);
    }
    return true;
}

}  // namespace vx
