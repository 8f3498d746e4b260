// The string module's character classes, built from the system's text
// services on first use and never changed afterwards (tests may rebuild them
// after switching the text layer's double-byte mode):
//   - lead-byte flags: the system is double-byte when any byte is a lead byte;
//   - upper-case, lower-case and white-space tables of the single byte values;
//   - the collation rank of each byte value in the locale's order, for sorts.
// On a double-byte system the byte tables still exist, but the text routines
// work through the system's conversions instead, character by character.
#pragma once

#include <cstdint>

namespace vx {

struct CharacterClasses {
    bool doubleByte;
    uint8_t lead[256];
    uint8_t upper[256];
    uint8_t lower[256];
    uint8_t white[256];
};

// Built once, thread-safe.
const CharacterClasses& GetCharacterClasses();

inline bool IsDoubleByteSystem() { return GetCharacterClasses().doubleByte; }

// Drops the tables so that the next use builds them again. Not thread-safe.
void ResetCharacterClassesForTesting();

}  // namespace vx
