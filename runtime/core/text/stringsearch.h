// Substring search shared by the text functions. A search is set up once for
// a text and a pattern and then asked for the first match at or after a byte
// offset, so that repeated searches (replace all, fields) do their set-up
// once. Case-ignoring searches compare through the upper-case table on
// single-byte systems; on double-byte systems they compare upper-cased
// copies and only try matches that start on a character boundary. Exact
// searches use Boyer-Moore when the pattern is longer than 4 bytes and more
// than 80 start positions remain, with the same result as a plain scan. A
// case-ignoring search for a pattern without cased bytes on a single-byte
// system runs as an exact one: the result is the same.
#pragma once

#include <cstdint>

namespace vx {

constexpr int32_t kBoyerMooreMinPattern = 5;
constexpr int32_t kBoyerMooreMinPositions = 81;

class TextSearch {
public:
    enum class Mode { kExact, kIgnoreCase };

    // text and pattern must outlive the search; patternLength > 0.
    TextSearch(const char* text, int32_t textLength, const char* pattern, int32_t patternLength, Mode mode);
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // Byte offset of the first match starting at or after from, or -1.
    // Calls with growing offsets continue the character walk of the last.
    int32_t Find(int32_t from);

private:
    int32_t FindPlain(int32_t from) const;
    int32_t FindFolded(int32_t from) const;
    int32_t FindBoyerMoore(int32_t from);
    int32_t FindDoubleByte(int32_t from);
    bool PrepareBoyerMoore();

    const uint8_t* text_;
    int32_t textLength_;
    const uint8_t* pattern_;
    int32_t patternLength_;
    Mode mode_;
    bool doubleByte_ = false;
    // Upper-cased copies of a double-byte case-ignoring search.
    uint8_t* upperText_ = nullptr;
    uint8_t* upperPattern_ = nullptr;
    // Character boundary at or before the last start offset.
    int32_t boundary_ = 0;
    // Boyer-Moore tables, built on first need: last position of each byte
    // in the pattern, and the good-suffix shift per pattern position.
    bool boyerMooreTried_ = false;
    int32_t badCharacter_[256] = {};
    int32_t* goodSuffix_ = nullptr;
};

}  // namespace vx
