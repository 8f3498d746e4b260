/*
 * Tests reading the list of plug-in libraries embedded in an image, and checking the names and
 * content keys they are installed under. A list is a chain of elements in image memory: each holds
 * the address of the next element, a size, a length-prefixed file name and the library's bytes.
 * ReadPluginList follows the chain from a head address through the given memory regions, returns
 * the elements in reverse order, and fails with an error text on any damage. IsPlainLibraryName
 * decides which file names can be used, and ContentKey derives a key from a library's bytes.
 */
#include "runtime/plugins/pluginlist.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/plugins/installname.h"

namespace {

using namespace vx::plugins;

// Image address of the first byte of each Block.
constexpr uint32_t kBase = 0x10000;

// A block of image bytes at address kBase holding list elements.
struct Block {
    // 512 zeroed bytes; an unused word of an element stays zero.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(512, 0);

    // Stores the word little-endian.
    void Word(uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    }
    // An element at `at`: next address, name, library bytes.
    void Element(uint32_t at, uint32_t next, const std::string& name, const std::string& library) {
        Word(at, next);
        // The size counts from offset 8 to the library's end: 5 bytes for the word at 8 and the
        // length byte, then the name and the library. "first.dll" with "MZ1" gives 5 + 9 + 3 = 17,
        // ending at at + 25.
        Word(at + 4, uint32_t(5 + name.size() + library.size()));
        // The name length is a single byte.
        bytes[at + 12] = uint8_t(name.size());
        std::memcpy(&bytes[at + 13], name.data(), name.size());
        std::memcpy(&bytes[at + 13 + name.size()], library.data(), library.size());
    }
    // A single region in which address kBase maps to bytes[0].
    std::vector<MemoryRegion> Regions() const { return {{kBase, bytes.data(), uint32_t(bytes.size())}}; }
};

TEST(PluginListTest, ReadsElementsInReverseOrder) {
    Block b;
    // The chain runs first → second → third; a next address of 0 ends it.
    b.Element(0, kBase + 64, "first.dll", "MZ1");
    b.Element(64, kBase + 128, "second.dll", "");
    b.Element(128, 0, "third.dll", "MZ333");
    std::vector<EmbeddedPlugin> list;
    std::string error;
    ASSERT_TRUE(ReadPluginList(kBase, b.Regions(), &list, &error)) << error;
    ASSERT_EQ(list.size(), 3u);
    // The last element in the chain comes first in the result.
    EXPECT_EQ(list[0].fileName, "third.dll");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list[0].bytes), list[0].size), "MZ333");
    EXPECT_EQ(list[1].fileName, "second.dll");
    // An element with no library bytes is read with size 0.
    EXPECT_EQ(list[1].size, 0u);
    EXPECT_EQ(list[2].fileName, "first.dll");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list[2].bytes), list[2].size), "MZ1");
}

TEST(PluginListTest, NoListIsEmpty) {
    Block b;
    std::vector<EmbeddedPlugin> list;
    std::string error;
    // A head of 0 means there is no list: the read succeeds with an empty result.
    EXPECT_TRUE(ReadPluginList(0, b.Regions(), &list, &error));
    EXPECT_TRUE(list.empty());
}

TEST(PluginListTest, RefusesDamagedLists) {
    const struct {
        const char* what;
        void (*damage)(Block&);
        uint32_t head;
    } cases[] = {
        {"negative name length", [](Block& b) { b.bytes[12] = 0x80; }, kBase},
        {"size smaller than its name", [](Block& b) { b.Word(4, 5 + 3); }, kBase},
        {"size smaller than its header", [](Block& b) { b.Word(4, 2); }, kBase},
        {"size beyond the image", [](Block& b) { b.Word(4, 0xFFFFFFF0u); }, kBase},
        {"next chain loops", [](Block& b) { b.Word(64, kBase); }, kBase},
        {"next chain points at itself", [](Block& b) { b.Word(0, kBase); }, kBase},
        {"next element outside the image", [](Block& b) { b.Word(64, 0x40); }, kBase},
        {"element straddles the end", [](Block& b) { b.Word(64, kBase + 505); }, kBase},
        {"head outside the image", [](Block&) {}, kBase + 0x100000},
        {"head near the top of the address space", [](Block&) {}, 0xFFFFFFFCu},
    };
    // Each case damages a fresh copy of the same two-element list.
    for (const auto& c : cases) {
        Block b;
        b.Element(0, kBase + 64, "one.dll", "MZ");
        b.Element(64, 0, "two.dll", "MZ");
        c.damage(b);
        std::vector<EmbeddedPlugin> list;
        std::string error;
        EXPECT_FALSE(ReadPluginList(c.head, b.Regions(), &list, &error)) << c.what;
        // Every refusal also sets an error text.
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(PluginListTest, AnElementMayLieInAnyRegion) {
    Block data, code;
    // The next address lies in the second region, so the reader looks each element up in every
    // region.
    data.Element(0, 0x500000, "a.dll", "MZa");
    code.Element(0, 0, "b.dll", "MZb");
    std::vector<MemoryRegion> regions = {{kBase, data.bytes.data(), uint32_t(data.bytes.size())},
                                         {0x500000, code.bytes.data(), uint32_t(code.bytes.size())}};
    std::vector<EmbeddedPlugin> list;
    std::string error;
    ASSERT_TRUE(ReadPluginList(kBase, regions, &list, &error)) << error;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].fileName, "b.dll");
}

