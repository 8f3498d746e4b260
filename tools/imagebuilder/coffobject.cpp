/*
 * Parses an i386 COFF object held in memory into an Object of sections, relocations and symbols,
 * with every error message tagged by the file's path. A private Reader wraps the bytes and path
 * and bounds-checks each region, so ParseObject can check a whole table once with Need and then
 * read its fields through raw At pointers. The string table's position is worked out from the
 * symbol table before any section is parsed, because long section names and long symbol names both
 * point into it. Every failure throws BuildError.
 */
#include "coffobject.h"

#include <cstring>

#include "builderror.h"
#include "fileio.h"
#include "runtime/core/image/imageformat.h"

namespace vx::imagebuilder::coff {

using vx::image::ReadLE16;
using vx::image::ReadLE32;

namespace {

// File header fields.
constexpr size_t kHdrMachine = 0;
constexpr size_t kHdrSectionCount = 2;
constexpr size_t kHdrSymbolTable = 8;
constexpr size_t kHdrSymbolCount = 12;
constexpr size_t kHdrOptionalSize = 16;
// Section header fields.
constexpr size_t kSecName = 0;
constexpr size_t kSecRawSize = 16;
constexpr size_t kSecRawPointer = 20;
constexpr size_t kSecRelocPointer = 24;
constexpr size_t kSecRelocCount = 32;
constexpr size_t kSecCharacteristics = 36;
// Symbol fields.
constexpr size_t kSymName = 0;
constexpr size_t kSymValue = 8;
constexpr size_t kSymSection = 12;
constexpr size_t kSymClass = 16;
constexpr size_t kSymAuxCount = 17;
// Relocation fields.
constexpr size_t kRelOffset = 0;
constexpr size_t kRelSymbol = 4;
constexpr size_t kRelType = 8;

// Holds references to the bytes and the path, not copies, so it must not outlive the arguments it
// was built from; ParseObject keeps it local.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, const std::string& path) : bytes_(bytes), path_(path) {}

