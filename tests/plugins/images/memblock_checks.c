/* memblockplus through its registered members: the edge cases of each
   member in tables, and copies and comparisons with hostile arguments,
   which must copy nothing and leave both blocks as they were. One line per
   check: "name: ok", or what it got beside what it wanted. */
#include "plugins_app.h"

extern const char kPlugins[];

/* The extension's members, each taking the block first. Offsets, counts and addresses are 32-bit
   values. */
int32_t MB_Address(ObjectHandle b, int32_t offset);
uint8_t MB_Bool(ObjectHandle b, int32_t offset);
void MB_Bool_Assign(ObjectHandle b, int32_t offset, uint8_t value);
double MB_DoubleValue(ObjectHandle b, int32_t offset);
void MB_DoubleValue_Assign(ObjectHandle b, int32_t offset, double value);
StringHandle MB_OSType(ObjectHandle b, int32_t offset);
void MB_OSType_Assign(ObjectHandle b, int32_t offset, StringHandle value);
StringHandle MB_GetString(ObjectHandle b, int32_t offset, int32_t numBytes);
void MB_SetString(ObjectHandle b, StringHandle str, int32_t offset);
double MB_ULong(ObjectHandle b, int32_t offset);
void MB_ULong_Assign(ObjectHandle b, int32_t offset, double value);
StringHandle MB_Int64Str(ObjectHandle b, int32_t offset);
void MB_Int64Str_Assign(ObjectHandle b, int32_t offset, StringHandle value);
void MB_SwapBytes(ObjectHandle b, int32_t offset, int32_t numBytes);
uint8_t MB_BytesEqual(ObjectHandle b, int32_t srcOfs, int32_t numBytes, ObjectHandle dest, int32_t destOfs);
void MB_CopyBytesWithin(ObjectHandle b, int32_t srcOfs, int32_t numBytes, int32_t destOfs);
void MB_CopyBytesBetween(ObjectHandle b, int32_t srcOfs, int32_t numBytes, ObjectHandle dest, int32_t destOfs);
void MB_CopyBytesToMacPtr(ObjectHandle b, int32_t srcOfs, int32_t numBytes, int32_t destPtr);
void MB_CopyBytesFromMacPtr(ObjectHandle b, int32_t srcPtr, int32_t numBytes, int32_t destOfs);
void MB_CopyBytesToMacHandle(ObjectHandle b, int32_t srcOfs, int32_t numBytes, int32_t destHandle);
void MB_CopyBytesFromMacHandle(ObjectHandle b, int32_t srcHandle, int32_t numBytes, int32_t destOfs);
int32_t MB_FindString(ObjectHandle b, int32_t srcOfs, int32_t maxBytes, StringHandle target);
int32_t MB_FindBytes(ObjectHandle b, int32_t srcOfs, int32_t maxBytes, ObjectHandle target, int32_t targOfs,
                     int32_t targLen);
ObjectHandle MB_FSSpec(ObjectHandle b, int32_t offset);
void MB_FSSpec_Assign(ObjectHandle b, int32_t offset, ObjectHandle value);
int32_t PekMemoryBlockVersion(void);
void PekMemoryBlockInit(void);
ObjectHandle MacPtrToMemoryBlock(int32_t thePtr);
ObjectHandle MacHandleToMemoryBlock(int32_t theHdl);

const char* ResultPath(void) { return "result.txt"; }
const void* PluginList(void) { return kPlugins; }

/* ---- Members the runtime's own class also names ---- */

/* MemoryBlock itself has Size, so a link by name may find the class's own
   property first; the extension's getter is read from the class's property
   list (at offset 44 of the class object). */
typedef struct Property {
    /* Property records form a list chained through next. ExtensionGetter matches names and reads
       only getter. */
    struct Property* next;
    const char* name;
    int32_t type;
    const char* objectClassName;
    uint32_t flags;
    void* getter;
    void* setter;
} Property;

/* Returns true when a's first n characters equal b and b has exactly n characters. For example,
   with a = "Size" and n = 4, b = "Size" matches, but "Sizes" fails because b[4] is 's'. */
static int SameText(const char* a, int n, const char* b) {
    int i = 0;
    for (; i < n && b[i]; ++i)
        if (a[i] != b[i]) return 0;
    return i == n && !b[i];
}

