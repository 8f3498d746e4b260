/* The memory block test application: every reader and writer at the edges of
   a sized block (offset 0, the last valid offset, one past, the end,
   negative, and offsets and widths whose sum overflows 32 bits), nil and
   wrapped blocks, and the ownership rules. Each failed check writes a line to
   "result.txt"; the last line counts the checks and the failures. */
#include "morvane.h"

/* These system file routines are declared directly with the stdcall calling convention; AppMain
   uses CloseHandle to close the result file at the end. */
typedef void* HANDLE;
HANDLE __attribute__((stdcall)) CreateFileA(const char* name, unsigned access, unsigned share, void* security,
                                            unsigned disposition, unsigned flags, HANDLE templ);
int __attribute__((stdcall)) WriteFile(HANDLE file, const void* bytes, unsigned n, unsigned* written, void* overlapped);
int __attribute__((stdcall)) CloseHandle(HANDLE file);

/* The application image passed to RuntimeInit before any block is made. */
extern const uint8_t kApp[];
/* kMemoryBlockClass is the class number checked with RuntimeObjectIsa, and kSize is the size of
   each block used in the edge tests. kMaxInt is the largest int32, used both as a far offset and
   as an allocation size expected to fail. */
enum { kMemoryBlockClass = 1, kSize = 16, kMaxInt = 0x7FFFFFFF };

/* memory_frames.s: thunk(argument), answering 1 when it raised OutOfBoundsException. */
int Guarded(void (*thunk)(void*), void* argument);

#include "../../support/appcode/resultlog.h"
/* Totals written on the last line of the log. */
static int checks, failures;

/* Each call counts as one check. A failure logs "FAIL", the member or area, the detail and the
   number involved, for example "FAIL Long write raised at 12". */
static void Check(int ok, const char* what, const char* detail, int number) {
    ++checks;
    if (ok) return;
    ++failures;
    Log("FAIL ");
    Log(what);
    Log(" ");
    Log(detail);
    Log(" ");
    LogNumber(number);
    Log("\r\n");
}

/* Answers 1 when the first n bytes match; with n of 0 or less it answers 1. */
static int SameBytes(const uint8_t* a, const uint8_t* b, int n) {
    int i;
    for (i = 0; i < n; ++i)
        if (a[i] != b[i]) return 0;
    return 1;
}

/* Builds a runtime string from a C string; the caller owns the handle and must unlock it. */
static StringHandle Str(const char* text) { return VEXABuildString(text, (int32_t)Length(text)); }

/* Whether s holds exactly `text`; releases s. */
static int TextIs(StringHandle s, const char* text) {
    int n = (int)Length(text);
    /* A nil handle counts as length 0, so nil matches only the empty text; the comparison starts
       at s->text + 1, skipping the first byte of the string's storage. */
    int same = (s ? s->length : 0) == n && (n == 0 || SameBytes(s->text + 1, (const uint8_t*)text, n));
    RuntimeUnlockString(s);
    return same;
}

/* One member: a writer of a recognisable value and a reader that tells
   whether it reads that value back. */
typedef struct {
    const char* name;
    int width;     /* bytes a write covers */
    /* Both functions take the block and a byte offset; the reader answers nonzero only when it
       finds the value its writer stored. */
    void (*write)(ObjectHandle b, int offset);
    int (*readsBack)(ObjectHandle b, int offset);
} Member;

/* -2 sets bits in all four bytes, so a write that covered only part of the word would not read
   back as -2. */
static void WriteLong(ObjectHandle b, int o) { memorySetLong(b, o, -2); }
static int ReadLong(ObjectHandle b, int o) { return memoryGetLong(b, o) == -2; }
/* A second block whose address WritePtr stores. AppMain creates it before the member loop and
   releases it after the loop. */