    // Throws unless [offset, offset + length) lies in the file.
    void Need(uint64_t offset, uint64_t length, const char* what) const {
        // Written so that offset + length is never computed and cannot wrap: with 100 bytes,
        // offset 96 and length 4 pass, length 5 fails, and offset 101 fails before the
        // subtraction.
        if (offset > bytes_.size() || length > bytes_.size() - offset)
            throw BuildError(path_ + ": malformed object: " + what + " lies outside the file");
    }
    uint32_t U32(uint64_t offset, const char* what) const {
        Need(offset, 4, what);
        return ReadLE32(bytes_.data() + offset);
    }
    uint16_t U16(uint64_t offset, const char* what) const {
        Need(offset, 2, what);
        return ReadLE16(bytes_.data() + offset);
    }
    uint8_t U8(uint64_t offset, const char* what) const {
        Need(offset, 1, what);
        return bytes_[offset];
    }
    // Unchecked: callers must already have covered the range with Need.
    const uint8_t* At(uint64_t offset) const { return bytes_.data() + offset; }
    size_t Size() const { return bytes_.size(); }
    [[noreturn]] void Fail(const std::string& why) const { throw BuildError(path_ + ": malformed object: " + why); }

private:
    const std::vector<uint8_t>& bytes_;
    const std::string& path_;
};

// Short names fill an 8-byte field and are NUL-padded only when shorter, so the copy stops at the
// first NUL or after 8 bytes and never reads past the field.
std::string ShortName(const uint8_t* p) {
    size_t n = 0;
    while (n < kShortNameSize && p[n]) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// A NUL-terminated name in the string table (which starts with its own size).
std::string TableName(const Reader& r, uint64_t table, uint32_t tableSize, uint32_t offset) {
    // Offsets below 4 would land in the table's own size word; with no string table the size stays
    // 0 and every offset is rejected.
    if (offset < 4 || offset >= tableSize)
        r.Fail("name offset " + std::to_string(offset) + " outside the string table");
    uint64_t start = table + offset;
    uint64_t end = start;
    while (end < table + tableSize && *r.At(end)) ++end;
    // The scan stops at the table's end, so a name whose NUL lies beyond it fails instead of
    // running into the bytes that follow.
    if (end == table + tableSize) r.Fail("unterminated name in the string table");
    return std::string(reinterpret_cast<const char*>(r.At(start)), size_t(end - start));
}

}  // namespace

std::string RelocationTypeName(uint16_t type) {
    switch (type) {
        case kRelAbsolute:
            return "ABSOLUTE";
        case kRelDir16:
            return "DIR16";
        case kRelRel16:
            return "REL16";
        case kRelDir32:
            return "DIR32";
        case kRelDir32Nb:
            return "DIR32NB";
        case kRelSeg12:
            return "SEG12";
        case kRelSection:
            return "SECTION";
        case kRelSecRel:
            return "SECREL";
        case kRelToken:
            return "TOKEN";
        case kRelSecRel7:
            return "SECREL7";
        case kRelRel32:
            return "REL32";
        // Unknown types fall back to their decimal number, so 21 gives "type 21".
        default:
            return "type " + std::to_string(type);
    }
}

Object ParseObject(const std::vector<uint8_t>& bytes, const std::string& path) {
    Reader r(bytes, path);
    Object object;
    object.path = path;
    r.Need(0, kFileHeaderSize, "the file header");
    if (r.U16(kHdrMachine, "machine") != kMachineI386) r.Fail("not an i386 COFF object");
    uint16_t sectionCount = r.U16(kHdrSectionCount, "section count");
    uint32_t symbolTable = r.U32(kHdrSymbolTable, "symbol table");
    uint32_t symbolCount = r.U32(kHdrSymbolCount, "symbol count");
    uint16_t optionalSize = r.U16(kHdrOptionalSize, "optional header size");

    // The string table follows the symbols directly.
    uint64_t stringTable = uint64_t(symbolTable) + uint64_t(symbolCount) * kSymbolSize;
    uint32_t stringTableSize = 0;
    // With no symbols neither table is checked, and the string table is read only when its 4-byte
    // size word fits in the file; otherwise the size stays 0, so any later long-name lookup fails.
    if (symbolCount) {
        r.Need(symbolTable, uint64_t(symbolCount) * kSymbolSize, "the symbol table");
        if (stringTable + 4 <= r.Size()) {
            stringTableSize = r.U32(stringTable, "string table size");
            r.Need(stringTable, stringTableSize, "the string table");
        }
    }

    // Section headers start after the file header and the optional header whose size the file
    // header records.
    uint64_t sectionTable = kFileHeaderSize + uint64_t(optionalSize);
    r.Need(sectionTable, uint64_t(sectionCount) * kSectionHeaderSize, "the section table");
    for (uint16_t i = 0; i < sectionCount; ++i) {
        uint64_t h = sectionTable + uint64_t(i) * kSectionHeaderSize;
        Section s;
        s.name = ShortName(r.At(h + kSecName));
        if (!s.name.empty() && s.name[0] == '/') {
            // Long names: "/decimal offset" into the string table.
            uint32_t offset = 0;
            for (size_t k = 1; k < s.name.size(); ++k) {
                // The bound keeps offset * 10 + 9 below 2^32; any non-digit fails, and a bare "/"
                // leaves the offset 0, which TableName rejects.
                if (s.name[k] < '0' || s.name[k] > '9' || offset > 100000000) r.Fail("bad long section name");
                offset = offset * 10 + uint32_t(s.name[k] - '0');
            }
            s.name = TableName(r, stringTable, stringTableSize, offset);
        }
        s.characteristics = r.U32(h + kSecCharacteristics, "section flags");
        uint32_t alignCode = (s.characteristics & kScnAlignMask) >> kScnAlignShift;
        // The 4-bit alignment code n means 2^(n-1) bytes: code 5 gives 16, code 0 gives 1, and
        // code 15 gives 16384, which the 8192 cap rejects.
        s.alignment = alignCode ? 1u << (alignCode - 1) : 1;
        if (s.alignment > 8192) r.Fail("section " + s.name + " has an impossible alignment");
        s.size = r.U32(h + kSecRawSize, "section size");
        // Uninitialised sections keep their size but get no bytes, and their data pointer is not
        // read.
        if (!(s.characteristics & kScnCntUninitializedData)) {
            uint32_t raw = r.U32(h + kSecRawPointer, "section data pointer");
            if (s.size) {
                r.Need(raw, s.size, ("the data of section " + s.name).c_str());
                s.bytes.assign(r.At(raw), r.At(raw) + s.size);
            }
        }
        uint32_t relocPointer = r.U32(h + kSecRelocPointer, "relocation pointer");
        uint16_t relocCount = r.U16(h + kSecRelocCount, "relocation count");
        // The whole relocation array is checked once here, so the fields below are read through At
        // without their own checks.
        r.Need(relocPointer, uint64_t(relocCount) * kRelocationSize, ("the relocations of section " + s.name).c_str());
        for (uint16_t k = 0; k < relocCount; ++k) {
            uint64_t p = relocPointer + uint64_t(k) * kRelocationSize;
            Relocation rel;
            rel.offset = ReadLE32(r.At(p + kRelOffset));
            rel.symbolIndex = ReadLE32(r.At(p + kRelSymbol));
            rel.type = ReadLE16(r.At(p + kRelType));
            // The index counts auxiliary slots too, so it is checked against the raw symbol count
            // rather than against real symbols only.
            if (rel.symbolIndex >= symbolCount)
                r.Fail("relocation in " + s.name + " names symbol " + std::to_string(rel.symbolIndex) + " of " +
                       std::to_string(symbolCount));
            s.relocations.push_back(rel);
        }
        object.sections.push_back(std::move(s));
    }

    object.symbols.resize(symbolCount);
    for (uint32_t i = 0; i < symbolCount; ++i) {
        uint64_t p = symbolTable + uint64_t(i) * kSymbolSize;
        Symbol& sym = object.symbols[i];
        // A zero first word marks a long name whose string-table offset sits in the second word of
        // the name field.
        if (ReadLE32(r.At(p + kSymName)) == 0)
            sym.name = TableName(r, stringTable, stringTableSize, ReadLE32(r.At(p + kSymName + 4)));
        else
            sym.name = ShortName(r.At(p + kSymName));
        sym.value = ReadLE32(r.At(p + kSymValue));
        // The cast keeps section numbers signed so the negative kSym* values survive.
        sym.section = int16_t(ReadLE16(r.At(p + kSymSection)));
        sym.storageClass = *r.At(p + kSymClass);
        uint8_t aux = *r.At(p + kSymAuxCount);
        // Only numbers above the section count fail; 0 and the negative special numbers pass, and
        // a number n refers to sections[n - 1].
        if (sym.section > int32_t(object.sections.size()))
            r.Fail("symbol " + sym.name + " names section " + std::to_string(sym.section));
        // Auxiliary records after a symbol are flagged and skipped by advancing i, so they keep
        // their slots and relocation indexes still line up; an aux count running past the table's
        // end is cut short.
        for (uint8_t a = 0; a < aux && i + 1 < symbolCount; ++a) object.symbols[++i].isAux = true;
    }
    return object;
}

Object ReadObjectFile(const std::string& path) { return ParseObject(ReadWholeFile(path), path); }

}  // namespace vx::imagebuilder::coff
