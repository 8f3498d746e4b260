// Encoding of the description streams of the data block (window stream,
// menu-bar stream, settings stream). Shared by the image builder, which
// writes them, and the runtime, which reads them.
//
// Integer: signed, variable length. First byte: bit 7 = more bytes follow,
// bit 6 = negative, bits 0-5 = lowest 6 bits of the magnitude; each further
// byte: bit 7 = more, bits 0-6 = next 7 bits (shifts 6, 13, 20, 27). A
// magnitude of 0x80000000 is never negated, so -2147483648 reads back from
// 80 80 80 80 10 whatever bit 6 says.
// String: an integer length, then that many bytes; a length <= 0 is empty.
// Byte: one raw byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::stream {

constexpr uint8_t kIntMoreBit = 0x80;
constexpr uint8_t kIntNegativeBit = 0x40;
constexpr uint8_t kIntFirstBitsMask = 0x3F;
constexpr uint8_t kIntNextBitsMask = 0x7F;
constexpr int kIntFirstBits = 6;
constexpr int kIntNextBits = 7;
constexpr int kIntMaxBytes = 5;
constexpr uint32_t kIntUnnegatedMagnitude = 0x80000000u;

void AppendInt(std::vector<uint8_t>& out, int32_t value);
void AppendString(std::vector<uint8_t>& out, const std::string& text);
void AppendByte(std::vector<uint8_t>& out, uint8_t value);

// Reads a stream front to back, never past its end: every read returns
// false (and leaves the position at the end) when the bytes run out.
class StreamReader {
public:
    StreamReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

    bool ReadInt(int32_t* value);
    bool ReadString(std::string* text);
    bool ReadByte(uint8_t* value);
    // Reads n raw bytes.
    bool ReadBytes(size_t n, std::vector<uint8_t>* out);

    size_t Position() const { return pos_; }
    bool AtEnd() const { return pos_ >= size_; }

private:
    const uint8_t* bytes_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace vx::stream