static ObjectHandle pointee;
static void WritePtr(ObjectHandle b, int o) { memorySetPtr(b, o, pointee); }
static int ReadPtr(ObjectHandle b, int o) {
    ObjectHandle p = memoryGetPtr(b, o);
    /* memoryGetPtr answers a new wrapper around the stored address. The reader compares addresses
       and expects size 0, the size a wrapped block reports, then releases the wrapper. */
    int same = p && memoryBlockGetPtr(p) == memoryBlockGetPtr(pointee) && memoryBlockGetSize(p) == 0;
    RuntimeUnlockObject(p);
    return same;
}
/* 0x1FFFE has bits above 16. The reader expects only the low 16 bits to be kept: 0xFFFE, which is
   -2 signed and 0xFFFE unsigned. */
static void WriteShort(ObjectHandle b, int o) { memorySetShort(b, o, 0x1FFFE); }
static int ReadShort(ObjectHandle b, int o) { return memoryGetShort(b, o) == -2 && memoryGetUShort(b, o) == 0xFFFE; }
/* As with Short: only the low byte of 0x1FE is expected back, 0xFE. */
static void WriteByte(ObjectHandle b, int o) { memorySetByte(b, o, 0x1FE); }
static int ReadByte(ObjectHandle b, int o) { return memoryGetByte(b, o) == 0xFE; }
/* Any nonzero value is expected to be stored as 1, so the raw byte must read 1, not 7. */
static void WriteBoolean(ObjectHandle b, int o) { memorySetBoolean(b, o, 7); }
static int ReadBoolean(ObjectHandle b, int o) { return memoryGetBoolean(b, o) == 1 && memoryGetByte(b, o) == 1; }
/* The value is stored in single precision, so it reads back as the float nearest to 0.1 widened to
   double, not as 0.1 itself. */
static void WriteSingle(ObjectHandle b, int o) { memorySetSingle(b, o, 0.1); }
static int ReadSingle(ObjectHandle b, int o) { return memoryGetSingle(b, o) == (double)0.1f; }
static void WriteDouble(ObjectHandle b, int o) { memorySetDouble(b, o, -0.1); }
static int ReadDouble(ObjectHandle b, int o) { return memoryGetDouble(b, o) == -0.1; }
/* The writer borrows the string, so it is unlocked right after the call. The PString width of 3 is
   one length byte plus "ab". */
static void WritePString(ObjectHandle b, int o) {
    StringHandle s = Str("ab");
    memorySetPString(b, o, s);
    RuntimeUnlockString(s);
}
static int ReadPString(ObjectHandle b, int o) { return TextIs(memoryGetPString(b, o), "ab"); }
/* The width of 3 is "ab" plus its terminating zero. */
static void WriteCString(ObjectHandle b, int o) {
    StringHandle s = Str("ab");
    memorySetCString(b, o, s);
    RuntimeUnlockString(s);
}
static int ReadCString(ObjectHandle b, int o) { return TextIs(memoryGetCString(b, o), "ab"); }
/* The length argument 5 bounds the write, so "abcdefg" is cut to "abcde", the text the reader
   expects. */
static void WriteString(ObjectHandle b, int o) {
    StringHandle s = Str("abcdefg");
    memorySetString(b, o, 5, s);
    RuntimeUnlockString(s);
}
static int ReadString(ObjectHandle b, int o) { return TextIs(memoryGetString(b, o, 5), "abcde"); }
/* In 16 bits the low bits of each channel are dropped: red 0xFF reads back as 0xF8. */
static void WriteColor16(ObjectHandle b, int o) { memorySetColor(b, o, 16, 0x00FF0000); }
static int ReadColor16(ObjectHandle b, int o) { return memoryGetColor(b, o, 16) == 0x00F80000; }
static void WriteColor24(ObjectHandle b, int o) { memorySetColor(b, o, 24, 0x00123456); }
static int ReadColor24(ObjectHandle b, int o) { return memoryGetColor(b, o, 24) == 0x00123456; }
static void WriteColor32(ObjectHandle b, int o) { memorySetColor(b, o, 32, 0x00123456); }
static int ReadColor32(ObjectHandle b, int o) { return memoryGetColor(b, o, 32) == 0x00123456; }

