// The stream classes TextInputStream, TextOutputStream and BinaryStream.
// Each instance owns one file handle from the moment it is made until Close
// or its destruction; after Close reads give empty values and writes do
// nothing. Nothing here raises or reports errors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/objects.h"
#include "runtime/files/filehandle.h"
#include "runtime/files/textreader.h"

namespace vx {

// Each instance starts with the runtime's ObjectHeader, followed by its own fields. The text input
// instance embeds the whole reader state, buffer included.
struct TextInputStreamObject {
    ObjectHeader header;
    TextReaderState reader;
};

struct TextOutputStreamObject {
    ObjectHeader header;
    // Owned by the instance; null after Close.
    FileHandle* file;
    // A locked string reference, or null; it is replaced through the Delimiter setter and released
    // on destruction. WriteLine passes it to binaryio as the line end.
    StringHandle delimiter;
};

struct BinaryStreamObject {
    ObjectHeader header;
    FileHandle* file;
    // 0 or 1 as stored by the setter; nonzero makes the multi-byte reads and writes little-endian.
    uint8_t littleEndian;
};

#if defined(__i386__)
// Pins field offsets on 32-bit x86, so that any change moving these fields or the TextReaderState
// fields fails the build there. The numbers follow from a 16-byte header: reader at 16, buffer at
// 4 after the 4-byte file pointer, position at 4 + 1024 = 1028, count at 1032.
static_assert(offsetof(TextInputStreamObject, reader) == 16, "TextInputStream layout");
static_assert(offsetof(TextReaderState, buffer) == 4, "TextInputStream layout");
static_assert(offsetof(TextReaderState, position) == 1028, "TextInputStream layout");
static_assert(offsetof(TextReaderState, count) == 1032, "TextInputStream layout");
static_assert(offsetof(TextOutputStreamObject, delimiter) == 20, "TextOutputStream layout");
static_assert(offsetof(BinaryStreamObject, littleEndian) == 20, "BinaryStream layout");
#endif

// Each returns the same class object on every call, built on the first.
ClassObject* TextInputStreamClass();
ClassObject* TextOutputStreamClass();
ClassObject* BinaryStreamClass();

// New streams that take ownership of `file`; null for a null file.
ObjectHandle NewTextInputStream(FileHandle* file);
// A null instance comes back only for a null file; the caller keeps no ownership of a file it
// hands in.
ObjectHandle NewTextOutputStream(FileHandle* file);
ObjectHandle NewBinaryStream(FileHandle* file);

}  // namespace vx

extern "C" {
// These entries take the stream handle first and accept null, giving null, zero or nothing.
StringHandle TextInputStreamReadLine(ObjectHandle stream);
StringHandle TextInputStreamReadAll(ObjectHandle stream);
// The getters and setters take an int32_t after the handle, as the class tables' property
// signatures require; the shown implementations do not use it.
uint8_t TextInputStreamEOF(ObjectHandle stream, int32_t parameter);
void TextInputStreamClose(ObjectHandle stream);

void TextOutputStreamWriteLine(ObjectHandle stream, StringHandle text);
void TextOutputStreamWrite(ObjectHandle stream, StringHandle text);
void TextOutputStreamClose(ObjectHandle stream);

void BinaryStreamClose(ObjectHandle stream);
uint8_t BinaryStreamEOF(ObjectHandle stream, int32_t parameter);
int32_t BinaryStreamGetLength(ObjectHandle stream, int32_t parameter);
void BinaryStreamSetLength(ObjectHandle stream, int32_t parameter, int32_t length);
int32_t BinaryStreamGetPosition(ObjectHandle stream, int32_t parameter);
void BinaryStreamSetPosition(ObjectHandle stream, int32_t parameter, int32_t position);
int32_t BinaryStreamReadByte(ObjectHandle stream);
int32_t BinaryStreamReadShort(ObjectHandle stream);
int32_t BinaryStreamReadLong(ObjectHandle stream);
double BinaryStreamReadFloat(ObjectHandle stream);
double BinaryStreamReadDouble(ObjectHandle stream);
StringHandle BinaryStreamReadPString(ObjectHandle stream);
StringHandle BinaryStreamRead(ObjectHandle stream, int32_t count);
void BinaryStreamWriteByte(ObjectHandle stream, int32_t value);
void BinaryStreamWriteShort(ObjectHandle stream, int32_t value);
void BinaryStreamWriteLong(ObjectHandle stream, int32_t value);
void BinaryStreamWriteFloat(ObjectHandle stream, double value);
void BinaryStreamWriteDouble(ObjectHandle stream, double value);
void BinaryStreamWritePString(ObjectHandle stream, StringHandle text);
void BinaryStreamWrite(ObjectHandle stream, StringHandle text);
}
