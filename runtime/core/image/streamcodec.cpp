/*
 * Writes and reads the integers, strings and raw bytes of the description streams. The Append
 * functions grow a vector, and StreamReader consumes a fixed buffer front to back. A failed read
 * leaves the position at the end, so every later read fails too.
 */
#include "runtime/core/image/streamcodec.h"

namespace vx::stream {

void AppendInt(std::vector<uint8_t>& out, int32_t value) {
    // The minimum int32 goes out as the plain magnitude 0x80000000 with bit 6 clear. Reading casts
    // that magnitude straight back to -2147483648.
    bool negative = value < 0 && uint32_t(value) != kIntUnnegatedMagnitude;
    uint32_t magnitude = negative ? 0u - uint32_t(value) : uint32_t(value);
    uint8_t first = uint8_t(magnitude & kIntFirstBitsMask) | (negative ? kIntNegativeBit : 0);
    magnitude >>= kIntFirstBits;
    // For example, 100 yields first byte 0xA4 (low six bits 36 plus the more bit), then 0x01.
    if (magnitude) first |= kIntMoreBit;
    out.push_back(first);
    while (magnitude) {
        uint8_t next = uint8_t(magnitude & kIntNextBitsMask);
        magnitude >>= kIntNextBits;
        if (magnitude) next |= kIntMoreBit;
        out.push_back(next);
    }
}

void AppendString(std::vector<uint8_t>& out, const std::string& text) {
    AppendInt(out, int32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void AppendByte(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

bool StreamReader::ReadInt(int32_t* value) {
    uint8_t byte;
    if (!ReadByte(&byte)) return false;
    bool negative = byte & kIntNegativeBit;
    uint32_t magnitude = byte & kIntFirstBitsMask;
    int shift = kIntFirstBits;
    // After the first byte, four more supply bits 6 to 33, which covers all 32 bits of the
    // magnitude.
    for (int count = 1; byte & kIntMoreBit; ++count) {
        // A fifth byte already reaches bit 31; a sixth would be garbage.
        if (count == kIntMaxBytes || !ReadByte(&byte)) {
            pos_ = size_;
            return false;
        }
        magnitude |= uint32_t(byte & kIntNextBitsMask) << shift;
        shift += kIntNextBits;
    }
    // Negation is done mod 2^32, so the single byte 0x45 reads back as -5.
    if (negative && magnitude != kIntUnnegatedMagnitude) magnitude = 0u - magnitude;
    *value = int32_t(magnitude);
    return true;
}

bool StreamReader::ReadString(std::string* text) {
    int32_t length;
    if (!ReadInt(&length)) return false;
    text->clear();
    // A zero or negative length consumes nothing beyond the length integer itself.
    if (length <= 0) return true;
    // pos_ never exceeds size_, so this subtraction cannot wrap.
    if (size_ - pos_ < size_t(length)) {
        pos_ = size_;
        return false;
    }
    text->assign(reinterpret_cast<const char*>(bytes_ + pos_), size_t(length));
    pos_ += size_t(length);
    return true;
}

bool StreamReader::ReadByte(uint8_t* value) {
    if (pos_ >= size_) return false;
    *value = bytes_[pos_++];
    return true;
}

bool StreamReader::ReadBytes(size_t n, std::vector<uint8_t>* out) {
    if (size_ - pos_ < n) {
        pos_ = size_;
        return false;
    }
    out->assign(bytes_ + pos_, bytes_ + pos_ + n);
    pos_ += n;
    return true;
}

}  // namespace vx::stream
