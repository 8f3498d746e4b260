/*
 * Boxes basic values into Variant objects and unboxes them. Every constructor fills the type code
 * and the value area, and string and object constructors take a reference that VariantDestructor
 * releases. Conversions start from Source, which raises on a missing variant, then switch on the
 * type code; Integer, Colour and Boolean share the first word, Doubles are copied bytewise and
 * texts go through the runtime's number parsing. VariantHash and VariantEqual read the same area,
 * so both see strings by folded text and every other type by its three words.
 */
#include "runtime/services/variant.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/objects/exceptionclasses.h"
#include "runtime/core/objects/exceptions.h"
#include "runtime/core/objects/numbers.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/core/text/stringnumber.h"

namespace vx {
namespace {

constexpr char kTypeMismatchClass[] = "typeMismatchException";

VariantObject* AsVariant(ObjectHandle object) { return reinterpret_cast<VariantObject*>(object); }

// Pointers are stored in the value area by copy: one word on i686, two on
// a 64-bit host, so the area is always wide enough.
static_assert(sizeof(void*) <= sizeof(VariantObject::words), "a pointer fits the value area");

// memcpy avoids reading a pointer or double through a uint32_t array, which could be misaligned
// and breaks aliasing rules.
void* StoredPointer(const VariantObject* v) {
    void* p;
    std::memcpy(&p, v->words, sizeof p);
    return p;
}

double StoredDouble(const VariantObject* v) {
    double d;
    std::memcpy(&d, v->words, sizeof d);
    return d;
}

// Releases the one reference the constructor took, then marks the variant nil so its value area no
// longer counts as holding one.
void VariantDestructor(ObjectHandle object, ClassObject*) {
    VariantObject* v = AsVariant(object);
    if (v->type == kVariantString) RuntimeUnlockString(static_cast<StringHandle>(StoredPointer(v)));
    if (v->type == kVariantObject) RuntimeUnlockObject(static_cast<ObjectHandle>(StoredPointer(v)));
    v->type = kVariantNil;
}

VariantObject* NewVariant(int32_t type) {
    auto* v = AsVariant(CreateInstance(VariantClass()));
    v->type = type;
    return v;
}

// Only the first word is written here; Integer, Colour and Boolean never use the other two.
ObjectHandle NewWordVariant(int32_t type, uint32_t word) {
    VariantObject* v = NewVariant(type);
    v->words[0] = word;
    return &v->header;
}

ObjectHandle NewPointerVariant(int32_t type, void* p) {
    VariantObject* v = NewVariant(type);
    std::memcpy(v->words, &p, sizeof p);
    return &v->header;
}

// The variant to convert, or null after raising: no variant at all raises
// NilObjectException.
const VariantObject* Source(ObjectHandle variant) {
    // Raising and returning null lets each caller return its zero value without touching the
    // variant.
    if (!variant) {
        RaiseNewException(kNilObjectExceptionClass);
        return nullptr;
    }
    return AsVariant(variant);
}

void RaiseTypeMismatch() { RaiseNewException(kTypeMismatchClass); }

// Sixteen bytes hold the longest int32 text, "-2147483648", with its terminator.
StringHandle DecimalText(int32_t value) {
    char text[16];
    int n = std::snprintf(text, sizeof text, "%d", int(value));
    return NewString(text, n);
}

// Folded comparison with "TRUE" or "1"; any other text, "yes" or " 1" included, is false.
bool TextIsTrue(StringHandle s) {
    const char* bytes = StringBytes(s);
    const int32_t n = StringLength(s);
    return FoldEqual(bytes, n, "TRUE", 4) || FoldEqual(bytes, n, "1", 1);
}

// Integer, colour and Boolean targets share one route: the value as a whole
// number, Doubles and texts truncated as the runtime's FPToInt does (NaN and
// values outside the 32-bit range give its defined result).
bool WholeNumber(const VariantObject* v, int32_t* out) {
    // Integer 7 gives 7, Double 7.9 gives 7 by truncation, and text "7.9" is parsed and then
    // truncated the same way.
    switch (v->type) {
        case kVariantInteger:
        case kVariantColor:
        case kVariantBoolean:
            *out = int32_t(v->words[0]);
            return true;
        case kVariantDouble:
            *out = FPToInt(StoredDouble(v));
            return true;
        case kVariantString:
            *out = FPToInt(StringVal(VariantStringValue(v)));
            return true;
        default:
            return false;
    }
}

}  // namespace

// The function-local static builds the class once, on first call, and returns the same class after
// that.
ClassObject* VariantClass() {
    static ClassObject* const cls = [] {
        return ClassKit("Variant").InstanceSize(sizeof(VariantObject)).Destructor(VariantDestructor).Define();
    }();
    return cls;
}

StringHandle VariantStringValue(const VariantObject* v) {
    return v->type == kVariantString ? static_cast<StringHandle>(StoredPointer(v)) : nullptr;
}

ObjectHandle VariantObjectValue(const VariantObject* v) {
    return v->type == kVariantObject ? static_cast<ObjectHandle>(StoredPointer(v)) : nullptr;
}

uint32_t FoldedTextHash(const char* text, int32_t n) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    uint32_t hash = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Only a to z are raised; for example 'é' and 'É' hash as different bytes.
        const uint8_t c = bytes[i] >= 'a' && bytes[i] <= 'z' ? uint8_t(bytes[i] - 'a' + 'A') : bytes[i];
        // For "ab": 'A' = 65 gives hash 65, then (65 << 2) ^ 'B' (66) = 260 ^ 66 = 326. Bytes from
        // 0x80 up sign-extend and flip the high bits.
        hash = (hash << 2) ^ uint32_t(int32_t(int8_t(c)));
    }
    return hash;
}

}  // namespace vx

