// The character-counting variants of the text functions. On a single-byte
// system each is its byte routine. On a double-byte system a lead byte and
// the byte after it form one character (a lead byte at the very end stands
// alone); character positions become byte positions before the byte
// routine runs, and a found byte position becomes a character position.
#include "runtime/core/text/charclass.h"
#include "runtime/core/text/stringtext.h"

using namespace vx;

namespace {

const uint8_t* Text(StringHandle s) { return reinterpret_cast<const uint8_t*>(StringBytes(s)); }

// Byte offset reached after walking `chars` characters from byte `from`,
// at most the length.
int32_t SkipChars(StringHandle s, int32_t from, int64_t chars) {
    const uint8_t* lead = GetCharacterClasses().lead;
    const uint8_t* text = Text(s);
    const int32_t length = StringLength(s);
    int32_t offset = from;
    for (; chars > 0 && offset < length; --chars) offset += lead[text[offset]] && offset + 1 < length ? 2 : 1;
    return offset;
}

// Characters in the first `bytes` bytes.
int32_t CountChars(StringHandle s, int32_t bytes) {
    const uint8_t* lead = GetCharacterClasses().lead;
    const uint8_t* text = Text(s);
    int32_t chars = 0;
    for (int32_t offset = 0; offset < bytes; ++chars) offset += lead[text[offset]] && offset + 1 < bytes ? 2 : 1;
    return chars;
}

constexpr int32_t kByteBits = 8;
constexpr int32_t kByteMask = 0xFF;
constexpr int32_t kFirstDoubleByteCode = 0x100;

}  // namespace

extern "C" int32_t StringDBCSLen(StringHandle s) {
    if (!IsDoubleByteSystem()) return StringLen(s);
    return CountChars(s, StringLength(s));
}

extern "C" StringHandle StringDBCSLeft(StringHandle s, int32_t n) {
    if (!IsDoubleByteSystem()) return StringLeft(s, n);
    if (n <= 0) return nullptr;
    return StringLeft(s, SkipChars(s, 0, n));
}

extern "C" StringHandle StringDBCSRight(StringHandle s, int32_t n) {
    if (!IsDoubleByteSystem()) return StringRight(s, n);
    if (n <= 0) return nullptr;
    const int32_t chars = CountChars(s, StringLength(s));
    if (n >= chars) return ShareString(s);
    return StringRight(s, StringLength(s) - SkipChars(s, 0, chars - n));
}

extern "C" StringHandle StringDBCSMid2(StringHandle s, int32_t start) {
    if (!IsDoubleByteSystem()) return StringMid2(s, start);
    const int32_t from = SkipChars(s, 0, start <= 0 ? 0 : int64_t(start) - 1);
    return StringMid2(s, from + 1);
}

extern "C" StringHandle StringDBCSMid3(StringHandle s, int32_t start, int32_t n) {
    if (!IsDoubleByteSystem()) return StringMid3(s, start, n);
    int64_t first = int64_t(start) - 1;
    int64_t count = n;
    if (first < 0) {
        count += first;
        first = 0;
    }
    if (count <= 0) return nullptr;
    const int32_t from = SkipChars(s, 0, first);
    if (from >= StringLength(s)) return nullptr;
    const int32_t to = SkipChars(s, from, count);
    return StringMid3(s, from + 1, to - from);
}

extern "C" int32_t StringDBCSInStr(int32_t start, StringHandle s, StringHandle find) {
    if (!IsDoubleByteSystem()) return StringInStr(start, s, find);
    if (StringLength(s) == 0) return 0;
    if (StringLength(find) == 0) return start;
    const int32_t from = SkipChars(s, 0, start <= 0 ? 0 : int64_t(start) - 1);
    if (from >= StringLength(s)) return 0;
    const int32_t found = StringInStr(from + 1, s, find);
    return found == 0 ? 0 : CountChars(s, found - 1) + 1;
}

extern "C" int32_t StringDBCSAsc(StringHandle s) {
    if (!IsDoubleByteSystem() || StringLength(s) < 2) return StringAsc(s);
    const uint8_t* text = Text(s);
    if (!GetCharacterClasses().lead[text[0]]) return text[0];
    return int32_t(text[0]) << kByteBits | text[1];
}

extern "C" StringHandle StringDBCSChr(int32_t code) {
    if (!IsDoubleByteSystem() || code < kFirstDoubleByteCode) return StringChr(code);
    const char bytes[2] = {char((code >> kByteBits) & kByteMask), char(code & kByteMask)};
    return NewString(bytes, 2);
}
