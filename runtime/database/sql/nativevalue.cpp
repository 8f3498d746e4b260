/*
 * Converts one Value to its stored byte form by switching on its column type, with the store's
 * put16 and put32 helpers writing the fixed-width numbers.
 */
#include "runtime/database/sql/nativevalue.h"

#include <cstring>

#include "runtime/database/store/bytes.h"

namespace vx {
namespace db {
namespace sql {

std::string NativeBytes(const Value& v) {
    uint8_t b[8];
    switch (v.type) {
        case ColType::Smallint:
            // The cast to uint32_t preserves the two's complement bit pattern of a negative value
            // before put16 writes it.
            put16(b, uint32_t(v.i));
            return std::string(reinterpret_cast<char*>(b), 2);
        case ColType::Integer:
            put32(b, uint32_t(v.i));
            return std::string(reinterpret_cast<char*>(b), 4);
        case ColType::Float: {
            // The value is narrowed to single precision first, and then its bit pattern is written
            // as one 32-bit word.
            const float f = float(v.d);
            uint32_t u;
            std::memcpy(&u, &f, 4);
            put32(b, u);
            return std::string(reinterpret_cast<char*>(b), 4);
        }
        case ColType::Double: {
            uint64_t u;
            std::memcpy(&u, &v.d, 8);
            // The high 32 bits are written first, so the 8 bytes are big-endian as a single unit.
            put32(b, uint32_t(u >> 32));
            put32(b + 4, uint32_t(u));
            return std::string(reinterpret_cast<char*>(b), 8);
        }
        case ColType::Boolean:
            return std::string(1, char(v.i ? 1 : 0));
        case ColType::Date:
        case ColType::Time:
            // Date and time copy the 6 raw stored bytes unchanged.
            return std::string(reinterpret_cast<const char*>(v.raw), 6);
        case ColType::Char:
        case ColType::Binary:
        case ColType::LongVarchar:
        case ColType::LongVarbinary:
            return v.s;
        // Any type not listed above yields an empty string.
        default:
            return std::string();
    }
}

}  // namespace sql
}  // namespace db
}  // namespace vx
