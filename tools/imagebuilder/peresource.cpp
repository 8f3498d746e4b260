/*
 * Finds the locator inside a 32-bit PE executable. PeReader wraps the file's bytes with
 * bounds-checked little-endian reads that throw BuildError through Fail. ReadHeaders must run
 * first, because it sets the section table position and the resource base that FileOffset,
 * FindEntry, SubDirectory and NameEquals use. FindLocatorResource then descends three directory
 * levels, type by name, then id, then the first language. It reads the data entry's RVA and size
 * and maps the locator's bytes to a file offset.
 */
#include "peresource.h"

#include <cctype>

#include "builderror.h"
#include "runtime/core/image/imageformat.h"

namespace vx::imagebuilder {

using namespace pe;
using vx::image::ReadLE16;
using vx::image::ReadLE32;

namespace {

class PeReader {
public:
    PeReader(const std::vector<uint8_t>& bytes, const std::string& path) : b_(bytes), path_(path) {}

    uint32_t U32(uint64_t at) const {
        Need(at, 4);
        return ReadLE32(b_.data() + at);
    }
    uint16_t U16(uint64_t at) const {
        Need(at, 2);
        return ReadLE16(b_.data() + at);
    }
    void Need(uint64_t at, uint64_t n) const {
        // Written as n > size - at so that at + n cannot overflow.
        if (at > b_.size() || n > b_.size() - at) Fail("truncated or damaged executable");
    }
    [[noreturn]] void Fail(const std::string& why) const { throw BuildError(path_ + ": " + why); }

    void ReadHeaders() {
        if (U16(0) != kDosMagic) Fail("not a PE executable");
        uint32_t pe = U32(kDosNewHeaderOffset);
        if (U32(pe) != kPeSignature) Fail("not a PE executable");
        uint64_t fileHeader = uint64_t(pe) + 4;
        sectionCount_ = U16(fileHeader + 2);
        uint16_t optionalSize = U16(fileHeader + 16);
        uint64_t optional = fileHeader + kFileHeaderSize;
        if (U16(optional) != kOptionalMagicPe32) Fail("not a 32-bit PE executable");
        uint64_t dir = optional + kOptionalDataDirectories + kResourceDirectoryIndex * kDataDirectorySize;
        // The resource data directory entry must fit within the optional header's declared size.
        if (dir + kDataDirectorySize > optional + optionalSize) Fail("the executable has no resource directory");
        resourceRva_ = U32(dir);
        sections_ = optional + optionalSize;
        // The whole section table must lie in the file before FileOffset reads from it.
        Need(sections_, uint64_t(sectionCount_) * kSectionHeaderSize);
        if (!resourceRva_) Fail("the executable has no resources");
        // Directory entry offsets are relative to the root directory, so its file offset is kept
        // as the base.
        resourceBase_ = FileOffset(resourceRva_, kResourceDirectoryHeaderSize);
    }

    // File offset of [rva, rva + n) through the section that holds it.
    uint32_t FileOffset(uint32_t rva, uint32_t n) const {
        for (uint16_t i = 0; i < sectionCount_; ++i) {
            uint64_t h = sections_ + uint64_t(i) * kSectionHeaderSize;
            uint32_t virtualSize = U32(h + 8), virtualAddress = U32(h + 12);
            uint32_t rawSize = U32(h + 16), rawPointer = U32(h + 20);
            uint32_t extent = virtualSize > rawSize ? rawSize : virtualSize;
            if (!virtualSize) extent = rawSize;
            if (rva >= virtualAddress && uint64_t(rva) + n <= uint64_t(virtualAddress) + extent) {
                uint64_t at = uint64_t(rawPointer) + (rva - virtualAddress);
                Need(at, n);
                return uint32_t(at);
            }
        }
        Fail("resource data outside every section");
    }

    // The entry of a resource directory that matches name (when given) or id.
    uint32_t FindEntry(uint64_t directory, const char* name, uint32_t id, bool any) const {
        uint32_t named = U16(directory + 12), ids = U16(directory + 14);
        if (named + ids > uint32_t(kMaxResourceEntries)) Fail("damaged resource directory");
        for (uint32_t i = 0; i < named + ids; ++i) {
            uint64_t e = directory + kResourceDirectoryHeaderSize + uint64_t(i) * kResourceEntrySize;
            uint32_t key = U32(e), target = U32(e + 4);
            bool match = any;
            if (!any && name && (key & kResourceHighBit)) match = NameEquals(key & ~kResourceHighBit, name);
            if (!any && !name && !(key & kResourceHighBit)) match = key == id;
            if (match) return target;
        }
        return kResourceHighBit - 1;  // no entry: an offset no directory can hold
    }

    uint64_t SubDirectory(uint32_t target) const {
        // Only a target with the high bit set points at another directory; its remaining bits are
        // an offset from the base.
        if (!(target & kResourceHighBit)) Fail("damaged resource directory");
        uint64_t at = resourceBase_ + (target & ~kResourceHighBit);
        Need(at, kResourceDirectoryHeaderSize);
        return at;
    }

    // Resource names are counted UTF-16 strings; the type name is ASCII.
    bool NameEquals(uint32_t offset, const char* name) const {
        uint64_t at = resourceBase_ + offset;
        uint16_t length = U16(at);
        size_t want = std::char_traits<char>::length(name);
        if (length != want) return false;
        for (size_t i = 0; i < want; ++i) {
            uint16_t c = U16(at + 2 + 2 * i);
            if (c > 0x7F || std::toupper(c) != std::toupper(static_cast<unsigned char>(name[i]))) return false;
        }
        return true;
    }

    uint64_t ResourceBase() const { return resourceBase_; }
    uint32_t ToFileOffset(uint32_t rva, uint32_t n) const { return FileOffset(rva, n); }

private:
    const std::vector<uint8_t>& b_;
    const std::string& path_;
    uint16_t sectionCount_ = 0;
    uint64_t sections_ = 0;
    uint32_t resourceRva_ = 0;
    uint64_t resourceBase_ = 0;
};

}  // namespace

// The language target must be a data entry, with its high bit clear. Only the first kLocatorSize
// bytes are mapped, and the resource's full size is returned alongside.
LocatorPlace FindLocatorResource(const std::vector<uint8_t>& exe, const std::string& path) {
    PeReader r(exe, path);
    r.ReadHeaders();
    const uint32_t missing = kResourceHighBit - 1;
    uint32_t type = r.FindEntry(r.ResourceBase(), vx::image::kLocatorResourceType, 0, false);
    if (type == missing) r.Fail("no PICKLE resource in the executable");
    uint32_t id = r.FindEntry(r.SubDirectory(type), nullptr, uint32_t(vx::image::kLocatorResourceId), false);
    if (id == missing) r.Fail("no PICKLE resource with id 101 in the executable");
    uint32_t language = r.FindEntry(r.SubDirectory(id), nullptr, 0, true);
    if (language == missing || (language & kResourceHighBit)) r.Fail("damaged PICKLE resource entry");
    uint64_t entry = r.ResourceBase() + language;
    uint32_t rva = r.U32(entry), size = r.U32(entry + 4);
    if (size < vx::image::kLocatorSize) r.Fail("the PICKLE resource is shorter than the locator");
    LocatorPlace place;
    place.size = size;
    place.fileOffset = r.ToFileOffset(rva, uint32_t(vx::image::kLocatorSize));
    return place;
}

}  // namespace vx::imagebuilder