static void* ExtensionGetter(ObjectHandle block, const char* name) {
    /* The list head is the pointer stored at byte 44 of the class object. Records with a nil name
       are skipped. */
    for (const Property* p = *(Property* const*)((const char*)block->cls + 44); p; p = p->next) {
        int n = 0;
        while (p->name && p->name[n]) ++n;
        /* The first record whose name matches wins. If none does, the result is nil. */
        if (p->name && SameText(p->name, n, name)) return p->getter;
    }
    return 0;
}

/* ---- Output ---- */

static void Unsigned64(uint64_t v) {
    /* Digits are filled from the end of the buffer, and 23 places hold the 20 digits of 2^64 - 1.
       The do-while writes "0" for zero. For example, 407 fills places 20 to 22 with '4', '0', '7'. */
    char digits[24];
    int i = 23;
    digits[i] = 0;
    do {
        digits[--i] = (char)('0' + (int)(v % 10));
        v /= 10;
    } while (v);
    Text(digits + i, -1);
}

static void Head(const char* name) {
    Text(name, -1);
    Text(": ", 2);
}

/* Prints "ok", or both values. A negative value's magnitude is taken as 0 minus its unsigned form,
   so the lowest int64, -9223372036854775808, prints without overflow. */
static void CheckInt(const char* name, int64_t got, int64_t want) {
    Head(name);
    if (got == want) {
        Text("ok\r\n", 4);
        return;
    }
    Text("got ", 4);
    if (got < 0) Text("-", 1);
    Unsigned64(got < 0 ? 0 - (uint64_t)got : (uint64_t)got);
    Text(", want ", 7);
    if (want < 0) Text("-", 1);
    Unsigned64(want < 0 ? 0 - (uint64_t)want : (uint64_t)want);
    Text("\r\n", 2);
}

/* Compares a string's bytes (nil is empty) and releases it. */
static void CheckText(const char* name, StringHandle got, const char* want, int32_t n) {
    /* A nil string is treated as length 0. Its characters start at text + 1. */
    const int32_t length = got ? got->length : 0;
    int same = length == n;
    for (int32_t i = 0; same && i < n; ++i) same = got->text[1 + i] == (uint8_t)want[i];
    Head(name);
    if (same) {
        Text("ok\r\n", 4);
    } else {
        Text("got \"", 5);
        if (got) Text((const char*)got->text + 1, length);
        Text("\", want \"", 9);
        Text(want, n);
        Text("\"\r\n", 3);
    }
    if (got) RuntimeUnlockString(got);
}

/* The first differing index is turned into a CheckInt against -1, so a failure names where the
   bytes part. */
static void CheckBytes(const char* name, const uint8_t* got, const uint8_t* want, int32_t n) {
    int32_t i = 0;
    while (i < n && got[i] == want[i]) ++i;
    CheckInt(name, i == n ? -1 : i, -1); /* -1, or the first differing byte */
}

/* The bounds rule on a 16-byte block, in 64 bits. */
static int Fits16(int32_t offset, int32_t n) { return offset >= 0 && n >= 0 && (int64_t)offset + n <= 16; }

/* The extension's members take addresses as int32_t, so pointers are cut to 32 bits. */
static int32_t Addr(const void* p) { return (int32_t)(uintptr_t)p; }

static uint8_t* Bytes(ObjectHandle b) { return (uint8_t*)memoryBlockGetPtr(b); }

/* Copies the text without its terminator. The caller gives text no longer than the block. */
static void Fill(ObjectHandle b, const char* text) {
    uint8_t* at = Bytes(b);
    for (int32_t i = 0; text[i]; ++i) at[i] = (uint8_t)text[i];
}

/* ---- Checks ---- */