/* Reached through data, here and in the thunk variables below: the image
   format has no absolute references from code to code. */
Member members[] = {
    {"Long", 4, WriteLong, ReadLong},
    {"Ptr", 4, WritePtr, ReadPtr},
    {"Short", 2, WriteShort, ReadShort},
    {"Byte", 1, WriteByte, ReadByte},
    {"BooleanValue", 1, WriteBoolean, ReadBoolean},
    {"SingleValue", 4, WriteSingle, ReadSingle},
    {"DoubleValue", 8, WriteDouble, ReadDouble},
    {"PString", 3, WritePString, ReadPString},
    {"CString", 3, WriteCString, ReadCString},
    {"StringValue", 5, WriteString, ReadString},
    {"ColorValue16", 2, WriteColor16, ReadColor16},
    {"ColorValue24", 3, WriteColor24, ReadColor24},
    {"ColorValue32", 4, WriteColor32, ReadColor32},
};

/* Carries one member call, and its result, through Guarded's single void* argument. */
typedef struct {
    const Member* member;
    ObjectHandle block;
    int offset;
    int result;
} Call;

static void DoWrite(void* p) {
    Call* c = (Call*)p;
    c->member->write(c->block, c->offset);
}

static void DoRead(void* p) {
    Call* c = (Call*)p;
    c->result = c->member->readsBack(c->block, c->offset);
}

void (*doWrite)(void*) = DoWrite;
void (*doRead)(void*) = DoRead;

/* Uses a fresh 16-byte block per member. At the first and last offsets where the width fits, a
   write must not raise and must read back. At each bad offset a write must raise and leave all 16
   bytes unchanged, and a read must neither raise nor find the value. A nil block takes no write
   and reads nothing. */
static void MemberEdges(const Member* m) {
    ObjectHandle block = newMemoryBlock(kSize);
    const uint8_t* bytes = (const uint8_t*)memoryBlockGetPtr(block);
    uint8_t before[kSize];
    /* For Long (width 4) the good offsets are 0 and 12. The bad offsets are 13, 16, -1, -4,
       0x7FFFFFFF, 0x7FFFFFFD (which plus 4 passes the int32 maximum) and the int32 minimum. */
    const int good[] = {0, kSize - m->width};
    /* One past, the end, negative, far, and offsets whose sum with the width
       wraps in 32 bits. */
    const int bad[] = {kSize - m->width + 1, kSize, -1, -m->width, kMaxInt, kMaxInt - m->width + 2, (int)0x80000000};
    unsigned i;
    for (i = 0; i < sizeof good / sizeof good[0]; ++i) {
        Call c = {m, block, good[i], 0};
        Check(!Guarded(doWrite, &c), m->name, "write raised at", good[i]);
        Check(!Guarded(doRead, &c) && c.result, m->name, "read failed at", good[i]);
    }
    /* The snapshot is taken after the good writes, so the bad writes are judged against what the
       block holds now. */
    for (i = 0; i < kSize; ++i) before[i] = bytes[i];
    for (i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
        Call c = {m, block, bad[i], 0};
        Check(Guarded(doWrite, &c), m->name, "write did not raise at", bad[i]);
        Check(SameBytes(before, bytes, kSize), m->name, "write changed the block at", bad[i]);
        /* Reads outside the block never raise; they only fail to find the value. */
        Check(!Guarded(doRead, &c), m->name, "read raised at", bad[i]);
        Check(!c.result, m->name, "read back at", bad[i]);
    }
    /* A nil block reads 0 and takes no write, without raising. */
    {
        /* A nil block and offset 0: no raise either way, and nothing to read back. */
        Call c = {m, 0, 0, 0};
        Check(!Guarded(doWrite, &c) && !Guarded(doRead, &c) && !c.result, m->name, "nil block", 0);
    }
    RuntimeUnlockObject(block);
}

