// The text functions of the language over runtime strings: concatenation,
// comparison, substrings, search (with the Boyer-Moore path), case, trims,
// replacement, fields, raw views, and the character-counting variants under
// the text layer's double-byte test mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/text/charclass.h"
#include "runtime/core/base/heap.h"
#include "runtime/core/text/stringtext.h"
#include "runtime/core/text/textlocale.h"
#include "tests/support/stringhandles.h"

namespace {

// Every test body must give back all the heap it took.
class StringsText : public ::testing::Test {
protected:
    // Samples the runtime heap bytes in use before the test body, so TearDown can demand the same
    // figure afterwards; a result handle left locked shows up there as a difference.
    void SetUp() override { heapAtStart_ = vx::RuntimeHeapBytesInUse(); }
    void TearDown() override { EXPECT_EQ(vx::RuntimeHeapBytesInUse(), heapAtStart_); }

private:
    // Heap bytes in use when the test began, the baseline TearDown compares against.
    uint32_t heapAtStart_ = 0;
};

// The same tests with the text layer acting as a double-byte code page
// (lead bytes 0x81-0x9F and 0xE0-0xFC, 0x81 0x40 a full-width space).
class StringsDoubleByte : public StringsText {
protected:
    // The double-byte mode and the character classes are switched before the heap baseline is
    // sampled, so the measured span covers only the test body.
    void SetUp() override {
        vx::textlocale::SimulateDoubleByteForTesting(true);
        vx::ResetCharacterClassesForTesting();
        StringsText::SetUp();
    }
    // Reverses SetUp: the heap check runs while still in double-byte mode, then the mode is
    // switched off and the classes reset, so later tests do not inherit the simulated mode.
    void TearDown() override {
        StringsText::TearDown();
        vx::textlocale::SimulateDoubleByteForTesting(false);
        vx::ResetCharacterClassesForTesting();
    }
};

// Concatenates part the given number of times; zero or a negative count gives the empty string.
std::string Repeat(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

TEST_F(StringsText, LengthByteHoldsTheLengthBelow256And255Above) {
    for (int length : {1, 254, 255, 256, 300}) {
        // Built by concatenation so the runtime lays out the buffer: length-1 'x' bytes and one
        // 'y'. Since text[0] is the length byte, the 'y' lands at text[length] and the zero after
        // it at text[length+1].
        StringHandle s = RuntimeAddString(Text(std::string(size_t(length) - 1, 'x')), Text("y"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->length, length);
        // The length byte saturates at 255: for 300 it reads 255 while the length field keeps 300.
        EXPECT_EQ(s->text[0], length < 256 ? length : 255) << length;
        EXPECT_EQ(s->text[length + 1], 0);
        EXPECT_EQ(StringLen(s), length);
        EXPECT_EQ(s->text[length], 'y');
        RuntimeUnlockString(s);
    }
    // StringLeft writes the length byte as well: taking 10 of a 300-byte text gives 10.
    Text longText(std::string(300, 'z'));
    StringHandle left = StringLeft(longText, 10);
    EXPECT_EQ(left->text[0], 10);
    RuntimeUnlockString(left);
}

TEST_F(StringsText, ConcatenationSharesAnOperandWhenTheOtherIsEmpty) {
    Text a("abc"), b("de");
    EXPECT_EQ(Take(RuntimeAddString(a, b)), "abcde");
    // With a null, empty, right operand the result is the very handle a with its count raised from
    // 1 to 2, so it must be unlocked like any other result.
    StringHandle same = RuntimeAddString(a, nullptr);
    EXPECT_EQ(same, a.h);
    EXPECT_EQ(a.h->refCount, 2);
    RuntimeUnlockString(same);
    same = RuntimeAddString(nullptr, b);
    EXPECT_EQ(same, b.h);
    RuntimeUnlockString(same);
    // Two empty operands give null, the empty string, with nothing to unlock.
    EXPECT_EQ(RuntimeAddString(nullptr, nullptr), nullptr);
}

TEST_F(StringsText, FailedTextAllocationGivesTheEmptyString) {
    // Texts this long take their buffers from the system heap.
    Text a(std::string(200, 'a')), b(std::string(200, 'b')), find("A"), with("cc");
    // The injected failure is armed anew before each routine that should hit it; both come back
    // null, and the fixture's TearDown then confirms nothing taken before the failure was left
    // behind.
    vx::SetHeapSystemFailureForTesting(1);
    EXPECT_EQ(RuntimeAddString(a, b), nullptr);
    vx::SetHeapSystemFailureForTesting(1);
    EXPECT_EQ(StringReplaceAll(a, find, with), nullptr);
    // Disarms the injection so the rest of the test allocates normally.
    vx::SetHeapSystemFailureForTesting(0);
}

TEST_F(StringsText, Substrings) {
    struct Case {
        const char* routine;
        const char* text;
        int32_t start;
        int32_t count;
        const char* expected;
    };
    // Positions are 1-based. Mid3 clips the span from start for count characters to the text, so
    // start 0 count 3 keeps positions 1..2, "ab", and start -2 count 3 keeps nothing. The
    // INT32_MIN and INT32_MAX rows push start+count to -1 or past the int range and must still
    // give the clipped answer. Mid2 keeps from start to the end, any start below 1 acting as 1;
    // Left and Right give empty for counts of zero or less.
    const Case cases[] = {
        {"Left", "abc", 0, 2, "ab"},
        {"Left", "abc", 0, -1, ""},
        {"Left", "abc", 0, 0, ""},
        {"Left", "abc", 0, INT32_MIN, ""},
        {"Left", "", 0, 5, ""},
        {"Right", "abc", 0, 2, "bc"},
        {"Right", "abc", 0, -3, ""},
        {"Right", "abc", 0, 10, "abc"},
        {"Mid2", "abc", 5, 0, ""},
        {"Mid2", "abc", 4, 0, ""},
        {"Mid2", "abc", 2, 0, "bc"},
        {"Mid2", "abc", -7, 0, "abc"},
        {"Mid2", "abc", INT32_MIN, 0, "abc"},
        {"Mid3", "abcdef", 0, 3, "ab"},
        {"Mid3", "abcdef", -1, 3, "a"},
        {"Mid3", "abcdef", -2, 3, ""},
        {"Mid3", "abcdef", 2, 3, "bcd"},
        {"Mid3", "abcdef", 5, 10, "ef"},
        {"Mid3", "abcdef", 7, 1, ""},
        {"Mid3", "abcdef", 2, 0, ""},
        {"Mid3", "abcdef", INT32_MIN, INT32_MAX, ""},
        {"Mid3", "abcdef", 3, INT32_MAX, "cdef"},
        {"Mid3", "abcdef", INT32_MAX, INT32_MAX, ""},
    };
    for (const Case& c : cases) {
        Text s(c.text);
        StringHandle result = nullptr;
        const std::string routine = c.routine;
        if (routine == "Left") result = StringLeft(s, c.count);
        if (routine == "Right") result = StringRight(s, c.count);
        if (routine == "Mid2") result = StringMid2(s, c.start);
        if (routine == "Mid3") result = StringMid3(s, c.start, c.count);
        // Take consumes the result handle, so the heap check in TearDown holds row by row.
        EXPECT_EQ(Take(result), c.expected) << routine << "(" << c.text << ", " << c.start << ", " << c.count << ")";
    }
}

TEST_F(StringsText, WholeTextResultsShareTheArgument) {
    Text s("abc");
    // Every routine whose answer equals its whole argument returns the argument's own handle with
    // one more reference instead of a copy: a replace with no match or a null find, and field 1 of
    // a text with no separator, included.
    const std::vector<StringHandle> results = {
        StringLeft(s, 3),
        StringLeft(s, 99),
        StringRight(s, 3),
        StringMid2(s, 1),
        StringMid2(s, 0),
        StringMid3(s, 1, 3),
        runTrim(s),
        runLTrim(s),
        runRTrim(s),
        StringReplace(s, Text("x"), Text("y")),
        StringReplaceAll(s, Text("x"), Text("y")),
        StringReplace(s, nullptr, Text("y")),
        StringNthField(s, Text(","), 1),
    };
    // Thirteen shared results raise the count from 1 to 14; unlocking each brings it back to 1.
    EXPECT_EQ(s.h->refCount, 1 + int32_t(results.size()));
    for (StringHandle result : results) {
        EXPECT_EQ(result, s.h);
        RuntimeUnlockString(result);
    }
}

TEST_F(StringsText, InStrFindsWithCaseIgnored) {
    struct Case {
        int32_t start;
        const char* text;
        const char* find;
        int32_t expected;
    };
    // An empty find returns start as given, even -4, but an empty text gives 0 first; a start of 0
    // or below searches from 1; a start past the last byte gives 0, as 4 in "abc" shows.
    const Case cases[] = {
        {1, "Hello", "LL", 3},  {3, "abc", "", 3},
        {-4, "abc", "", -4},    {1, "", "a", 0},
        {1, "", "", 0},         {4, "abc", "c", 0},
        {3, "abc", "c", 3},     {3, "abc", "bc", 0},
        {0, "abcabc", "BC", 2}, {INT32_MIN, "abcabc", "BC", 2},
        {3, "abcabc", "bc", 5}, {1, "abc", "abcd", 0},
        {1, "a-b", "-", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringInStr(c.start, Text(c.text), Text(c.find)), c.expected)
            << c.start << " " << c.text << " " << c.find;
    }
    // InStrB compares bytes exactly, so "LL" is absent from "Hello" but found at 3 in "HeLLo".
    EXPECT_EQ(StringInStrB(1, Text("Hello"), Text("LL")), 0);
    EXPECT_EQ(StringInStrB(1, Text("HeLLo"), Text("LL")), 3);
}

// Plain scan of the byte-exact rule, written independently of the runtime.
int32_t ReferenceInStrB(int32_t start, const std::string& text, const std::string& find) {
    // Turns the 1-based start into a 0-based offset, anything of 0 or below meaning the first
    // byte: start 3 gives offset 2.
    const size_t from = start <= 0 ? 0 : size_t(start) - 1;
    // The checks run in the runtime's order: an empty text gives 0 even for an empty find, and an
    // empty find then returns start before any range check.
    if (text.empty()) return 0;
    if (find.empty()) return start;
    if (from >= text.size()) return 0;
    // std::string::find compares raw bytes, embedded zeros included, so the zero and 0xff case is
    // checked byte for byte.
    const size_t at = text.find(find, from);
    return at == std::string::npos ? 0 : int32_t(at + 1);
}

TEST_F(StringsText, BoyerMooreAgreesWithPlainScan) {
    // Deterministic pseudo-random texts over small alphabets, so that partial
    // matches and repeated suffixes are common.
    uint32_t seed = 12345;
    // A linear congruential step with a fixed seed, so every run sees the same texts; the upper
    // bits are returned since the low bits of such a generator repeat with short periods.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    auto randomText = [&next](size_t length, const std::string& alphabet) {
        std::string text;
        for (size_t i = 0; i < length; ++i) text += alphabet[next() % alphabet.size()];
        return text;
    };
    struct Fixed {
        std::string text;
        std::string find;
    };
    // Hand-picked texts: long runs of one letter, periodic text with a different tail, no match at
    // all, matches at either end, zero and 0xff bytes, and a pattern that overlaps itself.
    std::vector<Fixed> cases = {
        {Repeat("a", 500), Repeat("a", 5)},
        {Repeat("a", 500) + "b", Repeat("a", 7) + "b"},
        {Repeat("ab", 300) + "abcab", "abcab"},
        {Repeat("abcab", 100), "cabab"},
        {Repeat("xyz", 100), "abcde"},
        {Repeat("x", 200) + "needle", "needle"},
        {"needle" + Repeat("x", 200), "needle"},
        {Repeat(std::string("\0\xff\x01", 3), 60) + std::string("\xff\0\xff\0\xff", 5),
         std::string("\xff\0\xff\0\xff", 5)},
        {Repeat("abaab", 40) + "abaabaabaab", "abaabaabaab"},
    };
    // Sixty rounds alternate a two- and a three-letter alphabet; each adds a random pattern that
    // may be absent and one copied out of the text.
    for (int i = 0; i < 60; ++i) {
        const std::string alphabet = i % 2 ? "ab" : "abc";
        std::string text = randomText(100 + next() % 400, alphabet);
        std::string find = randomText(5 + next() % 8, alphabet);
        cases.push_back({text, find});
        // A pattern taken from the text is present at least once.
        const size_t at = next() % (text.size() - 12);
        cases.push_back({text, text.substr(at, 5 + next() % 8)});
    }
    for (const Fixed& c : cases) {
        Text text(c.text), find(c.find);
        // The last two starts put the search window near the tail; for a 100-byte text they are 10
        // and 20, and any start of 0 or below would be mapped by the reference the same way as by
        // the runtime.
        for (int32_t start : {1, 2, 7, 50, int32_t(c.text.size()) - 90, int32_t(c.text.size()) - 80}) {
            EXPECT_EQ(StringInStrB(start, text, find), ReferenceInStrB(start, c.text, c.find))
                << "start " << start << " find " << c.find;
        }
    }
}

TEST_F(StringsText, CaseIgnoringSearchOverLongTexts) {
    // Forty copies of an eight-byte block fill 320 bytes, so the needle begins at position 321;
    // the case-ignoring search finds the lower-case pattern there while the byte search needs the
    // exact case.
    const std::string text = Repeat("abcdefgh", 40) + "NeedleXY" + Repeat("abcdefgh", 10);
    EXPECT_EQ(StringInStr(1, Text(text), Text("needlexy")), 321);
    EXPECT_EQ(StringInStrB(1, Text(text), Text("needlexy")), 0);
    EXPECT_EQ(StringInStrB(1, Text(text), Text("NeedleXY")), 321);
}

TEST_F(StringsText, Comparisons) {
    Text abc("abc"), abcUpper("ABC"), abd("abd"), ab("ab"), abcAgain("abc"), bigB("B"), a("a");
    // RuntimeStringCompare ignores case and answers -1, 0 or 1; a prefix ranks below the longer
    // text, and null acts as the empty text.
    EXPECT_EQ(RuntimeStringCompare(abc, abc), 0);
    EXPECT_EQ(RuntimeStringCompare(nullptr, nullptr), 0);
    EXPECT_EQ(RuntimeStringCompare(abc, abcUpper), 0);
    EXPECT_EQ(RuntimeStringCompare(abc, abd), -1);
    EXPECT_EQ(RuntimeStringCompare(abd, abcUpper), 1);
    EXPECT_EQ(RuntimeStringCompare(ab, abc), -1);
    EXPECT_EQ(RuntimeStringCompare(abc, ab), 1);
    EXPECT_EQ(RuntimeStringCompare(nullptr, abc), -1);

    // Mode 0 ranks by unsigned byte value: 'a' (0x61) ranks above 'B' (0x42), 0x80 above 'a', and
    // null below any text.
    EXPECT_EQ(StringStrCompare(abc, abcAgain, 0), 0);
    EXPECT_EQ(StringStrCompare(a, bigB, 0), 1);
    EXPECT_EQ(StringStrCompare(ab, abc, 0), -1);
    EXPECT_EQ(StringStrCompare(nullptr, a, 0), -1);
    EXPECT_EQ(StringStrCompare(a, nullptr, 0), 1);
    EXPECT_EQ(StringStrCompare(Text("\x80"), a, 0), 1);
    // Mode 1 still tells "abc" from "ABC"; only that the result is nonzero is checked, not its
    // sign.
    EXPECT_EQ(StringStrCompare(abc, abcAgain, 1), 0);
    EXPECT_EQ(StringStrCompare(abc, abd, 1), -1);
    EXPECT_EQ(StringStrCompare(abc, ab, 1), 1);
    EXPECT_NE(StringStrCompare(abc, abcUpper, 1), 0);
}

TEST_F(StringsText, AscAndChr) {
    EXPECT_EQ(StringAsc(Text("A")), 65);
    EXPECT_EQ(StringAsc(Text("\xff")), 255);
    EXPECT_EQ(StringAsc(nullptr), 0);
    // Chr keeps the low byte of its argument: 0x141 gives 0x41, 'A', and -1 gives 0xff.
    EXPECT_EQ(Take(StringChr(0x141)), "A");
    EXPECT_EQ(Take(StringChr(-1)), "\xff");
    // Code 0 yields a one-byte string holding a zero byte, not the empty string.
    EXPECT_EQ(Take(StringChr(0)), std::string(1, '\0'));
    // In single-byte mode the double-byte variants handle one byte: DBCSAsc reads only 0x88, and
    // DBCSChr keeps just the low byte 0x9f.
    EXPECT_EQ(StringDBCSAsc(Text("\x88\x9f")), 0x88);
    EXPECT_EQ(Take(StringDBCSChr(0x889f)), "\x9f");
}

TEST_F(StringsText, CaseConversions) {
    Text mixed("hello wORLD  x1y");
    EXPECT_EQ(Take(StringUCase(mixed)), "HELLO WORLD  X1Y");
    EXPECT_EQ(Take(StringLCase(mixed)), "hello world  x1y");
    // TitleCase raises a letter only at the start of a word, after whitespace or at the beginning,
    // and lowers the rest: the y after a digit in "x1y" stays lower, and "1ST" becomes "1st".
    EXPECT_EQ(Take(StringTitleCase(mixed)), "Hello World  X1y");
    EXPECT_EQ(Take(StringTitleCase(Text("  ABC\tdEF"))), "  Abc\tDef");
    EXPECT_EQ(Take(StringTitleCase(Text("1ST"))), "1st");
    EXPECT_EQ(StringUCase(nullptr), nullptr);
    EXPECT_EQ(StringTitleCase(nullptr), nullptr);
    // The conversions build new text: once the results are taken, the argument's count is back to
    // 1 and its bytes are unchanged.
    EXPECT_EQ(mixed.h->refCount, 1);
    EXPECT_EQ(std::string(vx::StringBytes(mixed)), "hello wORLD  x1y");
}

TEST_F(StringsText, Trims) {
    struct Case {
        const char* text;
        const char* both;
        const char* left;
        const char* right;
    };
    // Spaces and tabs are trimmed at the ends only; inner blanks stay, and all-blank text trims to
    // empty.
    const Case cases[] = {
        {" \t abc \t ", "abc", "abc \t ", " \t abc"},
        {"a b", "a b", "a b", "a b"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {" x", "x", "x", " x"},
    };
    for (const Case& c : cases) {
        Text s(c.text);
        EXPECT_EQ(Take(runTrim(s)), c.both) << "[" << c.text << "]";
        EXPECT_EQ(Take(runLTrim(s)), c.left) << "[" << c.text << "]";
        EXPECT_EQ(Take(runRTrim(s)), c.right) << "[" << c.text << "]";
    }
}

TEST_F(StringsText, ReplaceFirstAndAllWithoutRescanning) {
    struct Case {
        bool all;
        const char* text;
        const char* find;
        const char* with;
        const char* expected;
    };
    // Matches are taken left to right without overlap, and the scan resumes after the inserted
    // text: replacing a by aa in "aaa" ends at six a's instead of looping, and aa in "aaa" matches
    // once, giving "ba". Matching ignores case, as "abcABC" shows; an empty find leaves the text
    // as it is.
    const Case cases[] = {
        {false, "a-b-c", "-", "+", "a+b-c"},
        {true, "a-b-c", "-", "+", "a+b+c"},
        {true, "aaa", "a", "aa", "aaaaaa"},
        {true, "aaaa", "aa", "a", "aa"},
        {true, "aaa", "aa", "b", "ba"},
        {true, "abcABC", "abc", "x", "xx"},
        {false, "xABC", "abc", "", "x"},
        {true, "abab", "AB", "", ""},
        {false, "abc", "abc", "", ""},
        {true, "abc", "", "x", "abc"},
        {true, "", "a", "x", ""},
        {true, "one two", "two", "three three", "one three three"},
    };
    for (const Case& c : cases) {
        Text s(c.text), find(c.find), with(c.with);
        const std::string result = Take(c.all ? StringReplaceAll(s, find, with) : StringReplace(s, find, with));
        EXPECT_EQ(result, c.expected) << c.text << " " << c.find << " " << c.with;
    }
    const std::string longText = Repeat("ab-", 200);
    // 200 matches each gaining a byte take the text from 600 to 800 bytes, a result well past the
    // source length.
    EXPECT_EQ(Take(StringReplaceAll(Text(longText), Text("-"), Text("--"))), Repeat("ab--", 200));
}

TEST_F(StringsText, Fields) {
    struct CountCase {
        const char* text;
        const char* sep;
        int32_t expected;
    };
    // A text with no separator is one field, the empty text none, and an empty separator gives 1.
    // Separators match ignoring case, "X" splitting like "x", and without overlap, so "aaaa" holds
    // two "aa" separators and three empty fields.
    const CountCase counts[] = {
        {"a,b,,c", ",", 4}, {"", ",", 0},      {"abc", "", 1},    {"abc", ",", 1},
        {"a,,", ",", 3},    {"aXbxc", "x", 3}, {"aaaa", "aa", 3}, {"a<->b<->c", "<->", 3},
    };
    for (const CountCase& c : counts) {
        EXPECT_EQ(StringCountFields(Text(c.text), Text(c.sep)), c.expected) << c.text << " " << c.sep;
    }
    struct FieldCase {
        const char* text;
        const char* sep;
        int32_t n;
        const char* expected;
    };
    // Field n is counted from 1: n of 0, negative or past the last field gives empty, INT32_MAX
    // included. With an empty separator even field 1 is empty, though the count for it is 1.
    const FieldCase fields[] = {
        {"a,b,,c", ",", 3, ""}, {"a,b,,c", ",", 4, "c"},      {"a,b", ",", 5, ""},
        {"a,b", ",", 3, ""},    {"a,b", ",", 1, "a"},         {"a,b", ",", 2, "b"},
        {"a,b", ",", 0, ""},    {"a,b", ",", -1, ""},         {"a,b", "", 1, ""},
        {"", ",", 1, ""},       {"a<->b<->c", "<->", 2, "b"}, {"oneXtwoxthree", "x", 3, "three"},
        {"a,b,", ",", 3, ""},   {"a,b", ",", INT32_MAX, ""},
    };
    for (const FieldCase& c : fields) {
        EXPECT_EQ(Take(StringNthField(Text(c.text), Text(c.sep), c.n)), c.expected)
            << c.text << " " << c.sep << " " << c.n;
    }
}

TEST_F(StringsText, RawViewsOfTheText) {
    Text s("TEXT");
    // Both views point into the handle's own buffer: the C view skips the length byte at text[0],
    // the Pascal-style view starts on it.
    EXPECT_EQ(StringToCString(s), reinterpret_cast<const char*>(s.h->text + 1));
    EXPECT_EQ(StringGetCString(s), StringToCString(s));
    EXPECT_EQ(StringToPString(s), s.h->text);
    EXPECT_EQ(StringGetPString(s), s.h->text);
    EXPECT_EQ(StringToPString(s)[0], 4);
    // Null still gives a readable empty view.
    EXPECT_STREQ(StringToCString(nullptr), "");
    EXPECT_EQ(StringToPString(nullptr)[0], 0);
    EXPECT_EQ(StringGetPString(nullptr)[0], 0);

    // OSType packs the first four bytes with the first in the high byte, "TEXT" giving 0x54455854;
    // bytes past four are dropped, and short text is padded with spaces, 0x20.
    EXPECT_EQ(StringToOSType(s), 0x54455854u);
    EXPECT_EQ(StringToOSType(Text("TEXTS")), 0x54455854u);
    EXPECT_EQ(StringToOSType(Text("ab")), 0x61622020u);
    EXPECT_EQ(StringToOSType(nullptr), 0x20202020u);
}

TEST_F(StringsText, ByteVariantsOnSingleByteSystems) {
    Text s(
        "a\x88\x9f"
        "b");
    ASSERT_FALSE(vx::IsDoubleByteSystem());
    // In single-byte mode 0x88 leads no pair, so the variants count bytes: four characters, and
    // "b" sits at 4.
    EXPECT_EQ(StringDBCSLen(s), 4);
    EXPECT_EQ(Take(StringDBCSLeft(s, 2)), "a\x88");
    EXPECT_EQ(Take(StringDBCSMid3(s, 2, 2)), "\x88\x9f");
    EXPECT_EQ(StringDBCSInStr(1, s, Text("b")), 4);
}

TEST_F(StringsDoubleByte, LengthsAndPositionsCountCharacters) {
    // a, one double-byte character, b; then a lone lead byte at the end.
    Text s(
        "a\x88\x9f"
        "b");
    ASSERT_TRUE(vx::IsDoubleByteSystem());
    // Now 0x88 is a lead byte, so 0x88 0x9f counts once: a, the pair and b make 3.
    EXPECT_EQ(StringDBCSLen(s), 3);
    // A lead byte at the end with no trail byte still counts as one character.
    EXPECT_EQ(StringDBCSLen(Text("ab\x88")), 3);
    EXPECT_EQ(StringDBCSLen(nullptr), 0);
    // Counts are in characters and cut only between them: Left 2 takes both bytes of the pair.
    EXPECT_EQ(Take(StringDBCSLeft(s, 2)), "a\x88\x9f");
    EXPECT_EQ(Take(StringDBCSLeft(s, 0)), "");
    EXPECT_EQ(Take(StringDBCSRight(s, 2)),
              "\x88\x9f"
              "b");
    EXPECT_EQ(Take(StringDBCSRight(s, -1)), "");
    EXPECT_EQ(Take(StringDBCSMid2(s, 2)),
              "\x88\x9f"
              "b");
    EXPECT_EQ(Take(StringDBCSMid2(s, 4)), "");
    EXPECT_EQ(Take(StringDBCSMid3(s, 2, 1)), "\x88\x9f");
    // Mid3 clips as in single-byte mode: from 0 for 2 keeps only character 1, "a".
    EXPECT_EQ(Take(StringDBCSMid3(s, 0, 2)), "a");
    EXPECT_EQ(Take(StringDBCSMid3(s, 3, 9)), "b");
    EXPECT_EQ(Take(StringDBCSMid3(s, 4, 1)), "");

    // Requests covering every character return the argument itself with an extra reference; each
    // is unlocked below.
    const std::vector<StringHandle> whole = {StringDBCSLeft(s, 3), StringDBCSRight(s, 5), StringDBCSMid2(s, 1),
                                             StringDBCSMid3(s, 1, 3)};
    for (StringHandle result : whole) {
        EXPECT_EQ(result, s.h);
        RuntimeUnlockString(result);
    }
}

TEST_F(StringsDoubleByte, SearchNeverStartsInsideACharacter) {
    // 0x81 'a' is one character: its trail byte is no match for "a".
    Text s(
        "\x81"
        "aA");
    // InStr skips the trail byte 'a' of the pair 0x81 'a' and matches the 'A' at byte 3, ignoring
    // case; a start of 2, inside the pair, still yields 3.
    EXPECT_EQ(StringInStr(1, s, Text("a")), 3);
    EXPECT_EQ(StringInStr(2, s, Text("a")), 3);
    // InStrB compares raw bytes and so finds the trail byte at 2; DBCSInStr also answers 2, but as
    // a character position: the pair is character 1 and 'A' character 2.
    EXPECT_EQ(StringInStrB(1, s, Text("a")), 2);
    EXPECT_EQ(StringDBCSInStr(1, s, Text("a")), 2);

    Text wide(
        "\x88\x9f\x88\x9f"
        "ab\x88\x9f"
        "b");
    // wide holds pair, pair, a, b, pair, b, so characters 1 to 6: "B" matches b at 4 ignoring
    // case, a start of 5 finds the second b at 6, and a start of 7 is past the end.
    EXPECT_EQ(StringDBCSInStr(1, wide, Text("B")), 4);
    EXPECT_EQ(StringDBCSInStr(5, wide, Text("b")), 6);
    EXPECT_EQ(StringDBCSInStr(2, wide, Text("\x88\x9f")), 2);
    EXPECT_EQ(StringDBCSInStr(7, wide, Text("b")), 0);
    // An empty pattern returns the start, as in single-byte InStr.
    EXPECT_EQ(StringDBCSInStr(3, wide, Text("")), 3);
    EXPECT_EQ(StringDBCSInStr(1, nullptr, Text("a")), 0);

    // Only the 'a' that stands alone is replaced; the trail bytes of both 0x81 pairs stay.
    EXPECT_EQ(Take(StringReplaceAll(Text("\x81"
                                         "aa\x81"
                                         "a"),
                                    Text("A"), Text("x"))),
              "\x81"
              "ax\x81"
              "a");
    // The first comma is the trail byte of 0x81 ',' and splits nothing, leaving the fields
    // "\x81,a" and "b".
    EXPECT_EQ(StringCountFields(Text("\x81,a,b"), Text(",")), 2);
    EXPECT_EQ(Take(StringNthField(Text("\x81,a,b"), Text(","), 1)), "\x81,a");
}

TEST_F(StringsDoubleByte, CaseAndTrimsWorkOnWholeCharacters) {
    // Case changes leave trail bytes alone: the 'a' after 0x81 is part of a pair, so only the lone
    // letter changes.
    EXPECT_EQ(Take(StringUCase(Text("\x81"
                                    "ab"))),
              "\x81"
              "aB");
    EXPECT_EQ(Take(StringLCase(Text("\x81"
                                    "AB"))),
              "\x81"
              "Ab");
    // The full-width space 0x81 0x40 ends a word like an ASCII space, so the c after it is raised;
    // after the space, the pair 0x81 'a' opens the word, so its trail byte stays and the X after
    // it is lowered.
    EXPECT_EQ(Take(StringTitleCase(Text("ab\x81\x40"
                                        "cD \x81"
                                        "aX"))),
              "Ab\x81\x40"
              "Cd \x81"
              "ax");
    // The full-width space is trimmed; a character whose trail byte is 0x20 is not.
    EXPECT_EQ(Take(runTrim(Text("\x81\x40 ab\x81\x40"))), "ab");
    // In "a", 0x88, space the space is the trail byte of a pair and is kept; with a second space
    // only the last one goes.
    EXPECT_EQ(Take(runRTrim(Text("a\x88 "))), "a\x88 ");
    EXPECT_EQ(Take(runRTrim(Text("a\x88  "))), "a\x88 ");
    // LTrim drops the ASCII space and the full-width space, then stops at the pair 0x88 0x20.
    EXPECT_EQ(Take(runLTrim(Text(" \x81\x40\x88 "))), "\x88 ");
    EXPECT_EQ(Take(runTrim(Text("\x81\x40 "))), "");
}

TEST_F(StringsDoubleByte, AscAndChrTakeTwoBytes) {
    // A pair gives the lead byte times 256 plus the trail byte, 0x88 0x9f giving 0x889f; a
    // single-byte first character, or a lead byte with nothing after it, gives its own byte.
    EXPECT_EQ(StringDBCSAsc(Text("\x88\x9f"
                                 "a")),
              0x889f);
    EXPECT_EQ(StringDBCSAsc(Text("a\x88")), 'a');
    EXPECT_EQ(StringDBCSAsc(Text("\x88")), 0x88);
    EXPECT_EQ(StringDBCSAsc(nullptr), 0);
    // Codes above 0xff are written as two bytes, high byte first; 0x41 and 0xff stay one byte.
    EXPECT_EQ(Take(StringDBCSChr(0x889f)), "\x88\x9f");
    EXPECT_EQ(Take(StringDBCSChr(0x41)), "A");
    EXPECT_EQ(Take(StringDBCSChr(0xff)), "\xff");
}

}  // namespace