static void AddressAndTypes(void) {
    ObjectHandle b = newMemoryBlock(10);
    const int32_t base = Addr(Bytes(b));
    static const struct {
        const char* name;
        int32_t offset;
        /* An offset of 10, the block's size, is still expected to give an address, but 11, -1 and
           the largest int32 are expected to give 0. */
        int32_t want; /* from the block's address; -1: 0 */
    } addresses[] = {{"address 0", 0, 0},
                     {"address size", 10, 10},
                     {"address size+1", 11, -1},
                     {"address -1", -1, -1},
                     {"address max", 2147483647, -1}};
    for (unsigned i = 0; i < sizeof addresses / sizeof addresses[0]; ++i)
        CheckInt(addresses[i].name, MB_Address(b, addresses[i].offset),
                 addresses[i].want < 0 ? 0 : base + addresses[i].want);

    /* Storing 7 leaves the raw byte at 1. */
    MB_Bool_Assign(b, 9, 7);
    CheckInt("bool set stores 1", Bytes(b)[9], 1);
    CheckInt("bool get last byte", MB_Bool(b, 9), 1);
    /* Offset 10 is past the last byte. The store must not happen, and the read gives 0. */
    MB_Bool_Assign(b, 10, 1);
    CheckInt("bool past the end", MB_Bool(b, 10), 0);
    MB_Bool_Assign(b, 9, 0);
    CheckInt("bool cleared", MB_Bool(b, 9), 0);

    StringHandle ab = Make("ab");
    /* At offset 6 the four bytes are 6 to 9. "ab" fills two of them, and the rest read as zeros. */
    MB_OSType_Assign(b, 6, ab);
    CheckText("ostype short text zero-filled", MB_OSType(b, 6), "ab\0\0", 4);
    StringHandle long_ = Make("WXYZ!");
    /* Offset 7 would need bytes 7 to 10, which runs past the end. The get is expected to give
       empty text. */
    MB_OSType_Assign(b, 7, long_);
    CheckText("ostype at size-3 refused", MB_OSType(b, 7), "", 0);
    /* Only the first four characters of "WXYZ!" are stored. */
    MB_OSType_Assign(b, 0, long_);
    CheckText("ostype first 4 bytes", MB_OSType(b, 0), "WXYZ", 4);
    RuntimeUnlockString(ab);
    RuntimeUnlockString(long_);

    /* DoubleValue and Size, which the class has too: links by name and
       lookups reach the extension's (whose DoubleValue can be assigned). */
    int32_t (*size)(ObjectHandle, int32_t) = (int32_t(*)(ObjectHandle, int32_t))ExtensionGetter(b, "Size");
    CheckInt("extension's Size found first", size != 0, 1);
    /* A double at offset 2 ends exactly at byte 10. At offset 3 it would need byte 10, so both the
       set and the get there are refused. */
    MB_DoubleValue_Assign(b, 2, -2.5);
    CheckInt("double at size-8", (int64_t)(MB_DoubleValue(b, 2) * 10), -25);
    MB_DoubleValue_Assign(b, 3, 1.0);
    CheckInt("double at size-7 refused", (int64_t)(MB_DoubleValue(b, 3) * 10), 0);
    if (size) {
        CheckInt("size", size(b, 0), 10);
        CheckInt("size of nil", size(0, 0), 0);
    }
    /* FSSpec always reads as nil. The assign is only made to see that the call returns. */
    CheckInt("fsspec get is nil", MB_FSSpec(b, 0) == 0, 1);
    MB_FSSpec_Assign(b, 0, b);
    RuntimeUnlockObject(b);
}

static void Strings(void) {
    ObjectHandle b = newMemoryBlock(10);
    Fill(b, "abcdeXYZij");
    static const struct {
        const char* name;
        int32_t offset, numBytes;
        const char* want;
        int32_t n;
    } gets[] = {{"getstring 2,100 on 10 bytes", 2, 100, "cdeXYZij", 8},
                {"getstring 0,10", 0, 10, "abcdeXYZij", 10},
                {"getstring at size", 10, 5, "", 0},
                {"getstring past size", 11, 1, "", 0},
                {"getstring negative count", 0, -1, "", 0},
                {"getstring negative offset", -1, 2, "", 0},
                {"getstring count overflowing 32 bits", 5, 2147483647, "XYZij", 5}};
    for (unsigned i = 0; i < sizeof gets / sizeof gets[0]; ++i)
        CheckText(gets[i].name, MB_GetString(b, gets[i].offset, gets[i].numBytes), gets[i].want, gets[i].n);

    StringHandle s = Make("1234");
    /* "1234" at offset 8 has room for only "12", so the block becomes "abcdeXYZ12". */
    MB_SetString(b, s, 8);
    CheckText("setstring cut at the end", MB_GetString(b, 0, 10), "abcdeXYZ12", 10);
    /* Offset 10, offset -1 and a nil string each leave the block unchanged. */
    MB_SetString(b, s, 10);
    MB_SetString(b, s, -1);
    MB_SetString(b, 0, 0);
    CheckText("setstring refused at size, negative, empty", MB_GetString(b, 0, 10), "abcdeXYZ12", 10);
    RuntimeUnlockString(s);

    /* The count is cut to the 3 bytes at 7 to 9. "Z12" is reversed to "21Z". */
    MB_SwapBytes(b, 7, 100);
    CheckText("swapbytes cut at the end", MB_GetString(b, 0, 10), "abcdeXY21Z", 10);
    /* A zero count, a start at the size, and a negative start each change nothing. */
    MB_SwapBytes(b, 0, 0);
    MB_SwapBytes(b, 10, 1);
    MB_SwapBytes(b, -1, 2);
    CheckText("swapbytes refused", MB_GetString(b, 0, 10), "abcdeXY21Z", 10);
    RuntimeUnlockObject(b);
}

