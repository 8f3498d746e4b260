// The system's text services that the string routines rely on: lead bytes of
// double-byte code pages, case conversion, character types, locale ordering
// and the user's number separators. On Windows these are the ANSI code-page
// routines of the system; the host build has a portable stand-in (ASCII
// rules, "." and ",") so that the string logic can be tested natively.
#pragma once

#include <cstdint>

namespace vx::textlocale {

// Character type bits as the system's CT_CTYPE1 reports them.
constexpr uint16_t kTypeUpper = 0x0001;
constexpr uint16_t kTypeLower = 0x0002;
constexpr uint16_t kTypeDigit = 0x0004;
constexpr uint16_t kTypeSpace = 0x0008;
constexpr uint16_t kTypePunct = 0x0010;
constexpr uint16_t kTypeControl = 0x0020;
constexpr uint16_t kTypeBlank = 0x0040;
constexpr uint16_t kTypeXDigit = 0x0080;
constexpr uint16_t kTypeAlpha = 0x0100;

bool IsLeadByte(uint8_t byte);
// In-place conversions of n bytes (CharUpperBuffA / CharLowerBuffA).
void UpperBuffer(char* text, int32_t n);
void LowerBuffer(char* text, int32_t n);
// CT_CTYPE1 type of the character starting at text (one or two bytes).
uint16_t CharType(const char* text, int32_t n);
// Locale comparison: -1, 0, 1, or kCompareFailed when the system refuses.
constexpr int kCompareFailed = 2;
int Compare(const char* a, int32_t na, const char* b, int32_t nb, bool ignoreCase);
// The user's decimal and thousands separators (first byte; never NUL).
char DecimalSeparator();
char ThousandsSeparator();

// Test hook, in both builds: while on, the layer behaves as a double-byte
// code page (lead bytes 0x81-0x9F and 0xE0-0xFC, 0x81 0x40 a full-width
// space, ASCII rules and byte order otherwise; separators stay the locale's)
// so that the double-byte paths of the string routines run anywhere. The
// string module's character classes must be rebuilt after switching
// (vx::ResetCharacterClassesForTesting).
void SimulateDoubleByteForTesting(bool on);

}  // namespace vx::textlocale
