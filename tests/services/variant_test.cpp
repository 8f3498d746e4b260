// Variants natively: boxing, the conversion table (values, type mismatches,
// nil), hashing and equality.
#include "runtime/services/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "raise_double.h"
#include "runtime/core/text/string.h"
#include "tests/support/stringhandles.h"

namespace {

using namespace vx;

// A variant released at the end of the test.
class Held {
public:
    // Takes over the reference its argument already carries and gives it up in the destructor;
    // copying is deleted so each handle is unlocked once.
    explicit Held(ObjectHandle v) : v_(v) {}
    ~Held() { RuntimeUnlockObject(v_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Lets a Held be passed directly to the runtime's functions that take an ObjectHandle.
    operator ObjectHandle() const { return v_; }

private:
    ObjectHandle v_;
};

// The variant holds its own reference to the text (the reference test shows the count going to 2),
// so the local reference is dropped here.
ObjectHandle StringVariant(const std::string& s) {
    StringHandle text = NewText(s);
    ObjectHandle v = stringToVariant(text);
    RuntimeUnlockString(text);
    return v;
}

// Copies by length rather than up to a zero byte, then releases the reference the conversion
// handed back.
std::string TakeText(StringHandle s) {
    std::string t(StringBytes(s), size_t(StringLength(s)));
    RuntimeUnlockString(s);
    return t;
}

// What a conversion gave: its value as text, or the class it raised.
std::string Outcome(const std::function<std::string()>& convert) {
    // A raised language exception becomes "raise " plus its class name, so the tables can hold
    // plain strings; any other exception propagates and fails the test.
    try {
        return convert();
    } catch (const RaisedLanguageException& e) {
        return "raise " + e.className;
    }
}

// One row per variant kind: make builds a fresh variant, and each to field holds the expected
// text, where "raise" stands for typeMismatchException and a null toString skips that conversion.
struct ConversionCase {
    const char* what;
    std::function<ObjectHandle()> make;
    const char* toInt;
    const char* toBoolean;
    const char* toDouble;
    const char* toString;
};

// With %.17g, 2.9 prints as 2.8999999999999999 and -3e9 as -3000000000, so the double column shows
// the exact stored value.
std::string Num(double d) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", d);
    return text;
}

// The rows show integer conversion truncating toward zero (2.9 to 2, -2.9 to -2) and giving
// -2147483648 for NaN and out-of-range doubles. A string's leading number is read (12.75 to 12),
// TRUE in any case is boolean 1, and a trailing space defeats it.
TEST(VariantTest, ConversionTable) {
    const std::string mismatch = "raise typeMismatchException";
    const ConversionCase cases[] = {
        {"integer", [] { return intToVariant(-42); }, "-42", "1", "-42", "-42"},
        {"integer zero", [] { return intToVariant(0); }, "0", "0", "0", "0"},
        {"colour", [] { return colorToVariant(0x00FF8000); }, "16744448", "1", "16744448", "16744448"},
        {"double 2.9", [] { return doubleToVariant(2.9); }, "2", "1", "2.8999999999999999", "2.9"},
        {"double -2.9", [] { return doubleToVariant(-2.9); }, "-2", "1", "-2.8999999999999999", "-2.9"},
        {"double zero", [] { return doubleToVariant(0.0); }, "0", "0", "0", "0"},
        {"double NaN", [] { return doubleToVariant(std::numeric_limits<double>::quiet_NaN()); }, "-2147483648", "1",
         "nan", nullptr},
        {"double 1e20", [] { return doubleToVariant(1e20); }, "-2147483648", "1", "1e+20", "1.000000e+020"},
        {"double -3e9", [] { return doubleToVariant(-3e9); }, "-2147483648", "1", "-3000000000", "-3.000000e+009"},
        {"string number", [] { return StringVariant("12.75"); }, "12", "0", "12.75", "12.75"},
        {"string TRUE", [] { return StringVariant("TRUE"); }, "0", "1", "0", "TRUE"},
        {"string tRuE", [] { return StringVariant("tRuE"); }, "0", "1", "0", "tRuE"},
        {"string 1", [] { return StringVariant("1"); }, "1", "1", "1", "1"},
        {"string yes", [] { return StringVariant("yes"); }, "0", "0", "0", "yes"},
        {"string with a space", [] { return StringVariant("true "); }, "0", "0", "0", "true "},
        {"empty string", [] { return StringVariant(""); }, "0", "0", "0", ""},
        {"boolean true", [] { return booleanToVariant(7); }, "1", "1", "1", "True"},
        {"boolean false", [] { return booleanToVariant(0); }, "0", "0", "0", "False"},
        {"object", [] { return objectToVariant(nullptr); }, "raise", "raise", "raise", "raise"},
        {"nil", [] { return getNilVariant(); }, "raise", "raise", "raise", "raise"},
    };
    // Expands the short "raise" marker into the full mismatch outcome; every other expectation is
    // compared as written.
    auto expected = [&](const char* e) { return std::string(e) == "raise" ? mismatch : std::string(e); };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        Held v(c.make());
        EXPECT_EQ(Outcome([&] { return std::to_string(variantToInt(v)); }), expected(c.toInt));
        // Colour conversion is expected to follow the integer column row for row.
        EXPECT_EQ(Outcome([&] { return std::to_string(variantToColor(v)); }), expected(c.toInt));
        EXPECT_EQ(Outcome([&] { return std::to_string(int(variantToBoolean(v))); }), expected(c.toBoolean));
        EXPECT_EQ(Outcome([&] { return Num(variantToDouble(v)); }), expected(c.toDouble));
        // NaN's row has no string expectation, so its string conversion is not run.
        if (c.toString) {
            EXPECT_EQ(Outcome([&] { return TakeText(variantToString(v)); }), expected(c.toString));
        }
        // Only the object row converts; its payload is nil, so the check gives 0. Every other
        // kind, the nil variant included, raises typeMismatchException.
        EXPECT_EQ(Outcome([&] { return std::to_string(variantToObject(v) != nullptr); }),
                  std::string(c.what) == "object" ? "0" : mismatch);
    }
}

// A null handle raises NilObjectException, unlike the nil variant, which raises
// typeMismatchException in the conversion table.
TEST(VariantTest, MissingVariantRaisesNilObject) {
    const std::string nilObject = "raise NilObjectException";
    EXPECT_EQ(Outcome([] { return std::to_string(variantToInt(nullptr)); }), nilObject);
    EXPECT_EQ(Outcome([] { return std::to_string(variantToBoolean(nullptr)); }), nilObject);
    EXPECT_EQ(Outcome([] { return Num(variantToDouble(nullptr)); }), nilObject);
    EXPECT_EQ(Outcome([] { return TakeText(variantToString(nullptr)); }), nilObject);
    EXPECT_EQ(Outcome([] { return std::to_string(variantToObject(nullptr) != nullptr); }), nilObject);
}

// Colour counts as neither numeric nor null, and only the nil variant is null.
TEST(VariantTest, TypesAndPredicates) {
    struct Case {
        std::function<ObjectHandle()> make;
        int32_t type;
        bool numeric;
        bool null;
    };
    const Case cases[] = {
        {[] { return intToVariant(1); }, kVariantInteger, true, false},
        {[] { return doubleToVariant(1.5); }, kVariantDouble, true, false},
        {[] { return colorToVariant(1); }, kVariantColor, false, false},
        {[] { return booleanToVariant(1); }, kVariantBoolean, false, false},
        {[] { return StringVariant("7"); }, kVariantString, false, false},
        {[] { return objectToVariant(nullptr); }, kVariantObject, false, false},
        {[] { return getNilVariant(); }, kVariantNil, false, true},
    };
    for (const Case& c : cases) {
        Held v(c.make());
        SCOPED_TRACE(c.type);
        EXPECT_EQ(VarType(v), c.type);
        EXPECT_EQ(IsNumeric(v), c.numeric);
        EXPECT_EQ(IsNull(v), c.null);
    }
    // A null handle reports type 0 and is neither null nor numeric.
    EXPECT_EQ(VarType(nullptr), 0);
    EXPECT_FALSE(IsNull(nullptr));
    EXPECT_FALSE(IsNumeric(nullptr));
}

// Wrapping adds one reference and unwrapping hands back the same handle with another, so the count
// goes 1, 2, 3 and returns to 1 once the unwrapped handle and the box are released.
TEST(VariantTest, StringAndObjectReferencesFollowTheVariant) {
    StringHandle text = NewText("kept");
    ObjectHandle v = stringToVariant(text);
    EXPECT_EQ(text->refCount, 2);
    StringHandle out = variantToString(v);
    EXPECT_EQ(out, text);
    RuntimeUnlockString(out);
    RuntimeUnlockObject(v);
    EXPECT_EQ(text->refCount, 1);
    RuntimeUnlockString(text);

    ObjectHandle inner = intToVariant(5);
    ObjectHandle box = objectToVariant(inner);
    EXPECT_EQ(inner->refCount, 2);
    ObjectHandle got = variantToObject(box);
    EXPECT_EQ(got, inner);
    EXPECT_EQ(inner->refCount, 3);
    RuntimeUnlockObject(got);
    RuntimeUnlockObject(box);
    EXPECT_EQ(inner->refCount, 1);
    RuntimeUnlockObject(inner);
}

// Strings compare case-insensitively, values of different kinds never match even when numerically
// equal, and booleans compare by truth, so 3 and 1 are equal.
TEST(VariantTest, EqualityAndHash) {
    struct Case {
        const char* what;
        std::function<ObjectHandle()> a, b;
        bool equal;
        // Checked only for rows that are equal; a hash must agree there unless the row says
        // otherwise.
        bool sameHash = true;  // when equal
    };
    const Case cases[] = {
        {"Key and KEY", [] { return StringVariant("Key"); }, [] { return StringVariant("KEY"); }, true},
        {"A and a", [] { return StringVariant("A"); }, [] { return StringVariant("a"); }, true},
        // Letters outside ASCII that the fold table pairs: equal, but the
        // hash folds a to z only.
        {"folded 8-bit pair",
         [] {
             return StringVariant(
                 "\x8A"
                 "b");
         },
         [] {
             return StringVariant(
                 "\x80"
                 "B");
         },
         true, false},
        {"different lengths", [] { return StringVariant("ab"); }, [] { return StringVariant("abc"); }, false},
        {"integer 1 and double 1.0", [] { return intToVariant(1); }, [] { return doubleToVariant(1.0); }, false},
        {"integer 1 and boolean true", [] { return intToVariant(1); }, [] { return booleanToVariant(1); }, false},
        {"integer 1 and colour 1", [] { return intToVariant(1); }, [] { return colorToVariant(1); }, false},
        {"doubles", [] { return doubleToVariant(0.1); }, [] { return doubleToVariant(0.1); }, true},
        {"booleans", [] { return booleanToVariant(3); }, [] { return booleanToVariant(1); }, true},
        {"nils", [] { return getNilVariant(); }, [] { return getNilVariant(); }, true},
        {"integer and its text", [] { return intToVariant(5); }, [] { return StringVariant("5"); }, false},
        {"empty strings", [] { return StringVariant(""); }, [] { return StringVariant(""); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Held a(c.a());
        Held b(c.b());
        // Both argument orders are checked, so the comparison must be symmetric.
        EXPECT_EQ(bool(VariantEqual(a, b)), c.equal);
        EXPECT_EQ(bool(VariantEqual(b, a)), c.equal);
        if (c.equal) {
            EXPECT_EQ(VariantHash(a) == VariantHash(b), c.sameHash);
        }
    }
    Held same(intToVariant(3));
    EXPECT_TRUE(VariantEqual(same, same));
    // A null handle equals only another null handle.
    EXPECT_FALSE(VariantEqual(same, nullptr));
    EXPECT_FALSE(VariantEqual(nullptr, same));
    EXPECT_TRUE(VariantEqual(nullptr, nullptr));
}

// Integers hash with their 16-bit halves swapped, and the nil variant hashes to 0.
TEST(VariantTest, HashValues) {
    // Short ASCII texts: each byte upper-cased, hash = (hash << 2) ^ byte.
    Held key(StringVariant("key"));
    // Three steps of shift-by-2 and xor leave K shifted by 4, E by 2 and Y unshifted.
    EXPECT_EQ(VariantHash(key), ((uint32_t('K') << 4) ^ (uint32_t('E') << 2) ^ uint32_t('Y')));
    // A byte above 127 counts as a negative 8-bit value.
    Held high(StringVariant("\xE9"));
    EXPECT_EQ(VariantHash(high), uint32_t(int32_t(int8_t(0xE9))));
    Held n(intToVariant(0x12345678));
    EXPECT_EQ(VariantHash(n), 0x56781234u);
    Held nil(getNilVariant());
    EXPECT_EQ(VariantHash(nil), 0u);
}

// Programs compute and compare these hashes: the shifts keep only the last
// 16 bytes of a text, and only a to z are folded.
TEST(VariantTest, TextHashesAreExactlyTheShiftAndXorOfTheFoldedBytes) {
    // The shared tail is 28 bytes long, more than the 16 the shifts keep, so the differing first
    // five bytes cannot reach the hash.
    const std::string tail = "-the-same-last-sixteen-bytes";
    Held a(StringVariant("alpha" + tail));
    Held b(StringVariant("omega" + tail));
    EXPECT_EQ(VariantHash(a), VariantHash(b));
    uint32_t expected = 0;
    // Recomputes the hash independently: only a to z are upper-cased, and each byte is
    // sign-extended through int8_t before the xor.
    for (char c : std::string("alpha" + tail))
        expected = (expected << 2) ^ uint32_t(int32_t(int8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)));
    EXPECT_EQ(VariantHash(a), expected);
    // 0x8A and 0x80 are one letter in two cases to the fold table, but the
    // hash folds a to z only.
    Held upper(StringVariant("\x8A"));
    Held lower(StringVariant("\x80"));
    // A single byte hashes to itself sign-extended, so 0x8A gives 0xFFFFFF8A.
    EXPECT_EQ(VariantHash(upper), uint32_t(int32_t(int8_t(0x8A))));
    EXPECT_NE(VariantHash(upper), VariantHash(lower));
}

}  // namespace
