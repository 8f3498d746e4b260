// Typed reads and writes of BinaryStream and the writes of TextOutputStream
// over a file handle. Values of 2, 4 and 8 bytes are big-endian in the file
// unless littleEndian is set; the flag is taken per value. A null handle (a
// closed stream) reads as 0, 0.0 or the empty string and writes nothing.
// Short reads give those empty values too.
#pragma once

#include <cstdint>

#include "runtime/core/text/string.h"
#include "runtime/files/filehandle.h"

namespace vx::binaryio {

constexpr int32_t kPStringMaxLength = 255;

// Byte order of a value of n bytes (n <= 8) between memory and the file.
void EncodeValue(uint64_t value, int n, bool littleEndian, uint8_t* out);
uint64_t DecodeValue(const uint8_t* in, int n, bool littleEndian);

int32_t ReadByte(FileHandle* file);
int32_t ReadShort(FileHandle* file, bool littleEndian);
int32_t ReadLong(FileHandle* file, bool littleEndian);
double ReadSingle(FileHandle* file, bool littleEndian);
double ReadDouble(FileHandle* file, bool littleEndian);
StringHandle ReadPString(FileHandle* file);
StringHandle ReadBytes(FileHandle* file, int32_t count);

void WriteByte(FileHandle* file, int32_t value);
void WriteShort(FileHandle* file, int32_t value, bool littleEndian);
void WriteLong(FileHandle* file, int32_t value, bool littleEndian);
void WriteSingle(FileHandle* file, double value, bool littleEndian);
void WriteDouble(FileHandle* file, double value, bool littleEndian);
void WritePString(FileHandle* file, StringHandle text);
void WriteBytes(FileHandle* file, StringHandle text);

// Text plus the delimiter, or CR LF when the delimiter is empty.
void WriteLine(FileHandle* file, StringHandle text, StringHandle delimiter);

}  // namespace vx::binaryio
