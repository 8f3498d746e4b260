/*
 * Defines the three stream classes for the object runtime and the C entry points that their method
 * and property tables name. Each instance keeps its open file in one pointer field. Close and the
 * class destructor both end it through CloseFile, which nulls the field, so a second Close or a
 * destruction after Close finds nothing to close. Text input goes to the text reader held inside
 * the instance. Text output and binary access go to binaryio, with the instance's file, delimiter
 * and byte order. Each class object is built once, on the first call of its class function.
 */
#include "runtime/files/streams.h"

#include "runtime/core/objects/classkit.h"

#include <iterator>

#include "runtime/files/binaryio.h"

namespace vx {

namespace {

// These casts take the handle as an instance of the matching class, laid out as the structs in
// streams.h with the ObjectHeader first; nothing checks the class.
TextInputStreamObject* TextIn(ObjectHandle o) { return reinterpret_cast<TextInputStreamObject*>(o); }
TextOutputStreamObject* TextOut(ObjectHandle o) { return reinterpret_cast<TextOutputStreamObject*>(o); }
BinaryStreamObject* Binary(ObjectHandle o) { return reinterpret_cast<BinaryStreamObject*>(o); }

// The pointer is taken by reference so that the instance's own field becomes null. That is what
// makes Close repeatable and keeps later calls from reaching a deleted handle.
void CloseFile(FileHandle*& file) {
    if (!file) return;
    file->Close();
    delete file;
    file = nullptr;
}

// Null for a null stream and for a closed one, so binaryio receives null in both cases.
FileHandle* BinaryFile(ObjectHandle o) { return o ? Binary(o)->file : nullptr; }
// Dereferences the instance, so callers test the handle first, as the Read/Write Short, Long,
// Single and Double entries do.
bool LittleEndian(ObjectHandle o) { return Binary(o)->littleEndian != 0; }

// Closes the file and also drops the reader's reference to its last line string, which would
// otherwise stay locked.
void TextInputDestructor(ObjectHandle o, ClassObject*) {
    CloseFile(TextIn(o)->reader.file);
    TextReleaseLastLine(TextIn(o)->reader);
}
// The delimiter is a locked reference held by the instance, released here and when it is replaced.
void TextOutputDestructor(ObjectHandle o, ClassObject*) {
    CloseFile(TextOut(o)->file);
    RuntimeUnlockString(TextOut(o)->delimiter);
    TextOut(o)->delimiter = nullptr;
}
void BinaryDestructor(ObjectHandle o, ClassObject*) { CloseFile(Binary(o)->file); }

StringHandle DelimiterGetter(ObjectHandle o, int32_t) { return o ? ShareString(TextOut(o)->delimiter) : nullptr; }
// The new value is locked before the old one is unlocked. When both are the same string, unlocking
// first could drop its last reference before it is locked again.
void DelimiterSetter(ObjectHandle o, int32_t, StringHandle value) {
    if (!o) return;
    RuntimeLockString(value);
    RuntimeUnlockString(TextOut(o)->delimiter);
    TextOut(o)->delimiter = value;
}
uint8_t LittleEndianGetter(ObjectHandle o, int32_t) { return o ? Binary(o)->littleEndian : 0; }
// Any nonzero value is stored as 1, so LittleEndian() only ever sees 0 or 1.
void LittleEndianSetter(ObjectHandle o, int32_t, uint8_t value) {
    if (o) Binary(o)->littleEndian = value ? 1 : 0;
}

}  // namespace

// The lambda runs once, on the first call, as the initialiser of the function-local static; every
// later call returns the same class object.
ClassObject* TextInputStreamClass() {
    static ClassObject* const cls = [] {
        const BuiltinPropertyDefinition properties[] = {
            ReadOnlyProperty("EOF", TextInputStreamEOF),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("ReadLine", TextInputStreamReadLine),
            Method("ReadAll", TextInputStreamReadAll),
            Method("Close", TextInputStreamClose),
        };
        // InstanceSize uses the struct size, so the instance holds the text reader's whole buffer
        // inline.
        return ClassKit("TextInputStream")
            .InstanceSize(sizeof(TextInputStreamObject))
            .Destructor(TextInputDestructor)
            .Properties(properties)
            .Methods(methods)
            .Define();
    }();
    return cls;
}

ClassObject* TextOutputStreamClass() {
    static ClassObject* const cls = [] {
        const BuiltinPropertyDefinition properties[] = {
            Property("Delimiter", DelimiterGetter, DelimiterSetter),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("WriteLine", TextOutputStreamWriteLine),
            Method("Write", TextOutputStreamWrite),
            Method("Close", TextOutputStreamClose),
        };
        return ClassKit("TextOutputStream")
            .InstanceSize(sizeof(TextOutputStreamObject))
            .Destructor(TextOutputDestructor)
            .Properties(properties)
            .Methods(methods)
            .Define();
    }();
    return cls;
}

// The script names ReadSingle and WriteSingle map to the Float entries, which carry the value as a
// double.
ClassObject* BinaryStreamClass() {
    static ClassObject* const cls = [] {
        const BuiltinPropertyDefinition properties[] = {
            Property("LittleEndian", LittleEndianGetter, LittleEndianSetter),
            ReadOnlyProperty("EOF", BinaryStreamEOF),
            Property("Length", BinaryStreamGetLength, BinaryStreamSetLength),
            Property("Position", BinaryStreamGetPosition, BinaryStreamSetPosition),
        };
        const BuiltinMethodDefinition methods[] = {
            Method("ReadByte", BinaryStreamReadByte),
            Method("ReadShort", BinaryStreamReadShort),
            Method("ReadLong", BinaryStreamReadLong),
            Method("ReadPString", BinaryStreamReadPString),
            Method("ReadSingle", BinaryStreamReadFloat),
            Method("ReadDouble", BinaryStreamReadDouble),
            Method("Read", BinaryStreamRead),
            Method("WriteByte", BinaryStreamWriteByte),
            Method("WriteShort", BinaryStreamWriteShort),
            Method("WriteLong", BinaryStreamWriteLong),
            Method("WritePString", BinaryStreamWritePString),
            Method("WriteSingle", BinaryStreamWriteFloat),
            Method("WriteDouble", BinaryStreamWriteDouble),
            Method("Write", BinaryStreamWrite),
            Method("Close", BinaryStreamClose),
        };
        return ClassKit("BinaryStream")
            .InstanceSize(sizeof(BinaryStreamObject))
            .Destructor(BinaryDestructor)
            .Properties(properties)
            .Methods(methods)
            .Define();
    }();
    return cls;
}

// A null file makes no instance and returns null; otherwise the new instance owns the file until
// Close or destruction.
ObjectHandle NewTextInputStream(FileHandle* file) {
    if (!file) return nullptr;
    ObjectHandle o = CreateInstance(TextInputStreamClass());
    TextIn(o)->reader.file = file;
    return o;
}

ObjectHandle NewTextOutputStream(FileHandle* file) {
    if (!file) return nullptr;
    ObjectHandle o = CreateInstance(TextOutputStreamClass());
    TextOut(o)->file = file;
    return o;
}

ObjectHandle NewBinaryStream(FileHandle* file) {
    if (!file) return nullptr;
    ObjectHandle o = CreateInstance(BinaryStreamClass());
    Binary(o)->file = file;
    return o;
}

}  // namespace vx

