// Variants: runtime objects holding one value of a basic type. Compiled code
// boxes values into variants and unboxes them through the conversions below;
// dictionaries use variants as keys and values.
//
// Variant object (32 bytes on i686): the object header, the type code at
// offset 16, then a value area of three 32-bit words at offset 20. Unused
// words are zero, because hashing and equality read all three. A string or
// object value holds a reference, released when the variant is destroyed.
//
// A missing variant converts by raising NilObjectException; a conversion the
// value's type does not allow raises typeMismatchException.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/objects.h"

namespace vx {

enum VariantType : int32_t {
    kVariantNone = 0,  // no variant object at all
    kVariantNil = 1,
    kVariantInteger = 2,
    kVariantDouble = 5,
    kVariantString = 8,
    kVariantObject = 9,
    kVariantBoolean = 11,
    kVariantColor = 16,
};

struct VariantObject {
    ObjectHeader header;
    int32_t type;
    uint32_t words[3];
};

#if defined(__i386__)
static_assert(offsetof(VariantObject, type) == 16, "Variant layout");
static_assert(offsetof(VariantObject, words) == 20, "Variant layout");
static_assert(sizeof(VariantObject) == 32, "Variant layout");
#endif

// The built-in class "Variant" (defined on first use).
ClassObject* VariantClass();

// The string or object a variant of that type holds (borrowed).
StringHandle VariantStringValue(const VariantObject* v);
ObjectHandle VariantObjectValue(const VariantObject* v);

// The case-insensitive hash of a text that programs see: each byte, a to z
// made upper case (no other byte changes), taken as a signed 8-bit value,
// hash = (hash << 2) ^ byte. Only the last 16 bytes show in the result.
uint32_t FoldedTextHash(const char* text, int32_t n);

}  // namespace vx

extern "C" {
ObjectHandle intToVariant(int32_t value);
ObjectHandle colorToVariant(int32_t color);
ObjectHandle booleanToVariant(uint8_t value);
ObjectHandle doubleToVariant(double value);
ObjectHandle stringToVariant(StringHandle value);
ObjectHandle objectToVariant(ObjectHandle value);
ObjectHandle getNilVariant(void);

int32_t variantToInt(ObjectHandle variant);
int32_t variantToColor(ObjectHandle variant);
uint8_t variantToBoolean(ObjectHandle variant);
double variantToDouble(ObjectHandle variant);
StringHandle variantToString(ObjectHandle variant);
ObjectHandle variantToObject(ObjectHandle variant);

int32_t VarType(ObjectHandle variant);
uint8_t IsNumeric(ObjectHandle variant);
uint8_t IsNull(ObjectHandle variant);
uint32_t VariantHash(ObjectHandle variant);
uint8_t VariantEqual(ObjectHandle a, ObjectHandle b);
}