using namespace vx;

extern "C" ObjectHandle intToVariant(int32_t value) { return NewWordVariant(kVariantInteger, uint32_t(value)); }
extern "C" ObjectHandle colorToVariant(int32_t color) { return NewWordVariant(kVariantColor, uint32_t(color)); }
// Any non-zero input is stored as 1, so every true Boolean hashes and compares alike.
extern "C" ObjectHandle booleanToVariant(uint8_t value) { return NewWordVariant(kVariantBoolean, value ? 1 : 0); }
extern "C" ObjectHandle getNilVariant(void) { return &NewVariant(kVariantNil)->header; }

extern "C" ObjectHandle doubleToVariant(double value) {
    VariantObject* v = NewVariant(kVariantDouble);
    std::memcpy(v->words, &value, sizeof value);
    return &v->header;
}

// The string is locked before it is stored; VariantDestructor releases that lock.
extern "C" ObjectHandle stringToVariant(StringHandle value) {
    RuntimeLockString(value);
    return NewPointerVariant(kVariantString, value);
}

extern "C" ObjectHandle objectToVariant(ObjectHandle value) {
    RuntimeLockObject(value);
    return NewPointerVariant(kVariantObject, value);
}

// A missing variant leaves n at 0 after Source raised; a Nil or Object variant raises
// typeMismatchException and also returns 0.
extern "C" int32_t variantToInt(ObjectHandle variant) {
    const VariantObject* v = Source(variant);
    int32_t n = 0;
    if (v && !WholeNumber(v, &n)) RaiseTypeMismatch();
    return n;
}

extern "C" int32_t variantToColor(ObjectHandle variant) { return variantToInt(variant); }

extern "C" uint8_t variantToBoolean(ObjectHandle variant) {
    const VariantObject* v = Source(variant);
    if (!v) return 0;
    switch (v->type) {
        case kVariantInteger:
        case kVariantColor:
        case kVariantBoolean:
            return v->words[0] != 0;
        case kVariantDouble:
            return StoredDouble(v) != 0.0;
        case kVariantString:
            return TextIsTrue(VariantStringValue(v));
        default:
            RaiseTypeMismatch();
            return 0;
    }
}