/* Strings whose length is a width of its own: negative or overflowing. */
typedef struct {
    ObjectHandle block;
    int offset, length;
    /* Set by DoStringRead; every case expects nil here. */
    StringHandle result;
} StringCall;
static void DoStringWrite(void* p) {
    StringCall* c = (StringCall*)p;
    StringHandle s = Str("xyz");
    memorySetString(c->block, c->offset, c->length, s);
    RuntimeUnlockString(s);
}
static void DoStringRead(void* p) {
    StringCall* c = (StringCall*)p;
    c->result = memoryGetString(c->block, c->offset, c->length);
}

void (*doStringWrite)(void*) = DoStringWrite;
void (*doStringRead)(void*) = DoStringRead;

/* Works at offset 8 of a fresh, zero-filled block. Each length that is negative or overflows when
   added to 8 must raise on write, leave every byte zero, and read back nil without raising. For
   example kMaxInt - 6 is 0x7FFFFFF9, and adding 8 gives 0x80000001, which wraps in 32 bits. */
static void StringWidths(void) {
    ObjectHandle block = newMemoryBlock(kSize);
    const uint8_t* bytes = (const uint8_t*)memoryBlockGetPtr(block);
    /* Static, so it is all zeros, which is what the new block must still hold after each refused
       write. */
    static const uint8_t zero[kSize];
    const int lengths[] = {-1, (int)0x80000000, kMaxInt, kMaxInt - 6};
    unsigned i;
    for (i = 0; i < sizeof lengths / sizeof lengths[0]; ++i) {
        StringCall c = {block, 8, lengths[i], 0};
        Check(Guarded(doStringWrite, &c), "StringValue", "write did not raise for length", lengths[i]);
        Check(SameBytes(zero, bytes, kSize), "StringValue", "write changed the block for length", lengths[i]);
        Check(!Guarded(doStringRead, &c) && !c.result, "StringValue", "read raised or answered for length",
              lengths[i]);
    }
    {
        /* Length 0 at offset 16, the block's end, is an empty range: the read raises nothing and
           answers nil rather than an empty string. */
        StringCall c = {block, kSize, 0, 0};
        Check(!Guarded(doStringRead, &c) && !c.result, "StringValue", "empty read at the end", kSize);
    }
    RuntimeUnlockObject(block);
}

static void DocumentedCases(void) {
    ObjectHandle four = newMemoryBlock(4), five = newMemoryBlock(5), colors = newMemoryBlock(4);
    const uint8_t* bytes = (const uint8_t*)memoryBlockGetPtr(five);
    const uint8_t* colorBytes = (const uint8_t*)memoryBlockGetPtr(colors);
    static const uint8_t padded[] = {'a', 'b', 0, 0, 0}, rgb[] = {0x12, 0x34, 0x56};
    StringHandle ab = Str("ab");
    /* Sizes of zero or below answer nil rather than a block. */
    Check(newMemoryBlock(0) == 0 && newMemoryBlock(-5) == 0, "newMemoryBlock", "size 0 or -5 is not nil", 0);
    /* A new block reports its size and starts zero-filled. */
    Check(memoryBlockGetSize(four) == 4 && memoryGetLong(four, 0) == 0, "newMemoryBlock", "size or zero fill", 4);
    Check(RuntimeObjectIsa(four, kMemoryBlockClass), "newMemoryBlock", "not a MemoryBlock", 0);
    memorySetString(five, 0, 5, ab);
    /* "ab" written into 5 bytes is padded with three zeros. */
    Check(SameBytes(padded, bytes, 5), "StringValue", "ab in 5 bytes", 5);
    memorySetColor(colors, 0, 24, 0x00123456);
    /* In 24 bits the channels are stored in the order 0x12, 0x34, 0x56. */
    Check(SameBytes(rgb, colorBytes, 3) && memoryGetColor(colors, 0, 24) == 0x00123456, "ColorValue", "24 bits", 24);
    memorySetColor(colors, 0, 8, 0x00FFFFFF);
    /* 8 is not a colour bit count: the write leaves the three 24-bit bytes as they were, and the
       read answers 0. */
    Check(SameBytes(rgb, colorBytes, 3) && memoryGetColor(colors, 0, 8) == 0, "ColorValue", "8 bits", 8);
    /* Allocating kMaxInt bytes is expected to fail and answer nil instead of a block. */
    Check(newMemoryBlock(kMaxInt) == 0, "newMemoryBlock", "a failed allocation is not nil", kMaxInt);
    RuntimeUnlockString(ab);
    RuntimeUnlockObject(four);
    RuntimeUnlockObject(five);
    RuntimeUnlockObject(colors);
}