static void Numbers(void) {
    ObjectHandle b = newMemoryBlock(8);
    uint8_t* at = Bytes(b);
    static const struct {
        const char* name;
        double value;
        uint32_t want;
    } ulongs[] = {{"ulong 4294967295.9", 4294967295.9, 0xFFFFFFFFu},
                  {"ulong -1.5", -1.5, 0xFFFFFFFFu},
                  {"ulong 4294967296", 4294967296.0, 0},
                  {"ulong 1e30 saturates", 1e30, 0xFFFFFFFFu},
                  {"ulong -1e30 saturates", -1e30, 0},
                  {"ulong 7.9", 7.9, 7}};
    for (unsigned i = 0; i < sizeof ulongs / sizeof ulongs[0]; ++i) {
        MB_ULong_Assign(b, 4, ulongs[i].value);
        /* Bytes 4 to 7 are read as little-endian. at[7] is widened before the shift, so 0xFF << 24
           does not overflow an int. */
        CheckInt(ulongs[i].name, (uint32_t)(at[4] | at[5] << 8 | at[6] << 16 | (uint32_t)at[7] << 24), ulongs[i].want);
    }
    /* volatile keeps 0/0 from being folded, so a NaN is made when the code runs. */
    volatile double zero = 0.0;
    MB_ULong_Assign(b, 4, zero / zero);
    CheckInt("ulong NaN stores 0", at[4] | at[5] | at[6] | at[7], 0);
    MB_ULong_Assign(b, 4, 4294967295.0);
    CheckInt("ulong get", (int64_t)MB_ULong(b, 4), 4294967295LL);
    /* Offset 5 needs bytes 5 to 8 of an 8-byte block, so the get gives 0. */
    CheckInt("ulong get at size-3", (int64_t)MB_ULong(b, 5), 0);
    MB_ULong_Assign(b, 5, 1.0);
    /* Bytes 4 to 7 still hold 0xFFFFFFFF from the assign before, so bytes 5 and 7 staying 0xFF
       shows nothing was written. */
    CheckInt("ulong set at size-3 refused", at[5] == 0xFF && at[7] == 0xFF, 1);

    static const struct {
        const char* name;
        const char* text;
        const char* want;
    } int64s[] = {{"int64str smallest", "-9223372036854775808", "-9223372036854775808"},
                  {"int64str largest", "9223372036854775807", "9223372036854775807"},
                  {"int64str blanks and tail", "  42abc", "42"},
                  {"int64str garbage writes nothing", "abc", "42"},
                  {"int64str out of range writes nothing", "9223372036854775808", "42"},
                  {"int64str zero", "0", "0"}};
    for (unsigned i = 0; i < sizeof int64s / sizeof int64s[0]; ++i) {
        StringHandle t = Make(int64s[i].text);
        MB_Int64Str_Assign(b, 0, t);
        RuntimeUnlockString(t);
        int32_t n = 0;
        while (int64s[i].want[n]) ++n;
        CheckText(int64s[i].name, MB_Int64Str(b, 0), int64s[i].want, n);
    }
    /* Offset 1 needs bytes 1 to 8 of an 8 bytes block, so the result is empty text. */
    CheckText("int64str at 1 of 8 bytes", MB_Int64Str(b, 1), "", 0);
    RuntimeUnlockObject(b);
}