// A region that holds an element's header but not its library refuses the
// element, even when another region at the same address would hold it all:
// the bytes are read from the header's region.
TEST(PluginListTest, HeaderAndLibraryComeFromOneRegion) {
    Block whole;
    whole.Element(0, 0, "a.dll", std::string(100, 'L'));
    // Only 20 bytes, while the element needs 8 + 5 + 5 + 100 = 118.
    std::vector<uint8_t> headerOnly(whole.bytes.begin(), whole.bytes.begin() + 20);
    std::vector<MemoryRegion> regions = {{kBase, headerOnly.data(), uint32_t(headerOnly.size())},
                                         {kBase, whole.bytes.data(), uint32_t(whole.bytes.size())}};
    std::vector<EmbeddedPlugin> list;
    std::string error;
    EXPECT_FALSE(ReadPluginList(kBase, regions, &list, &error));
    // The first region holding the head is used, so the library cannot be found and the read
    // fails.
    EXPECT_NE(error.find("reaches beyond the image"), std::string::npos) << error;
}

// A long list reads in one pass and keeps the reverse order.
TEST(PluginListTest, AHundredThousandElements) {
    // Each element takes 13 + 5 = 18 bytes of its 24-byte slot.
    constexpr uint32_t kCount = 100000, kStride = 24;
    std::vector<uint8_t> bytes(size_t(kCount) * kStride, 0);
    for (uint32_t i = 0; i < kCount; ++i) {
        uint8_t* e = &bytes[size_t(i) * kStride];
        const uint32_t next = i + 1 < kCount ? kBase + (i + 1) * kStride : 0;
        const std::string name = std::to_string(i % 10) + ".dll";
        for (int k = 0; k < 4; ++k) e[k] = uint8_t(next >> (8 * k));
        // The size 5 + 5 = 10 fits in the low byte, so the upper bytes stay zero.
        e[4] = uint8_t(5 + name.size());
        e[12] = uint8_t(name.size());
        std::memcpy(e + 13, name.data(), name.size());
    }
    std::vector<EmbeddedPlugin> list;
    std::string error;
    ASSERT_TRUE(ReadPluginList(kBase, {{kBase, bytes.data(), uint32_t(bytes.size())}}, &list, &error)) << error;
    ASSERT_EQ(list.size(), kCount);
    // The last element, 99999, ends in 9 and comes first; element 0 comes last and element 1 is
    // second to last.
    EXPECT_EQ(list.front().fileName, "9.dll");
    EXPECT_EQ(list.back().fileName, "0.dll");
    EXPECT_EQ(list[kCount - 2].fileName, "1.dll");
}

// A plain name ends in ".dll" in any case and has a nonempty stem. Path separators, drive
// prefixes, device names such as CON or LPT9 (even with a further dot part), wildcards, control
// characters and leading spaces are refused, while com10 is not a device name.
TEST(InstallNameTest, AcceptsOnlyPlainLibraryNames) {
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"debugplug.dll", true}, {"My Plugin.DLL", true}, {"a.b.dll", true},
        {"x.dll", true},         {"debugplug", false},    {"debugplug.exe", false},
        {".dll", false},         {"..dll", false},        {"..\\evil.dll", false},
        {"sub/evil.dll", false}, {"C:evil.dll", false},   {"\\\\server\\share\\evil.dll", false},
        {"CON.dll", false},      {"nul.dll", false},      {"com1.dll", false},
        {"LPT9.x.dll", false},   {"com10.dll", true},     {"ev*l.dll", false},
        {"tab\t.dll", false},    {" lead.dll", false},    {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainLibraryName(c.name), c.plain) << c.name;
    // A 204-character name is refused for its length.
    EXPECT_FALSE(IsPlainLibraryName(std::string(200, 'a') + ".dll"));
}

TEST(InstallNameTest, ContentKeysDifferWhenTheBytesDo) {
    const uint8_t a[] = {'M', 'Z', 1}, b[] = {'M', 'Z', 2};
    EXPECT_EQ(ContentKey(a, 3), ContentKey(a, 3));
    EXPECT_NE(ContentKey(a, 3), ContentKey(b, 3));
    EXPECT_NE(ContentKey(a, 2), ContentKey(a, 3));
    // A key is 18 characters long whatever the input's length.
    EXPECT_EQ(ContentKey(a, 3).size(), 16u + 1 + 1);
}

}  // namespace
