/*
 * Provides the locale text services without asking the system. Each routine forwards to the ASCII
 * routines. Those that deal with lead bytes, case or character types also pass the test switch
 * read from gSimulateDoubleByte, so SimulateDoubleByteForTesting changes their later results;
 * Compare and the separators do not depend on it.
 */
#include "runtime/core/text/textlocale.h"

#include "runtime/core/text/textlocaleascii.h"

namespace vx::textlocale {
namespace {

bool DoubleByte() { return ascii::gSimulateDoubleByte.load(std::memory_order_relaxed); }

}  // namespace

bool IsLeadByte(uint8_t byte) { return ascii::IsLeadByte(byte, DoubleByte()); }

void UpperBuffer(char* text, int32_t n) { ascii::ConvertBuffer<ascii::Upper>(text, n, DoubleByte()); }

void LowerBuffer(char* text, int32_t n) { ascii::ConvertBuffer<ascii::Lower>(text, n, DoubleByte()); }

uint16_t CharType(const char* text, int32_t n) { return ascii::CharType(text, n, DoubleByte()); }

int Compare(const char* a, int32_t na, const char* b, int32_t nb, bool ignoreCase) {
    return ascii::Compare(a, na, b, nb, ignoreCase);
}

char DecimalSeparator() { return ascii::kDecimalSeparator; }

char ThousandsSeparator() { return ascii::kThousandsSeparator; }

void SimulateDoubleByteForTesting(bool on) { ascii::gSimulateDoubleByte.store(on); }

}  // namespace vx::textlocale