using namespace vx;

extern "C" StringHandle TextInputStreamReadLine(ObjectHandle s) {
    return s ? TextReadLine(TextIn(s)->reader) : nullptr;
}
extern "C" StringHandle TextInputStreamReadAll(ObjectHandle s) { return s ? TextReadAll(TextIn(s)->reader) : nullptr; }
// TextAtEnd may refill the buffer, so asking EOF can read from the file. A closed reader has a
// null file, and TextAtEnd answers false for it.
extern "C" uint8_t TextInputStreamEOF(ObjectHandle s, int32_t) { return s && TextAtEnd(TextIn(s)->reader) ? 1 : 0; }
// Also releases the last line string, so that a closed stream keeps no string alive. Later
// ReadLine and ReadAll calls see the null file and return null.
extern "C" void TextInputStreamClose(ObjectHandle s) {
    if (!s) return;
    CloseFile(TextIn(s)->reader.file);
    TextReleaseLastLine(TextIn(s)->reader);
}

extern "C" void TextOutputStreamWriteLine(ObjectHandle s, StringHandle text) {
    if (s) binaryio::WriteLine(TextOut(s)->file, text, TextOut(s)->delimiter);
}
extern "C" void TextOutputStreamWrite(ObjectHandle s, StringHandle text) {
    if (s) binaryio::WriteBytes(TextOut(s)->file, text);
}
extern "C" void TextOutputStreamClose(ObjectHandle s) {
    if (s) CloseFile(TextOut(s)->file);
}

