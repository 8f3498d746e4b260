/*
 * Converts between program values and their byte forms in a file. Every fixed-size read or write
 * goes through EncodeValue or DecodeValue with a byte count and an order flag, so one routine
 * serves 1, 2, 4 and 8 bytes; floating values travel as their raw bit patterns. Reads check for
 * the full count and fall back to zero or nil, PString values carry a one-byte length, and
 * WriteLine joins short lines with their ending in one buffer.
 */
#include "runtime/files/binaryio.h"

#include <cstring>
#include <vector>

namespace vx::binaryio {

namespace {

constexpr char kDefaultLineEnd[] = "\r\n";
// Short lines and their line end go out in one write.
constexpr int32_t kLineScratchBytes = 512;

// True when exactly n bytes were read.
bool ReadExactly(FileHandle* file, uint8_t* out, int32_t n) {
    if (!file) return false;
    int32_t got = 0;
    return file->Read(out, n, &got) && got == n;
}

// n must be at most 8 to fit the buffer.
bool ReadValue(FileHandle* file, int n, bool littleEndian, uint64_t* value) {
    uint8_t bytes[8];
    if (!ReadExactly(file, bytes, n)) return false;
    *value = DecodeValue(bytes, n, littleEndian);
    return true;
}

void WriteValue(FileHandle* file, uint64_t value, int n, bool littleEndian) {
    if (!file) return;
    uint8_t bytes[8];
    EncodeValue(value, n, littleEndian, bytes);
    file->Write(bytes, n);
}

}  // namespace

void EncodeValue(uint64_t value, int n, bool littleEndian, uint8_t* out) {
    for (int i = 0; i < n; ++i) {
        // Byte i is the i-th least significant byte; little-endian stores it at out[i], big-endian
        // at out[n-1-i]. For 0x1234 with n = 2 big-endian, out becomes {0x12, 0x34}.
        const uint8_t byte = uint8_t(value >> (8 * i));
        out[littleEndian ? i : n - 1 - i] = byte;
    }
}

uint64_t DecodeValue(const uint8_t* in, int n, bool littleEndian) {
    uint64_t value = 0;
    for (int i = 0; i < n; ++i) value |= uint64_t(in[littleEndian ? i : n - 1 - i]) << (8 * i);
    return value;
}

int32_t ReadByte(FileHandle* file) {
    uint8_t byte = 0;
    return ReadExactly(file, &byte, 1) ? byte : 0;
}

int32_t ReadShort(FileHandle* file, bool littleEndian) {
    uint64_t v = 0;
    // The 16-bit value is sign-extended: the bytes FF FE read big-endian give -2.
    return ReadValue(file, 2, littleEndian, &v) ? int32_t(int16_t(uint16_t(v))) : 0;
}

int32_t ReadLong(FileHandle* file, bool littleEndian) {
    uint64_t v = 0;
    return ReadValue(file, 4, littleEndian, &v) ? int32_t(uint32_t(v)) : 0;
}

double ReadSingle(FileHandle* file, bool littleEndian) {
    uint64_t v = 0;
    if (!ReadValue(file, 4, littleEndian, &v)) return 0.0;
    const uint32_t bits = uint32_t(v);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // The float widens to double without loss.
    return f;
}

double ReadDouble(FileHandle* file, bool littleEndian) {
    uint64_t v = 0;
    if (!ReadValue(file, 8, littleEndian, &v)) return 0.0;
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}

StringHandle ReadPString(FileHandle* file) {
    uint8_t length = 0;
    if (!ReadExactly(file, &length, 1)) return nullptr;
    // A one-byte length is at most 255, so this buffer always holds it. A null file was already
    // rejected inside ReadExactly.
    char bytes[kPStringMaxLength];
    int32_t got = 0;
    // The bytes are consumed even when fewer arrive than announced.
    if (!file->Read(bytes, length, &got) || got != length) return nullptr;
    return NewString(bytes, length);
}

StringHandle ReadBytes(FileHandle* file, int32_t count) {
    if (!file || count <= 0) return nullptr;
    // No buffer larger than what is left in the file: a huge count from
    // compiled code must not exhaust memory.
    const int32_t left = file->Length() - file->Position();
    if (left <= 0) return nullptr;
    if (count > left) count = left;
    // With length 100, position 90 and count 50, the count drops to 10. If fewer bytes arrive, the
    // string is shorter.
    std::vector<char> bytes(static_cast<size_t>(count));
    int32_t got = 0;
    if (!file->Read(bytes.data(), count, &got) || got <= 0) return nullptr;
    return NewString(bytes.data(), got < count ? got : count);
}

// Only the low byte of value reaches the file.
void WriteByte(FileHandle* file, int32_t value) { WriteValue(file, uint32_t(value), 1, true); }

void WriteShort(FileHandle* file, int32_t value, bool littleEndian) {
    WriteValue(file, uint32_t(value), 2, littleEndian);
}

void WriteLong(FileHandle* file, int32_t value, bool littleEndian) {
    WriteValue(file, uint32_t(value), 4, littleEndian);
}

void WriteSingle(FileHandle* file, double value, bool littleEndian) {
    const float f = float(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    WriteValue(file, bits, 4, littleEndian);
}

void WriteDouble(FileHandle* file, double value, bool littleEndian) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteValue(file, bits, 8, littleEndian);
}

void WritePString(FileHandle* file, StringHandle text) {
    if (!file) return;
    uint8_t bytes[1 + kPStringMaxLength];
    // Longer text is cut. A 300-byte text gives length byte 255 and 256 bytes written.
    const int32_t n = StringLength(text) < kPStringMaxLength ? StringLength(text) : kPStringMaxLength;
    bytes[0] = uint8_t(n);
    std::memcpy(bytes + 1, StringBytes(text), size_t(n));
    file->Write(bytes, n + 1);
}

void WriteBytes(FileHandle* file, StringHandle text) {
    if (!file || StringLength(text) == 0) return;
    file->Write(StringBytes(text), StringLength(text));
}

void WriteLine(FileHandle* file, StringHandle text, StringHandle delimiter) {
    if (!file) return;
    const char* end = StringLength(delimiter) > 0 ? StringBytes(delimiter) : kDefaultLineEnd;
    const int32_t endLength = StringLength(delimiter) > 0 ? StringLength(delimiter) : 2;
    const int32_t textLength = StringLength(text);
    // A 510-byte text with CR LF fills exactly 512 bytes and goes out in one write; one byte more
    // takes two writes.
    if (textLength + endLength <= kLineScratchBytes) {
        char line[kLineScratchBytes];
        std::memcpy(line, StringBytes(text), size_t(textLength));
        std::memcpy(line + textLength, end, size_t(endLength));
        file->Write(line, textLength + endLength);
        return;
    }
    file->Write(StringBytes(text), textLength);
    file->Write(end, endLength);
}

}  // namespace vx::binaryio
