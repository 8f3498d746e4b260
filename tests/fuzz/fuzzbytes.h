// Splitting a fuzzer's input into the pieces a target needs: numbers and
// flags from the front, strings cut at a separator byte, the rest as bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vxfuzz {

class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= uint32_t(Byte()) << (8 * i);
        return w;
    }
    double Double() {
        uint64_t bits = uint64_t(Word()) | uint64_t(Word()) << 32;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // Bytes up to the next 0x00 (dropped) or the end.
    std::string Piece() {
        size_t start = pos_;
        while (pos_ < size_ && data_[pos_] != 0) ++pos_;
        std::string s(reinterpret_cast<const char*>(data_ + start), pos_ - start);
        if (pos_ < size_) ++pos_;
        return s;
    }
    std::string Rest() {
        std::string s(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return s;
    }
    bool Done() const { return pos_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace vxfuzz