static void Search(void) {
    ObjectHandle b = newMemoryBlock(10);
    ObjectHandle t = newMemoryBlock(5);
    Fill(b, "abcdeXYZij");
    Fill(t, "zzXYZ");
    static const struct {
        const char* name;
        int32_t srcOfs, maxBytes;
        const char* target;
        int32_t want;
    } strings[] = {{"findstring whole block", 0, 0, "XYZ", 5},
                   {"findstring from 3", 3, 0, "XYZ", 5},
                   {"findstring from 6", 6, 0, "XYZ", -1},
                   {"findstring range ends short", 0, 7, "XYZ", -1},
                   {"findstring range ends at match", 0, 8, "XYZ", 5},
                   {"findstring case matters", 0, 0, "xyz", -1},
                   {"findstring at the end", 0, 0, "ij", 8},
                   {"findstring empty", 0, 0, "", -2},
                   {"findstring negative start", -1, 0, "XYZ", -2},
                   {"findstring start at size", 10, 0, "j", -2},
                   {"findstring negative max", 0, -1, "XYZ", -2},
                   {"findstring max overflowing", 5, 2147483647, "ij", 8}};
    for (unsigned i = 0; i < sizeof strings / sizeof strings[0]; ++i) {
        StringHandle s = Make(strings[i].target);
        CheckInt(strings[i].name, MB_FindString(b, strings[i].srcOfs, strings[i].maxBytes, s), strings[i].want);
        if (s) RuntimeUnlockString(s);
    }
    static const struct {
        const char* name;
        int32_t srcOfs, maxBytes, targOfs, targLen;
        int nilTarget;
        int32_t want;
    } bytes[] = {{"findbytes targlen 0 is the rest", 0, 0, 2, 0, 0, 5},
                 {"findbytes targlen 3", 0, 0, 2, 3, 0, 5},
                 {"findbytes targlen 2", 6, 0, 3, 2, 0, 6},
                 {"findbytes whole target absent", 0, 0, 0, 0, 0, -1},
                 {"findbytes range past target", 0, 0, 2, 4, 0, -2},
                 {"findbytes targofs at target size", 0, 0, 5, 0, 0, -2},
                 {"findbytes negative targofs", 0, 0, -1, 2, 0, -2},
                 {"findbytes targlen overflowing", 0, 0, 2, 2147483647, 0, -2},
                 {"findbytes nil target", 0, 0, 0, 1, 1, -2}};
    for (unsigned i = 0; i < sizeof bytes / sizeof bytes[0]; ++i)
        CheckInt(bytes[i].name,
                 MB_FindBytes(b, bytes[i].srcOfs, bytes[i].maxBytes, bytes[i].nilTarget ? 0 : t, bytes[i].targOfs,
                              bytes[i].targLen),
                 bytes[i].want);
    RuntimeUnlockObject(t);
    RuntimeUnlockObject(b);
}

/* Copies and comparisons: the sound ones, then hostile arguments that must
   change neither block. */
