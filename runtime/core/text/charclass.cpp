/*
 * Builds the byte-indexed character tables once, by asking the text locale about each of the 256
 * byte values, and hands out references to the one shared copy.
 */
#include "runtime/core/text/charclass.h"

#include <atomic>

#include "runtime/core/base/lock.h"
#include "runtime/core/text/textlocale.h"

namespace vx {
namespace {

constexpr int kByteValues = 256;

CharacterClasses gClasses;
std::atomic<bool> gBuilt{false};

RuntimeLock& BuildLock() {
    static RuntimeLock lock;
    return lock;
}

void Build(CharacterClasses& classes) {
    classes.doubleByte = false;
    for (int c = 0; c < kByteValues; ++c) {
        const char byte = char(c);
        classes.lead[c] = textlocale::IsLeadByte(uint8_t(c)) ? 1 : 0;
        // A single lead byte is enough to mark the system double-byte.
        if (classes.lead[c]) classes.doubleByte = true;
        char converted = byte;
        textlocale::UpperBuffer(&converted, 1);
        classes.upper[c] = uint8_t(converted);
        converted = byte;
        textlocale::LowerBuffer(&converted, 1);
        classes.lower[c] = uint8_t(converted);
        const uint16_t type = textlocale::CharType(&byte, 1);
        classes.white[c] = (type & (textlocale::kTypeSpace | textlocale::kTypeBlank)) ? 1 : 0;
    }
}

}  // namespace

const CharacterClasses& GetCharacterClasses() {
    // The acquire load pairs with the release store below, so a thread that sees true also sees
    // filled tables; the reload under the lock skips a build another thread finished.
    if (!gBuilt.load(std::memory_order_acquire)) {
        LockGuard guard(BuildLock());
        if (!gBuilt.load(std::memory_order_relaxed)) {
            Build(gClasses);
            gBuilt.store(true, std::memory_order_release);
        }
    }
    return gClasses;
}

void ResetCharacterClassesForTesting() { gBuilt.store(false, std::memory_order_release); }

}  // namespace vx
