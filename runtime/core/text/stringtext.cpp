/*
 * Implements the language's text functions on runtime string handles, whose buffer holds a length
 * at byte 0 followed by the text. Comparisons that ignore case or follow the locale, case
 * conversion, character types and double-byte trimming go through the text-locale layer.
 * Single-byte trimming and character walking use the cached character classes, which also say
 * whether the system is double-byte. Each InStr call builds a fresh TextSearch. Substring results
 * come from SubString or ShareString, and a null handle stands for the empty text.
 */
#include "runtime/core/text/stringtext.h"

#include <cstring>

#include "runtime/core/text/charclass.h"
#include "runtime/core/text/stringsearch.h"
#include "runtime/core/text/textlocale.h"

using namespace vx;

namespace {

constexpr char kEmptyCString[1] = {0};
constexpr uint8_t kEmptyPString[2] = {0, 0};
constexpr int32_t kOSTypeBytes = 4;
constexpr uint8_t kOSTypePad = ' ';

const uint8_t* Text(StringHandle s) { return reinterpret_cast<const uint8_t*>(StringBytes(s)); }

// 1-based start position as a 0-based offset; positions before 1 count as 1.
int32_t StartOffset(int32_t start) { return start <= 0 ? 0 : start - 1; }

int32_t Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Tie-breaker for equal content: the shorter text sorts first.
int32_t LengthOrder(StringHandle a, StringHandle b) {
    const int32_t la = StringLength(a), lb = StringLength(b);
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

// Locale order; texts the locale calls equal are ordered by length, and a
// comparison the system refuses counts as equal.
int32_t LocaleOrder(StringHandle a, StringHandle b, bool ignoreCase) {
    const int result =
        textlocale::Compare(StringBytes(a), StringLength(a), StringBytes(b), StringLength(b), ignoreCase);
    // A refused comparison is reported as equal rather than passing the failure code on.
    if (result == textlocale::kCompareFailed) return 0;
    return result == 0 ? LengthOrder(a, b) : Sign(result);
}

// Shared by InStr and InStrB; returns a 1-based position or 0. An empty s gives 0 even when find
// is empty, while an empty find in a non-empty s returns start unchanged. Example: s "abcdef",
// find "cd", start 2 gives from 1; Find returns offset 2, so the result is 3.
int32_t InStrWith(int32_t start, StringHandle s, StringHandle find, TextSearch::Mode mode) {
    const int32_t length = StringLength(s);
    if (length == 0) return 0;
    const int32_t findLength = StringLength(find);
    if (findLength == 0) return start;
    const int32_t from = StartOffset(start);
    // Rejects starts past the end, and tails too short to hold find, before any set-up: length 6,
    // from 4 and find length 3 give 0.
    if (from >= length || length - from < findLength) return 0;
    TextSearch search(StringBytes(s), length, StringBytes(find), findLength, mode);
    const int32_t found = search.Find(from);
    return found < 0 ? 0 : found + 1;
}

using Converter = void (*)(char*, int32_t);

// Converts the copy in place, leaving s untouched; a failed allocation returns null.
StringHandle ConvertedCopy(StringHandle s, Converter convert) {
    StringHandle copy = NewString(StringBytes(s), StringLength(s));
    if (copy) convert(reinterpret_cast<char*>(copy->text + 1), copy->length);
    return copy;
}

// A lead byte in the last position counts as one byte, so a walk never steps past the end.
int32_t CharLength(const uint8_t* text, int32_t offset, int32_t length, const CharacterClasses& classes) {
    return classes.lead[text[offset]] && offset + 1 < length ? 2 : 1;
}

bool IsTrimmed(const uint8_t* text, int32_t offset, int32_t charLength, const CharacterClasses& classes) {
    if (!classes.doubleByte) return classes.white[text[offset]] != 0;
    // Double-byte systems test whole characters, and only for C1_SPACE.
    const uint16_t type = textlocale::CharType(reinterpret_cast<const char*>(text + offset), charLength);
    return (type & textlocale::kTypeSpace) != 0;
}

StringHandle Trim(StringHandle s, bool leading, bool trailing) {
    const CharacterClasses& classes = GetCharacterClasses();
    const uint8_t* text = Text(s);
    const int32_t length = StringLength(s);
    int32_t begin = 0, end = length;
    if (!classes.doubleByte) {
        if (leading) {
            while (begin < end && classes.white[text[begin]]) ++begin;
        }
        if (trailing) {
            while (end > begin && classes.white[text[end - 1]]) --end;
        }
        return SubString(s, begin, end - begin);
    }
    // Characters can only be told apart walking forward.
    int32_t offset = 0;
    bool inLeadingRun = true;
    int32_t lastKept = 0;
    while (offset < length) {
        const int32_t charLength = CharLength(text, offset, length, classes);
        const bool white = IsTrimmed(text, offset, charLength, classes);
        if (inLeadingRun && !(leading && white)) {
            inLeadingRun = false;
            begin = offset;
        }
        if (!white) lastKept = offset + charLength;
        offset += charLength;
    }
    // Still in the leading run means the text was empty, or every character was white with leading
    // trimming on, so the result is null.
    if (inLeadingRun) return nullptr;
    // lastKept is the end of the last non-white character, so trailing trimming drops the white
    // run after it.
    end = trailing ? lastKept : length;
    return SubString(s, begin, end - begin);
}

}  // namespace

extern "C" StringHandle RuntimeAddString(StringHandle a, StringHandle b) {
    // A null handle is the empty text, so adding it shares the other handle.
    if (!b) return ShareString(a);
    if (!a) return ShareString(b);
    // Adds in 64 bits so two long lengths cannot wrap before the limit test.
    if (int64_t(a->length) + b->length > kMaxStringLength) return nullptr;
    StringHandle sum = AllocateString(a->length + b->length);
    if (!sum) return nullptr;
    std::memcpy(sum->text + 1, a->text + 1, size_t(a->length));
    std::memcpy(sum->text + 1 + a->length, b->text + 1, size_t(b->length));
    return sum;
}

extern "C" int32_t RuntimeStringCompare(StringHandle a, StringHandle b) {
    // The same handle, including two nulls, is equal without asking the locale.
    if (a == b) return 0;
    return LocaleOrder(a, b, true);
}

extern "C" int32_t StringStrCompare(StringHandle a, StringHandle b, int32_t mode) {
    if (a == b) return 0;
    if (mode != 0) return LocaleOrder(a, b, false);
    const int32_t la = StringLength(a), lb = StringLength(b);
    // Byte order over the common prefix, then by length: "ab" against "abc" gives -1.
    const int result = std::memcmp(StringBytes(a), StringBytes(b), size_t(la < lb ? la : lb));
    return result != 0 ? Sign(result) : LengthOrder(a, b);
}

extern "C" int32_t StringLen(StringHandle s) { return StringLength(s); }

extern "C" StringHandle StringLeft(StringHandle s, int32_t n) {
    if (n >= StringLength(s)) return ShareString(s);
    return SubString(s, 0, n);
}

extern "C" StringHandle StringRight(StringHandle s, int32_t n) {
    const int32_t length = StringLength(s);
    if (n >= length) return ShareString(s);
    // The last n bytes: length 6 and n 2 start at offset 4.
    return SubString(s, length - n, n);
}

extern "C" StringHandle StringMid2(StringHandle s, int32_t start) {
    const int32_t length = StringLength(s);
    const int32_t from = StartOffset(start);
    // A start past the end gives the empty text, null.
    if (from >= length) return nullptr;
    return SubString(s, from, length - from);
}

extern "C" StringHandle StringMid3(StringHandle s, int32_t start, int32_t n) {
    const int32_t length = StringLength(s);
    // A start before 1 eats into the count, so widen before adjusting.
    int64_t from = int64_t(start) - 1;
    int64_t count = n;
    // Example: "abcdef" with start 0 and n 3 gives from -1, so count drops to 2 and the result is
    // "ab".
    if (from < 0) {
        count += from;
        from = 0;
    }
    if (from >= length || count <= 0) return nullptr;
    // Clips count to the bytes that remain: length 6, start 5 and n 10 give 2 bytes.
    if (count > length - from) count = length - from;
    return SubString(s, int32_t(from), int32_t(count));
}

extern "C" int32_t StringInStr(int32_t start, StringHandle s, StringHandle find) {
    return InStrWith(start, s, find, TextSearch::Mode::kIgnoreCase);
}

extern "C" int32_t StringInStrB(int32_t start, StringHandle s, StringHandle find) {
    return InStrWith(start, s, find, TextSearch::Mode::kExact);
}

// Byte 1 is the first text byte; a null handle reads as 0.
extern "C" int32_t StringAsc(StringHandle s) { return s ? s->text[1] : 0; }

extern "C" StringHandle StringChr(int32_t code) {
    // Only the low byte of code is kept: 321 gives the byte 65.
    const char byte = char(code & 0xFF);
    return NewString(&byte, 1);
}

extern "C" StringHandle StringLCase(StringHandle s) { return ConvertedCopy(s, textlocale::LowerBuffer); }

extern "C" StringHandle StringUCase(StringHandle s) { return ConvertedCopy(s, textlocale::UpperBuffer); }

// Walks the copy one character at a time. A space or blank character starts a new word. The first
// character of each word is upper-cased unless it is already upper case, and upper-case characters
// later in the word are lowered. Punctuation does not start a word, so after an apostrophe the
// letters are lowered.
extern "C" StringHandle StringTitleCase(StringHandle s) {
    StringHandle copy = NewString(StringBytes(s), StringLength(s));
    if (!copy) return nullptr;
    const CharacterClasses& classes = GetCharacterClasses();
    char* text = reinterpret_cast<char*>(copy->text + 1);
    const int32_t length = copy->length;
    bool wordStart = true;
    for (int32_t offset = 0; offset < length;) {
        const int32_t charLength = CharLength(copy->text + 1, offset, length, classes);
        const uint16_t type = textlocale::CharType(text + offset, charLength);
        if (type & (textlocale::kTypeSpace | textlocale::kTypeBlank)) {
            wordStart = true;
        } else if (wordStart) {
            if (!(type & textlocale::kTypeUpper)) textlocale::UpperBuffer(text + offset, charLength);
            wordStart = false;
        } else if (type & textlocale::kTypeUpper) {
            textlocale::LowerBuffer(text + offset, charLength);
        }
        offset += charLength;
    }
    return copy;
}

extern "C" StringHandle runTrim(StringHandle s) { return Trim(s, true, true); }

extern "C" StringHandle runLTrim(StringHandle s) { return Trim(s, true, false); }

extern "C" StringHandle runRTrim(StringHandle s) { return Trim(s, false, true); }

extern "C" const char* StringToCString(StringHandle s) {
    return s ? reinterpret_cast<const char*>(s->text + 1) : kEmptyCString;
}

extern "C" const char* StringGetCString(StringHandle s) { return StringToCString(s); }

extern "C" const uint8_t* StringToPString(StringHandle s) { return s ? s->text : kEmptyPString; }

extern "C" const uint8_t* StringGetPString(StringHandle s) { return StringToPString(s); }

extern "C" uint32_t StringToOSType(StringHandle s) {
    // Pads shorter texts with blanks and uses only the first four bytes of longer ones, so "ab"
    // packs as 'a', 'b', ' ', ' '.
    uint8_t code[kOSTypeBytes] = {kOSTypePad, kOSTypePad, kOSTypePad, kOSTypePad};
    const int32_t length = StringLength(s);
    std::memcpy(code, StringBytes(s), size_t(length < kOSTypeBytes ? length : kOSTypeBytes));
    return uint32_t(code[0]) << 24 | uint32_t(code[1]) << 16 | uint32_t(code[2]) << 8 | code[3];
}