static void Transfers(void) {
    ObjectHandle a = newMemoryBlock(16);
    ObjectHandle b = newMemoryBlock(16);
    uint8_t *pa = Bytes(a), *pb = Bytes(b);
    /* Each form of CopyBytes is linked by its parameter types. */

    for (int i = 0; i < 16; ++i) pa[i] = (uint8_t)i;
    /* The copy overlaps, and the result must show the source as it was before the copy. Bytes 4 to
       11 become 0 to 7. */
    MB_CopyBytesWithin(a, 0, 8, 4);
    static const uint8_t up[16] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15};
    CheckBytes("copybytes overlapping upward", pa, up, 16);
    /* Copying downward moves bytes 4 to 11 (0 to 7) to 2 to 9. Bytes 10 and 11 keep 6 and 7. */
    MB_CopyBytesWithin(a, 4, 8, 2);
    static const uint8_t down[16] = {0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 6, 7, 12, 13, 14, 15};
    CheckBytes("copybytes overlapping downward", pa, down, 16);
    MB_CopyBytesBetween(a, 2, 14, b, 1);
    CheckBytes("copybytes between blocks", pb + 1, down + 2, 14);

    /* buffer starts with 0xEE, 0xDD. The copy lands at buffer + 2, so those two bytes are left for
       the handle check. */
    uint8_t buffer[20] = {0xEE, 0xDD};
    MB_CopyBytesToMacPtr(a, 0, 16, Addr(buffer + 2));
    CheckBytes("copy to pointer", buffer + 2, pa, 16);
    /* The handle is the address of a pointer to buffer. Three bytes are read through it: 0xEE,
       0xDD, and the 0 copied from a[0]. */
    uint8_t* handle = buffer;
    MB_CopyBytesFromMacHandle(b, Addr(&handle), 3, 13);
    CheckBytes("copy from handle", pb + 13, buffer, 3);

    /* From here on, neither block changes. */
    uint8_t keepA[16], keepB[16];
    /* Both blocks are refilled with distinct patterns, and copies are kept, so any write by a
       hostile call shows. */
    for (int i = 0; i < 16; ++i) {
        keepA[i] = pa[i] = (uint8_t)(0xA0 + i);
        keepB[i] = pb[i] = (uint8_t)(0x50 + i);
    }
    static const struct {
        int32_t srcOfs, numBytes, destOfs;
    } hostile[] = {{0, 17, 0},         {-1, 4, 0},         {0, 4, 13},         {0, -1, 0},
                   {2147483647, 1, 0}, {0, 1, 2147483647}, {8, 2147483647, 0}, {-2147483647 - 1, 16, 0},
                   {15, 2, 0},         {0, 2, 15}};
    uint8_t* nothing = 0;
    int32_t firstNotRefused = -1;
    for (unsigned i = 0; i < sizeof hostile / sizeof hostile[0]; ++i) {
        const int32_t s = hostile[i].srcOfs, n = hostile[i].numBytes, d = hostile[i].destOfs;
        MB_CopyBytesWithin(a, s, n, d);
        MB_CopyBytesBetween(a, s, n, b, d);
        MB_CopyBytesBetween(b, s, n, a, d);
        /* A pointer copy has one block side: only a failing one is hostile. */
        if (!Fits16(s, n)) {
            MB_CopyBytesToMacPtr(a, s, n, Addr(buffer));
            MB_CopyBytesToMacHandle(a, s, n, Addr(&handle));
        }
        if (!Fits16(d, n)) {
            MB_CopyBytesFromMacPtr(b, Addr(buffer), n, d);
            MB_CopyBytesFromMacHandle(b, Addr(&handle), n, d);
        }
        /* BytesEqual answers 0 for equal ranges and 1 otherwise, as the last table shows. Each
           hostile row must answer 1, and the first row that does not is recorded. */
        if (MB_BytesEqual(a, s, n, b, d) != 1 && firstNotRefused < 0) firstNotRefused = (int32_t)i;
    }
    CheckInt("hostile comparisons answer not equal (first failing case)", firstNotRefused, -1);
    /* Nil blocks, a nil pointer, a nil handle, and a handle holding a nil pointer must all leave
       everything as it was. */
    MB_CopyBytesBetween(a, 0, 4, 0, 0);
    MB_CopyBytesBetween(0, 0, 4, a, 0);
    MB_CopyBytesToMacPtr(a, 0, 4, 0);
    MB_CopyBytesFromMacPtr(a, 0, 4, 0);
    MB_CopyBytesToMacHandle(a, 0, 4, 0);
    MB_CopyBytesToMacHandle(a, 0, 4, Addr(&nothing));
    MB_CopyBytesFromMacHandle(a, Addr(&nothing), 4, 0);
    CheckBytes("block a intact", pa, keepA, 16);
    CheckBytes("block b intact", pb, keepB, 16);
    /* buffer + 2 still holds the first bytes of the earlier copy, 0, 1, 0, 1, taken from the
       downward result. */
    CheckBytes("pointer target intact", buffer + 2, (const uint8_t[]){0, 1, 0, 1}, 4);

    static const struct {
        const char* name;
        int32_t srcOfs, numBytes, destOfs;
        int32_t want;
    } equal[] = {{"bytesequal identical ranges", 0, 16, 0, 0},
                 {"bytesequal no bytes", 3, 0, 9, 0},
                 {"bytesequal differing in one byte", 0, 16, 0, 1},
                 {"bytesequal up to the differing byte", 0, 15, 0, 0},
                 {"bytesequal nil block", 0, 1, -1, 1}};
    /* b is made equal to a. Before the third row, the last byte of b is flipped, so the 15-byte
       row still compares equal. */
    for (int i = 0; i < 16; ++i) pb[i] = pa[i];
    for (unsigned i = 0; i < sizeof equal / sizeof equal[0]; ++i) {
        if (i == 2) pb[15] ^= 1;
        CheckInt(equal[i].name,
                 MB_BytesEqual(a, equal[i].srcOfs, equal[i].numBytes, equal[i].destOfs < 0 ? 0 : b,
                               equal[i].destOfs < 0 ? 0 : equal[i].destOfs),
                 equal[i].want);
    }
    RuntimeUnlockObject(b);
    RuntimeUnlockObject(a);
}