static uint8_t wrappedBytes[64];

static void NilAndWrapped(void) {
    ObjectHandle wrapped;
    Check(PtrToMemoryBlock(0) == 0, "PtrToMemoryBlock", "address 0 is not nil", 0);
    Check(memoryBlockGetPtr(0) == 0 && memoryBlockGetSize(0) == 0, "nil block", "pointer or size", 0);
    /* Wraps the middle of the array, so offsets from -32 to 31 stay inside it; the wrapped block
       reports size 0 and takes writes at any offset. */
    wrapped = PtrToMemoryBlock(wrappedBytes + 32);
    Check(memoryBlockGetSize(wrapped) == 0 && memoryBlockGetPtr(wrapped) == wrappedBytes + 32, "PtrToMemoryBlock",
          "size or pointer", 0);
    memorySetLong(wrapped, 28, 0x01020304);
    memorySetLong(wrapped, -32, 0x05060708);
    /* Offset 28 lands at wrappedBytes[60] and offset -32 at wrappedBytes[0]; the checks expect the
       low byte of each value first, 0x04 and 0x08. */
    Check(wrappedBytes[60] == 4 && wrappedBytes[0] == 8 && memoryGetLong(wrapped, 28) == 0x01020304, "wrapped block",
          "writes at any offset", 28);
    /* Storing nil writes address 0, which must read back as nil. */
    memorySetPtr(wrapped, 0, 0);
    Check(memoryGetPtr(wrapped, 0) == 0, "Ptr", "nil stores 0", 0);
    RuntimeUnlockObject(wrapped);
    /* The wrapped bytes are still the program's: nothing freed them. */
    wrappedBytes[1] = 9;
    Check(wrappedBytes[60] == 4 && wrappedBytes[1] == 9, "wrapped block", "bytes after release", 0);
}

/* Measures heap bytes and live objects around one block's life. An extra lock and unlock pair must
   leave the block alive, and the final unlock must bring both counts back to their starting
   values. */
static void Ownership(void) {
    int memory = RuntimeDebugMemoryUsed(), objects = RuntimeDebugObjectCount(0);
    ObjectHandle owned = newMemoryBlock(100);
    Check(RuntimeDebugMemoryUsed() > memory, "ownership", "no bytes in use for a new block", 100);
    RuntimeLockObject(owned);
    RuntimeUnlockObject(owned);
    Check(RuntimeDebugObjectCount(0) == objects + 1, "ownership", "block gone while referenced", 0);
    RuntimeUnlockObject(owned);
    Check(RuntimeDebugMemoryUsed() == memory, "ownership", "bytes left after release",
          RuntimeDebugMemoryUsed() - memory);
    Check(RuntimeDebugObjectCount(0) == objects, "ownership", "objects left after release", 0);
}

/* Opens the result log and starts the runtime with kApp before any block is made, then runs the
   groups and writes the totals and "done". */
void AppMain(void) {
    unsigned i;
    OpenResults();
    RuntimeInit(kApp);
    /* Must exist before MemberEdges reaches Ptr, whose writer stores this block's address. */
    pointee = newMemoryBlock(8);
    for (i = 0; i < sizeof members / sizeof members[0]; ++i) MemberEdges(&members[i]);
    RuntimeUnlockObject(pointee);
    StringWidths();
    DocumentedCases();
    NilAndWrapped();
    Ownership();
    Log("checks ");
    LogNumber(checks);
    Log(" failures ");
    LogNumber(failures);
    Log("\r\ndone\r\n");
    CloseHandle(out);
}
