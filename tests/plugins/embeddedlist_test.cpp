// The image builder's plug-in list read back by the runtime's list reader.
#include <gtest/gtest.h>

#include "tools/imagebuilder/datablocklayout.h"
#include "tools/imagebuilder/descriptionparser.h"
#include "tools/imagebuilder/descriptionprinter.h"
#include "tools/imagebuilder/imagedumper.h"
#include "tools/imagebuilder/imagelinker.h"
#include "tools/imagebuilder/builderror.h"
#include "runtime/plugins/pluginlist.h"

namespace {

using namespace vx::imagebuilder;
using vx::plugins::EmbeddedPlugin;
using vx::plugins::MemoryRegion;
using vx::plugins::ReadPluginList;

// The address the data block is treated as loaded at. Each data-offset word is rebased onto it,
// and the reader is given addresses from it, so both sides agree on where the list lives.
constexpr uint32_t kDataBase = 0x00400000;

// Three names go in with byte counts 3, 0 and 1001. The reader is expected to give them back in
// the reverse of the description's order: three.dll first, one.dll last. Each name keeps its case
// as written.
TEST(EmbeddedListTest, TheBuilderWritesWhatTheRuntimeReads) {
    Description d = ParseDescription(
        "string kFirst \"x\"\nplugins kPlugins { \"one.dll\" \"Two.DLL\" \"three.dll\" }\n", "test.vxd");
    ASSERT_EQ(d.items.size(), 2u);
    Item& list = d.items[1];
    ASSERT_EQ(list.plugins.size(), 3u);
    list.plugins[0].bytes = {'M', 'Z', 1};
    // A plug-in with no bytes must still be written and read back, with size 0.
    list.plugins[1].bytes = {};
    // An odd length: 1001 bytes, all 0xCC, so the last byte checked is at index 1000.
    list.plugins[2].bytes = std::vector<uint8_t>(1001, 0xCC);
    DataLayout layout = LayOutDescription(d);
    // Relocate the next words as the loader does for data references.
    for (const PendingWord& w : layout.words) {
        // The list is expected to hold only data references. The word's context is printed if one
        // is not.
        ASSERT_EQ(w.word.kind, Word::kDataOffset) << w.context;
        uint32_t v = kDataBase + w.word.value;
        // The word is stored little-endian, with byte i holding bits 8i to 8i+7. For example, v =
        // 0x00400010 is written as 10 00 40 00.
        for (int i = 0; i < 4; ++i) layout.bytes[w.offset + i] = uint8_t(v >> (8 * i));
    }
    // A single region spans the whole laid-out block at kDataBase, so every rebased address falls
    // inside it.
    std::vector<MemoryRegion> regions = {{kDataBase, layout.bytes.data(), uint32_t(layout.bytes.size())}};
    std::vector<EmbeddedPlugin> read;
    std::string error;
    // The list's address is the base plus the offset of its label.
    ASSERT_TRUE(ReadPluginList(kDataBase + layout.labels.at("kPlugins"), regions, &read, &error)) << error;
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].fileName, "three.dll");
    EXPECT_EQ(read[0].size, 1001u);
    EXPECT_EQ(read[0].bytes[1000], 0xCC);
    EXPECT_EQ(read[1].fileName, "Two.DLL");
    EXPECT_EQ(read[1].size, 0u);
    EXPECT_EQ(read[2].fileName, "one.dll");
    // bytes is compared through a pointer and a size, so the range is copied into a vector to
    // compare contents.
    EXPECT_EQ(std::vector<uint8_t>(read[2].bytes, read[2].bytes + read[2].size), (std::vector<uint8_t>{'M', 'Z', 1}));
}

// The dumper finds a list that a word refers to and prints it back.
TEST(EmbeddedListTest, AnImageWithAListDumpsBackToItsDescription) {
    // The text is written in the printer's own form, data labels included, so printing the
    // recovered description must give it back exactly.
    const char kText[] = "entry code+0x0\nword d_0008 d_000C\nplugins d_000C { \"a.dll\" \"B.DLL\" }\n";
    Description d = ParseDescription(kText, "p.vxd");
    // Only the second plug-in gets bytes. Bytes are not part of the printed text, so they are
    // checked apart at the end.
    d.items[1].plugins[1].bytes = {'M', 'Z'};
    ImageBlocks image = BuildImage(d, {}, {});
    std::vector<std::string> problems;
    Description dumped = RecoverDescription(image, &problems);
    EXPECT_EQ(PrintDescription(dumped), kText);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(dumped.items.size(), 2u);
    EXPECT_EQ(dumped.items[1].plugins[1].bytes, (std::vector<uint8_t>{'M', 'Z'}));
}

// An empty list, an empty name, and a number in place of a name are each refused when parsed. So
// is a 128-character name.
TEST(EmbeddedListTest, TheBuilderRefusesListsItCannotWrite) {
    const char* bad[] = {
        "plugins kPlugins { }\n",
        "plugins kPlugins { \"\" }\n",
        "plugins kPlugins { 12 }\n",
    };
    for (const char* text : bad) EXPECT_THROW(ParseDescription(text, "test.vxd"), BuildError) << text;
    std::string longName = "plugins kPlugins { \"" + std::string(128, 'a') + "\" }\n";
    EXPECT_THROW(ParseDescription(longName, "test.vxd"), BuildError);
}

}  // namespace