/* The global methods and blocks of unknown size (made from an address). */
static void Globals(void) {
    /* The bytes after the ten digits are zero. The array is 64 bytes long, so the ULong at offset
       60 stays inside it. */
    static uint8_t memory[64] = "0123456789";
    CheckInt("version", PekMemoryBlockVersion(), 67584);
    PekMemoryBlockInit();
    CheckInt("pointer 0 gives nil", MacPtrToMemoryBlock(0) == 0, 1);
    CheckInt("handle 0 gives nil", MacHandleToMemoryBlock(0) == 0, 1);
    uint8_t* empty = 0;
    /* A handle that holds a nil pointer. */
    CheckInt("handle to 0 gives nil", MacHandleToMemoryBlock(Addr(&empty)) == 0, 1);
    uint8_t* held = memory;
    ObjectHandle h = MacHandleToMemoryBlock(Addr(&held));
    CheckInt("handle block wraps the held address", h && memoryBlockGetPtr(h) == memory, 1);
    if (h) RuntimeUnlockObject(h);

    /* A block made from a bare address has size 0 and no upper bound. An offset of 1000000 still
       gives an address, but -1 gives 0. */
    ObjectHandle w = MacPtrToMemoryBlock(Addr(memory));
    CheckInt("pointer block has size 0", memoryBlockGetSize(w), 0);
    CheckInt("unsized address far out", MB_Address(w, 1000000), Addr(memory) + 1000000);
    CheckInt("unsized address -1", MB_Address(w, -1), 0);
    CheckText("unsized getstring", MB_GetString(w, 2, 3), "234", 3);
    /* -1.0 is stored as 0xFFFFFFFF, which reads back as 4294967295. */
    MB_ULong_Assign(w, 60, -1.0);
    CheckInt("unsized ulong", (int64_t)MB_ULong(w, 60), 4294967295LL);
    StringHandle s = Make("789");
    /* A maxBytes of 0 asks for the whole block, which an unsized block cannot give, so the answer
       is -2. From 1 for 20 bytes, "789" is found at 7. The range 1 to 8 ends before byte 9. */
    CheckInt("unsized findstring whole block has no end", MB_FindString(w, 0, 0, s), -2);
    CheckInt("unsized findstring in range", MB_FindString(w, 1, 20, s), 7);
    CheckInt("unsized findstring range ends short", MB_FindString(w, 1, 8, s), -1);
    RuntimeUnlockString(s);
    ObjectHandle sized = newMemoryBlock(4);
    Fill(sized, "0123");
    CheckInt("unsized bytesequal", MB_BytesEqual(w, 0, 4, sized, 0), 0);
    RuntimeUnlockObject(sized);
    RuntimeUnlockObject(w);

    /* A zero-size request gives nil. Each member called on nil is expected to give 0, empty text
       or -2. */
    ObjectHandle none = newMemoryBlock(0);
    CheckInt("size-0 request gives nil", none == 0, 1);
    CheckInt("nil address", MB_Address(none, 0), 0);
    CheckText("nil getstring", MB_GetString(none, 0, 4), "", 0);
    CheckInt("nil ulong", (int64_t)MB_ULong(none, 0), 0);
    MB_ULong_Assign(none, 0, 1.0);
    MB_SwapBytes(none, 0, 4);
    StringHandle x = Make("x");
    CheckInt("nil findstring", MB_FindString(none, 0, 0, x), -2);
    RuntimeUnlockString(x);
}

/* Globals runs last. It is the only check that calls PekMemoryBlockInit. */
void Checks(void) {
    AddressAndTypes();
    Strings();
    Numbers();
    Search();
    Transfers();
    Globals();
}
