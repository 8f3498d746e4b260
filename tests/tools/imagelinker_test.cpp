// Linking the fixture objects: chains, link records, data references, and
// the refusals of everything the image format cannot express.
#include "tools/imagebuilder/imagelinker.h"

#include <gtest/gtest.h>

#include "runtime/core/image/imageformat.h"
#include "tools/imagebuilder/builderror.h"
#include "tools/imagebuilder/descriptionparser.h"
#include "tools/imagebuilder/entrylist.h"
#include "tools/imagebuilder/fileio.h"

namespace vx::imagebuilder {
namespace {

using namespace vx::image;

// Reads a fixture description file as raw bytes and turns them into text.
std::string Source(const std::string& name) {
    std::vector<uint8_t> b = ReadWholeFile(std::string(VX_FIXTURE_SOURCES) + "/" + name);
    return std::string(b.begin(), b.end());
}

// Parses each named fixture object, then links it with the description, which is reported as
// test.vxd, and the runtime entry list. Any failure in parsing or linking surfaces as BuildError.
ImageBlocks Build(const std::string& description, const std::vector<std::string>& objects) {
    std::vector<coff::Object> parsed;
    for (const std::string& o : objects)
        parsed.push_back(coff::ReadObjectFile(std::string(VX_FIXTURE_OBJECTS) + "/" + o));
    return BuildImage(ParseDescription(description, "test.vxd"), parsed, ReadEntryList(VX_ENTRY_TABLE));
}

// Head is the code offset of an import's first call site; name is the import name as stored in the
// link record.
struct Chain {
    uint32_t head;
    std::string name;
};

// Walks the link block record by record. A chain record is its type byte, a 4-byte little-endian
// head, a length byte and then that many name bytes; any other record is taken to be its type byte
// plus 4 bytes. For example, a 17-byte name makes a chain record span 1 + 5 + 17 bytes.
std::vector<Chain> Chains(const std::vector<uint8_t>& link) {
    std::vector<Chain> out;
    for (size_t i = 0; i < link.size();) {
        uint8_t type = link[i++];
        if (type == kLinkRecordChain) {
            out.push_back({ReadLE32(&link[i]),
                           std::string(link.begin() + long(i) + 5, link.begin() + long(i) + 5 + link[i + 4])});
            i += 5 + link[i + 4];
        } else {
            i += 4;
        }
    }
    return out;
}

TEST(ImageLinker, ImportsBecomeChainsThroughTheirCallSites) {
    ImageBlocks image = Build(Source("hello.vxd"), {"hello.o", "twice.o"});
    const std::vector<uint8_t>& code = image.blocks[kCodeBlock];
    std::vector<Chain> chains = Chains(image.blocks[kLinkBlock]);
    // Three imports are used across hello.o and twice.o, and each gets exactly one chain.
    ASSERT_EQ(chains.size(), 3u);
    EXPECT_EQ(chains[0].name, "RuntimeLockString");
    EXPECT_EQ(chains[1].name, "!Xuser32.dll!MessageBeep");
    EXPECT_EQ(chains[2].name, "RuntimeUnlockString");
    for (const Chain& c : chains) {
        int sites = 0;
        // Each site holds the code offset of the next site and 0 ends the chain. For that reason
        // no call site can sit at code offset 0, and site_at_zero.o below is refused.
        for (uint32_t site = c.head; site; site = ReadLE32(&code[site])) {
            // The whole 4-byte link at the site must lie inside the code block.
            ASSERT_LT(site + 4, code.size());
            // The site is the operand of the call, so the opcode byte sits just before it.
            EXPECT_EQ(code[site - 1], 0xE8) << c.name << " site " << site;  // a rel32 call
            ++sites;
        }
        // Each import must appear at exactly two call sites.
        EXPECT_EQ(sites, 2) << c.name;
    }
}

TEST(ImageLinker, HeaderAndDescriptionReferencesAreFixedUp) {
    const char* description = R"(
        entry _AppMain
        import _MessageBeep@4 = "!Xuser32.dll!MessageBeep"
        string kHello "Hello"
        string kTitle "T"
        word kMainWindowRef kHello
        application kApp { class runtime "Window" }
    )";
    ImageBlocks image = Build(description, {"hello.o", "twice.o"});
    const std::vector<uint8_t>& data = image.blocks[kDataBlock];
    // _AppMain follows Helper in hello.o's code; the application record is last
    // among the description's records.
    uint32_t entry = ReadLE32(&data[0]);
    EXPECT_GT(entry, 0u);
    EXPECT_LT(entry, image.blocks[kCodeBlock].size());
    // The second data word is the offset of the application record.
    uint32_t app = ReadLE32(&data[4]);
    // The application record starts with its class count; at +4 is the offset of the first class
    // record, whose first word is 1 for a runtime class.
    EXPECT_EQ(ReadLE32(&data[app]), 1u);  // one class
    uint32_t cls = ReadLE32(&data[app + 4]);
    EXPECT_EQ(ReadLE32(&data[cls]), 1u);   // a runtime class
    // The text of "Hello" starts at 9, and the record at 0x10 refers back to offset 8.
    EXPECT_EQ(ReadLE32(&data[0x10]), 1u);  // "Hello": text at 8, record at 0x10
    EXPECT_EQ(ReadLE32(&data[0x14]), 8u);
    EXPECT_EQ(std::string(data.begin() + 9, data.begin() + 14), "Hello");
    // The word item holds the offset of kHello's record, 0x10, not the offset of its text.
    EXPECT_EQ(ReadLE32(&data[0x34]), 0x10u);  // after "T" (text 0x20, record 0x24): the word item
    // Fixups: code run for the entry, data runs for the rest.
    const std::vector<uint8_t>& fixups = image.blocks[kFixupBlock];
    // The entry word at offset 0 needs a code fixup; the data fixups come after it.
    ASSERT_GE(fixups.size(), 4u);
    EXPECT_EQ(ReadLE16(&fixups[0]), kFixupRunCode);
    EXPECT_EQ(ReadLE16(&fixups[2]), kFixupRunData);
}

// Each fixture object holds one construct the image cannot express. The error must name both the
// construct and the object file.
TEST(ImageLinker, InexpressibleRelocationsAreRefusedNamingSymbolAndObject) {
    struct Case {
        const char* object;
        const char* expected;
    };
    const Case cases[] = {
        {"dir32_code_to_code.o", "DIR32 relocation in .text"},
        {"rel32_code_to_data.o", "REL32 relocation in .text"},
        {"rel32_in_data.o", "REL32 relocation in .data"},
        {"dir32nb_in_data.o", "DIR32NB relocation in .data"},
        {"secrel_in_data.o", "SECREL relocation in .data"},
        {"import_address.o", "to _RuntimeLockString (the address of an import)"},
        {"site_at_zero.o", "import _RuntimeLockString in "},
        {"unknown_import.o", "unknown import _NoSuchRoutine"},
        {"huge_bss.o", "section .bss of 1610612740 bytes does not fit"},
        {"huge_common.o", "common symbol _Huge of 1610612740 bytes does not fit"},
    };
    for (const Case& c : cases) {
        try {
            // Every case uses the same entry, so only the object's contents can cause the refusal.
            Build("entry _AppMain", {c.object});
            ADD_FAILURE() << c.object << " was accepted";
        } catch (const BuildError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            EXPECT_NE(message.find(c.object), std::string::npos) << message;
        }
    }
}

TEST(ImageLinker, DescriptionErrorsAreRefused) {
    const char* cases[] = {
        "",                                 // no entry routine
        "entry _Missing",                   // unknown symbol
        "entry kS string kS \"x\"",         // entry that is data
        "entry _AppMain word kW _Nowhere",  // unknown symbol in a word
        "entry code+0x1000",                // beyond the code block
    };
    // All cases link against plain.o, so each failure comes from the description alone.
    for (const char* d : cases) EXPECT_THROW(Build(d, {"plain.o"}), BuildError) << d;
}

TEST(ImageLinker, DuplicateDefinitionsAreRefused) {
    // The string label AppMain is expected to clash with a definition from the objects, and the
    // build must fail.
    EXPECT_THROW(Build("entry _AppMain string AppMain \"x\"", {"hello.o", "twice.o"}), BuildError);
}

}  // namespace
}  // namespace vx::imagebuilder
