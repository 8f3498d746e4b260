/*
 * Implements TextSearch. The constructor decides how matching will run, and Find sends each call
 * to one of four scans. Case-ignoring searches either compare bytes through the character-class
 * upper table, or, on a double-byte system, compare heap copies upper-cased by the locale and step
 * only over character starts. Exact searches with a long enough pattern and enough start positions
 * build Boyer-Moore tables on first need and reuse them on later calls; otherwise, or if the
 * tables cannot be allocated, they scan byte by byte. The destructor releases whichever copies and
 * tables were allocated.
 */
#include "runtime/core/text/stringsearch.h"

#include <cstddef>
#include <cstring>

#include "runtime/core/text/charclass.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/text/textlocale.h"

namespace vx {
namespace {

// True when some pattern byte changes under upper or lower case. Without such a byte, folding
// cannot change any comparison, so the constructor turns the search into an exact one.
bool HasCasedBytes(const uint8_t* pattern, int32_t m, const CharacterClasses& classes) {
    for (int32_t i = 0; i < m; ++i) {
        const uint8_t c = pattern[i];
        if (classes.upper[c] != c || classes.lower[c] != c) return true;
    }
    return false;
}

// The heap copy is freed by the destructor with the same length n.
uint8_t* UpperCopy(const uint8_t* bytes, int32_t n) {
    auto* copy = static_cast<uint8_t*>(RuntimeHeapAllocateOrDie(size_t(n)));
    std::memcpy(copy, bytes, size_t(n));
    textlocale::UpperBuffer(reinterpret_cast<char*>(copy), n);
    return copy;
}

// Good-suffix table plus its work area: 2 * (m + 1) words.
size_t GoodSuffixBytes(int32_t m) { return 2 * (size_t(m) + 1) * sizeof(int32_t); }

}  // namespace

TextSearch::TextSearch(const char* text, int32_t textLength, const char* pattern, int32_t patternLength, Mode mode)
    : text_(reinterpret_cast<const uint8_t*>(text)),
      textLength_(textLength),
      pattern_(reinterpret_cast<const uint8_t*>(pattern)),
      patternLength_(patternLength),
      mode_(mode) {
    // Exact searches need no set-up here; the Boyer-Moore tables wait until Find needs them.
    if (mode_ != Mode::kIgnoreCase) return;
    const CharacterClasses& classes = GetCharacterClasses();
    if (classes.doubleByte) {
        doubleByte_ = true;
        upperText_ = UpperCopy(text_, textLength_);
        upperPattern_ = UpperCopy(pattern_, patternLength_);
    } else if (!HasCasedBytes(pattern_, patternLength_, classes)) {
        mode_ = Mode::kExact;
    }
}

TextSearch::~TextSearch() {
    if (upperText_) RuntimeHeapRelease(upperText_, size_t(textLength_));
    if (upperPattern_) RuntimeHeapRelease(upperPattern_, size_t(patternLength_));
    if (goodSuffix_) RuntimeHeapRelease(goodSuffix_, GoodSuffixBytes(patternLength_));
}

int32_t TextSearch::Find(int32_t from) {
    if (from < 0) from = 0;
    // Also rejects a from past the last possible start: text 10, pattern 4 and from 7 return -1,
    // since 7 > 6.
    if (patternLength_ <= 0 || from > textLength_ - patternLength_) return -1;
    if (mode_ == Mode::kIgnoreCase) return doubleByte_ ? FindDoubleByte(from) : FindFolded(from);
    // Start positions left to try: text 100, pattern 5 and from 10 give 86, which is enough for
    // Boyer-Moore.
    const int32_t positions = textLength_ - patternLength_ - from + 1;
    if (patternLength_ >= kBoyerMooreMinPattern && positions >= kBoyerMooreMinPositions && PrepareBoyerMoore()) {
        return FindBoyerMoore(from);
    }
    return FindPlain(from);
}

int32_t TextSearch::FindPlain(int32_t from) const {
    const int32_t last = textLength_ - patternLength_;
    const uint8_t first = pattern_[0];
    // Tests the first byte before memcmp, so most positions cost a single compare.
    for (int32_t p = from; p <= last; ++p) {
        if (text_[p] == first && std::memcmp(text_ + p, pattern_, size_t(patternLength_)) == 0) return p;
    }
    return -1;
}

int32_t TextSearch::FindFolded(int32_t from) const {
    const uint8_t* upper = GetCharacterClasses().upper;
    const int32_t last = textLength_ - patternLength_;
    for (int32_t p = from; p <= last; ++p) {
        int32_t i = 0;
        while (i < patternLength_ && upper[text_[p + i]] == upper[pattern_[i]]) ++i;
        if (i == patternLength_) return p;
    }
    return -1;
}

int32_t TextSearch::FindDoubleByte(int32_t from) {
    const uint8_t* lead = GetCharacterClasses().lead;
    // Resumes the character walk at the saved boundary when from has not moved back; otherwise it
    // restarts at 0, because a lead byte can only be told from a trail byte by walking forward
    // from the start.
    int32_t p = boundary_ <= from ? boundary_ : 0;
    while (p < from) p += lead[text_[p]] ? 2 : 1;
    boundary_ = p;
    const int32_t last = textLength_ - patternLength_;
    // Steps a whole character at a time, so a match starting on the trail byte of a double-byte
    // character is never reported.
    for (; p <= last; p += lead[text_[p]] ? 2 : 1) {
        if (std::memcmp(upperText_ + p, upperPattern_, size_t(patternLength_)) == 0) return p;
    }
    return -1;
}

bool TextSearch::PrepareBoyerMoore() {
    // The tables are built at most once. A failed attempt is remembered, so later calls go
    // straight to the plain scan.
    if (boyerMooreTried_) return goodSuffix_ != nullptr;
    boyerMooreTried_ = true;
    const int32_t m = patternLength_;
    // Patterns too large for the tables fall back to the plain scan.
    if (size_t(m) >= (size_t(-1) / (2 * sizeof(int32_t))) - 1) return false;
    goodSuffix_ = static_cast<int32_t*>(RuntimeHeapAllocate(GoodSuffixBytes(m)));
    if (!goodSuffix_) return false;

    for (int32_t& last : badCharacter_) last = -1;
    // Later occurrences overwrite earlier ones, so each byte maps to its rightmost position in the
    // pattern, or -1 if it is absent.
    for (int32_t i = 0; i < m; ++i) badCharacter_[pattern_[i]] = i;

    // shift[j]: how far to move when pattern[j..m) matched and pattern[j-1]
    // did not; border[i]: start of the widest border of pattern[i..m).
    int32_t* shift = goodSuffix_;
    int32_t* border = goodSuffix_ + m + 1;
    for (int32_t i = 0; i <= m; ++i) shift[i] = 0;
    // The first pass walks i down from m, following borders through j. It sets shift[j] the first
    // time a suffix match ends at j and the preceding bytes differ.
    int32_t i = m, j = m + 1;
    border[i] = j;
    while (i > 0) {
        while (j <= m && pattern_[i - 1] != pattern_[j - 1]) {
            if (shift[j] == 0) shift[j] = j - i;
            j = border[j];
        }
        --i;
        --j;
        border[i] = j;
    }
    j = border[0];
    // The second pass fills every position still unset with the widest border of the whole
    // pattern, moving to the next narrower border once i reaches it.
    for (i = 0; i <= m; ++i) {
        if (shift[i] == 0) shift[i] = j;
        if (i == j) j = border[j];
    }
    return true;
}

int32_t TextSearch::FindBoyerMoore(int32_t from) {
    const int32_t m = patternLength_;
    const int32_t last = textLength_ - m;
    const int32_t* shift = goodSuffix_;
    int32_t s = from;
    while (s <= last) {
        int32_t j = m - 1;
        while (j >= 0 && pattern_[j] == text_[s + j]) --j;
        if (j < 0) return s;
        // The bad-character shift can be zero or negative when the byte occurs right of j. shift[j
        // + 1] is at least 1, so taking the larger always moves s forward.
        const int32_t badShift = j - badCharacter_[text_[s + j]];
        s += shift[j + 1] > badShift ? shift[j + 1] : badShift;
    }
    return -1;
}

}  // namespace vx