extern "C" void BinaryStreamClose(ObjectHandle s) {
    if (s) CloseFile(Binary(s)->file);
}
extern "C" uint8_t BinaryStreamEOF(ObjectHandle s, int32_t) {
    FileHandle* f = BinaryFile(s);
    // A null or closed stream reports that it is at the end.
    return !f || f->AtEnd() ? 1 : 0;
}
extern "C" int32_t BinaryStreamGetLength(ObjectHandle s, int32_t) {
    FileHandle* f = BinaryFile(s);
    return f ? f->Length() : 0;
}
extern "C" void BinaryStreamSetLength(ObjectHandle s, int32_t, int32_t length) {
    // Negative lengths and positions are ignored, as are calls on a closed stream.
    if (FileHandle* f = BinaryFile(s); f && length >= 0) f->SetLength(length);
}
extern "C" int32_t BinaryStreamGetPosition(ObjectHandle s, int32_t) {
    FileHandle* f = BinaryFile(s);
    return f ? f->Position() : 0;
}
extern "C" void BinaryStreamSetPosition(ObjectHandle s, int32_t, int32_t position) {
    if (FileHandle* f = BinaryFile(s); f && position >= 0) f->Seek(position);
}
// ReadByte, ReadPString, Read, WriteByte, WritePString and Write need no byte order. They pass
// BinaryFile(s), which is already null for a null stream, so they skip the handle test.
extern "C" int32_t BinaryStreamReadByte(ObjectHandle s) { return binaryio::ReadByte(BinaryFile(s)); }
extern "C" int32_t BinaryStreamReadShort(ObjectHandle s) {
    return s ? binaryio::ReadShort(BinaryFile(s), LittleEndian(s)) : 0;
}
extern "C" int32_t BinaryStreamReadLong(ObjectHandle s) {
    return s ? binaryio::ReadLong(BinaryFile(s), LittleEndian(s)) : 0;
}
extern "C" double BinaryStreamReadFloat(ObjectHandle s) {
    return s ? binaryio::ReadSingle(BinaryFile(s), LittleEndian(s)) : 0.0;
}
extern "C" double BinaryStreamReadDouble(ObjectHandle s) {
    return s ? binaryio::ReadDouble(BinaryFile(s), LittleEndian(s)) : 0.0;
}
extern "C" StringHandle BinaryStreamReadPString(ObjectHandle s) { return binaryio::ReadPString(BinaryFile(s)); }
// The count goes to binaryio unchecked; this entry does not handle negative counts itself.
extern "C" StringHandle BinaryStreamRead(ObjectHandle s, int32_t count) {
    return binaryio::ReadBytes(BinaryFile(s), count);
}
extern "C" void BinaryStreamWriteByte(ObjectHandle s, int32_t value) { binaryio::WriteByte(BinaryFile(s), value); }
extern "C" void BinaryStreamWriteShort(ObjectHandle s, int32_t value) {
    if (s) binaryio::WriteShort(BinaryFile(s), value, LittleEndian(s));
}
extern "C" void BinaryStreamWriteLong(ObjectHandle s, int32_t value) {
    if (s) binaryio::WriteLong(BinaryFile(s), value, LittleEndian(s));
}
extern "C" void BinaryStreamWriteFloat(ObjectHandle s, double value) {
    if (s) binaryio::WriteSingle(BinaryFile(s), value, LittleEndian(s));
}
extern "C" void BinaryStreamWriteDouble(ObjectHandle s, double value) {
    if (s) binaryio::WriteDouble(BinaryFile(s), value, LittleEndian(s));
}
extern "C" void BinaryStreamWritePString(ObjectHandle s, StringHandle text) {
    binaryio::WritePString(BinaryFile(s), text);
}
extern "C" void BinaryStreamWrite(ObjectHandle s, StringHandle text) { binaryio::WriteBytes(BinaryFile(s), text); }