extern "C" double variantToDouble(ObjectHandle variant) {
    const VariantObject* v = Source(variant);
    if (!v) return 0.0;
    switch (v->type) {
        case kVariantInteger:
        case kVariantColor:
        case kVariantBoolean:
            // The word is read as signed, so Integer -1 gives -1.0 and Boolean true gives 1.0.
            return double(int32_t(v->words[0]));
        case kVariantDouble:
            return StoredDouble(v);
        case kVariantString:
            return StringVal(VariantStringValue(v));
        default:
            RaiseTypeMismatch();
            return 0.0;
    }
}

extern "C" StringHandle variantToString(ObjectHandle variant) {
    const VariantObject* v = Source(variant);
    if (!v) return nullptr;
    switch (v->type) {
        case kVariantInteger:
        case kVariantColor:
            return DecimalText(int32_t(v->words[0]));
        case kVariantBoolean:
            // Booleans become "True" or "False", not digits, while Integer and Colour use decimal
            // text.
            return v->words[0] ? NewString("True", 4) : NewString("False", 5);
        case kVariantDouble:
            return runCStr(StoredDouble(v));
        case kVariantString:
            return ShareString(VariantStringValue(v));
        default:
            RaiseTypeMismatch();
            return nullptr;
    }
}

extern "C" ObjectHandle variantToObject(ObjectHandle variant) {
    const VariantObject* v = Source(variant);
    if (!v) return nullptr;
    if (v->type != kVariantObject) {
        RaiseTypeMismatch();
        return nullptr;
    }
    // The caller receives a reference of its own, separate from the one the variant keeps.
    return RuntimeLockObject(VariantObjectValue(v));
}

// A null handle is kVariantNone (0), which differs from a Nil variant (1).
extern "C" int32_t VarType(ObjectHandle variant) { return variant ? AsVariant(variant)->type : kVariantNone; }

// Only Integer and Double count; Colour, Boolean and numeric-looking text do not.
extern "C" uint8_t IsNumeric(ObjectHandle variant) {
    const int32_t type = VarType(variant);
    return type == kVariantInteger || type == kVariantDouble;
}

extern "C" uint8_t IsNull(ObjectHandle variant) { return VarType(variant) == kVariantNil; }

extern "C" uint32_t VariantHash(ObjectHandle variant) {
    if (!variant) return 0;
    const VariantObject* v = AsVariant(variant);
    if (v->type == kVariantString) {
        StringHandle s = VariantStringValue(v);
        return FoldedTextHash(StringBytes(s), StringLength(s));
    }
    // Word 0 is rotated by 16 bits, then XORed with the other words. Integer 5 with zero other
    // words hashes to 5 << 16 = 327,680.
    return ((v->words[0] << 16) | (v->words[0] >> 16)) ^ v->words[1] ^ v->words[2];
}

extern "C" uint8_t VariantEqual(ObjectHandle a, ObjectHandle b) {
    if (a == b) return 1;
    if (!a || !b) return 0;
    const VariantObject* va = AsVariant(a);
    const VariantObject* vb = AsVariant(b);
    // Types must match, so Integer 1, Boolean true and Double 1.0 are three unequal values.
    if (va->type != vb->type) return 0;
    if (va->type == kVariantString) {
        StringHandle sa = VariantStringValue(va);
        StringHandle sb = VariantStringValue(vb);
        return FoldEqual(StringBytes(sa), StringLength(sa), StringBytes(sb), StringLength(sb));
    }
    // Bytewise comparison of all three words, so Doubles 0.0 and -0.0 differ and a NaN equals an
    // identical NaN.
    return std::memcmp(va->words, vb->words, sizeof va->words) == 0;
}
