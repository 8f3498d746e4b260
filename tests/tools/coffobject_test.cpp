// The COFF reader on a real mingw object and on every damaged prefix of it.
#include "tools/imagebuilder/coffobject.h"

#include <gtest/gtest.h>

#include "runtime/core/image/imageformat.h"
#include "tools/imagebuilder/builderror.h"
#include "tools/imagebuilder/fileio.h"

namespace vx::imagebuilder::coff {
namespace {

const std::string kHello = std::string(VX_FIXTURE_OBJECTS) + "/hello.o";

// Scans every symbol record in order and returns the first whose name matches, skipping auxiliary
// records so their raw bytes can never match a name; returns nullptr when nothing matches.
const Symbol* FindSymbol(const Object& o, const std::string& name) {
    for (const Symbol& s : o.symbols)
        if (!s.isAux && s.name == name) return &s;
    return nullptr;
}

TEST(CoffObject, ReadsSectionsSymbolsAndRelocations) {
    Object o = ReadObjectFile(kHello);
    ASSERT_FALSE(o.sections.empty());
    EXPECT_EQ(o.sections[0].name, ".text");
    EXPECT_EQ(o.sections[0].bytes.size(), o.sections[0].size);
    const Symbol* main = FindSymbol(o, "_AppMain");
    ASSERT_NE(main, nullptr);
    // Symbol section numbers count from 1, so section 1 here is sections[0], the .text checked
    // above.
    EXPECT_EQ(main->section, 1);
    EXPECT_EQ(main->storageClass, kClassExternal);
    const Symbol* hello = FindSymbol(o, "_kHello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->section, kSymUndefined);
    bool callsLock = false;
    // The symbol index points straight into o.symbols, auxiliary records included; the test passes
    // if any REL32 relocation in .text targets _RuntimeLockString.
    for (const Relocation& r : o.sections[0].relocations)
        callsLock |= r.type == kRelRel32 && o.symbols[r.symbolIndex].name == "_RuntimeLockString";
    EXPECT_TRUE(callsLock);
}

TEST(CoffObject, EveryTruncationIsAnErrorNotACrash) {
    std::vector<uint8_t> bytes = ReadWholeFile(kHello);
    // Tries every prefix length from 0 up to one byte short of the whole file. A prefix may parse
    // or throw BuildError, but the error must name the file; any other exception or a crash fails
    // the test.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + long(n));
        try {
            ParseObject(prefix, "cut.o");
        } catch (const BuildError& e) {
            EXPECT_NE(std::string(e.what()).find("cut.o"), std::string::npos);
        }
    }
}

TEST(CoffObject, DamagedFieldsAreRefused) {
    std::vector<uint8_t> good = ReadWholeFile(kHello);
    struct Damage {
        size_t offset;
        uint32_t value;
    };
    // Machine, symbol table pointer, symbol count and the first section's
    // data and relocation pointers.
    const Damage damages[] = {
        {0, 0x8664}, {8, 0xFFFFFFF0u}, {12, 0x10000000u}, {20 + 20, 0xFFFFFF00u}, {20 + 24, 0xFFFFFF00u}};
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = good;
        // The machine field at offset 0 is 16 bits wide, so only two bytes are written there. The
        // other fields are 32-bit; the first section header follows the 20-byte file header.
        if (d.offset == 0)
            vx::image::WriteLE16(bytes.data(), uint16_t(d.value));
        else
            vx::image::WriteLE32(bytes.data() + d.offset, d.value);
        // The offset is streamed so a failure shows which damaged field the parser accepted.
        EXPECT_THROW(ParseObject(bytes, "bad.o"), BuildError) << d.offset;
    }
}

}  // namespace
}  // namespace vx::imagebuilder::coff
