// The language's text functions over runtime strings: concatenation,
// comparison, substrings, search, case, trimming, replacement, fields, the
// character-counting (double-byte) variants and raw views of the text.
// Positions are 1-based. Returned handles are owned by the caller; arguments
// are borrowed. Where a result equals an argument the argument's handle is
// returned with its count raised instead of a copy. Lengths and positions
// are bytes, except in the StringDBCS* routines on a double-byte system,
// which count characters (a lead byte and the byte after it are one).
#pragma once

#include <cstdint>

#include "runtime/core/text/string.h"

extern "C" {

StringHandle RuntimeAddString(StringHandle a, StringHandle b);
// -1, 0, 1 in the locale's order, case ignored.
int32_t RuntimeStringCompare(StringHandle a, StringHandle b);
// -1, 0, 1: mode 0 compares bytes, any other mode the locale's order with case.
int32_t StringStrCompare(StringHandle a, StringHandle b, int32_t mode);

int32_t StringLen(StringHandle s);
StringHandle StringLeft(StringHandle s, int32_t n);
StringHandle StringRight(StringHandle s, int32_t n);
StringHandle StringMid2(StringHandle s, int32_t start);
StringHandle StringMid3(StringHandle s, int32_t start, int32_t n);

// Position of find in s from start, case ignored; 0 when absent.
int32_t StringInStr(int32_t start, StringHandle s, StringHandle find);
// The same, byte-exact.
int32_t StringInStrB(int32_t start, StringHandle s, StringHandle find);

int32_t StringAsc(StringHandle s);
StringHandle StringChr(int32_t code);

StringHandle StringLCase(StringHandle s);
StringHandle StringUCase(StringHandle s);
StringHandle StringTitleCase(StringHandle s);

StringHandle runTrim(StringHandle s);
StringHandle runLTrim(StringHandle s);
StringHandle runRTrim(StringHandle s);

StringHandle StringReplace(StringHandle s, StringHandle find, StringHandle with);
StringHandle StringReplaceAll(StringHandle s, StringHandle find, StringHandle with);
int32_t StringCountFields(StringHandle s, StringHandle sep);
StringHandle StringNthField(StringHandle s, StringHandle sep, int32_t n);

int32_t StringDBCSLen(StringHandle s);
StringHandle StringDBCSLeft(StringHandle s, int32_t n);
StringHandle StringDBCSRight(StringHandle s, int32_t n);
StringHandle StringDBCSMid2(StringHandle s, int32_t start);
StringHandle StringDBCSMid3(StringHandle s, int32_t start, int32_t n);
int32_t StringDBCSInStr(int32_t start, StringHandle s, StringHandle find);
int32_t StringDBCSAsc(StringHandle s);
StringHandle StringDBCSChr(int32_t code);

// The NUL-terminated text (byte 1 of the buffer); a static empty text for null.
const char* StringToCString(StringHandle s);
const char* StringGetCString(StringHandle s);
// The length-prefixed buffer (byte 0); a static empty one for null.
const uint8_t* StringToPString(StringHandle s);
const uint8_t* StringGetPString(StringHandle s);
// The first four bytes packed as a four-character code, first byte highest;
// a shorter text is padded with blanks.
uint32_t StringToOSType(StringHandle s);

}  // extern "C"
