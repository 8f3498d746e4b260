// The application record's resource table and the streams of its records,
// read over a relocated data block whose counts, references and lengths a
// damaged image may set to anything.
#include "runtime/core/image/resourcetable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vx;

// Address the test block is taken to be loaded at; a reference to a byte of the block is kBase
// plus its offset, so kBase + 0x10000 lands outside every block built here.
constexpr uint32_t kBase = 0x00400000;

// Builds a data block of little-endian words; each Word call returns the byte offset it wrote at,
// so later words can refer to earlier records as kBase plus that offset.
class Block {
public:
    uint32_t Word(uint32_t w) {
        uint32_t at = uint32_t(bytes.size());
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
        return at;
    }
    // Overwrites a word already written, to damage a finished block; at + 4 must not pass the end.
    void Patch(uint32_t at, uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes[at + uint32_t(i)] = uint8_t(w >> (8 * i));
    }
    // Points into the vector, so take it only after the last Word call, since appending may
    // reallocate the bytes.
    RelocatedData Data() const { return {bytes.data(), uint32_t(bytes.size()), kBase}; }
    std::vector<uint8_t> bytes;
};

// Two hex digits per byte, e.g. "0c00" gives 0x0C, 0x00; an odd last digit is dropped.
std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// An application record with one class reference and five slots: empty, a
// menu bar, a settings record, a kind outside 1-10, a reference outside.
TEST(ResourceTable, SlotsAreClassifiedAndDamageRefused) {
    struct Case {
        const char* what;
        // Runs on the finished block with the application record's offset, so it can rewrite the
        // class count at app or the resource count at app + 8.
        std::function<void(Block&, uint32_t app)> spoil;
        bool ok;
    } cases[] = {
        {"intact", [](Block&, uint32_t) {}, true},
        {"class count past the block", [](Block& b, uint32_t app) { b.Patch(app, 0x3FFFFFFF); }, false},
        {"class count wrapping", [](Block& b, uint32_t app) { b.Patch(app, 0x40000001); }, false},
        {"resource count past the block", [](Block& b, uint32_t app) { b.Patch(app + 8, 1000); }, false},
        {"resource count wrapping", [](Block& b, uint32_t app) { b.Patch(app + 8, 0x40000001); }, false},
    };
    for (const Case& c : cases) {
        Block b;
        // Menu bar record: kind 2, stream length 3, then the stream itself from menuBar + 8.
        uint32_t menuBar = b.Word(2);
        b.Word(3);
        b.Word(0xAABBCC);
        // Settings record of kind 4, whose stream length is read back as 1.
        uint32_t settings = b.Word(4);
        b.Word(0);
        b.Word(1);
        b.Word(0);
        // Kind 11 lies outside 1-10, so its slot becomes kBadKind.
        uint32_t odd = b.Word(11);
        // Application record: class count 1, one class reference, resource count 5, then the five
        // slot references; a zero reference gives kEmpty.
        uint32_t app = b.Word(1);
        b.Word(kBase);
        b.Word(5);
        b.Word(0);
        b.Word(kBase + menuBar);
        b.Word(kBase + settings);
        b.Word(kBase + odd);
        b.Word(kBase + 0x10000);
        c.spoil(b, app);
        std::vector<ResourceEntry> entries;
        ASSERT_EQ(c.ok, ReadResourceTable(b.Data(), kBase + app, &entries)) << c.what;
        if (!c.ok) {
            // A refused table leaves the output empty rather than partly filled.
            EXPECT_TRUE(entries.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(5u, entries.size());
        EXPECT_EQ(ResourceSlot::kEmpty, entries[0].slot);
        EXPECT_EQ(ResourceSlot::kRecord, entries[1].slot);
        EXPECT_EQ(2u, entries[1].kind);
        EXPECT_EQ(ResourceSlot::kRecord, entries[2].slot);
        // Entries hold block offsets, not relocated addresses.
        EXPECT_EQ(settings, entries[2].offset);
        EXPECT_EQ(ResourceSlot::kBadKind, entries[3].slot);
        EXPECT_EQ(ResourceSlot::kOutside, entries[4].slot);

        const uint8_t* stream = nullptr;
        uint32_t length = 0;
        ASSERT_TRUE(ResourceStream(b.Data(), menuBar, kMenuBarLengthOffset, &stream, &length));
        EXPECT_EQ(3u, length);
        EXPECT_EQ(b.bytes.data() + menuBar + 8, stream);
        ASSERT_TRUE(ResourceStream(b.Data(), settings, kSettingsLengthOffset, &stream, &length));
        EXPECT_EQ(1u, length);
    }
    std::vector<ResourceEntry> entries;
    Block empty;
    // A block with no bytes cannot hold an application record.
    EXPECT_FALSE(ReadResourceTable(empty.Data(), kBase, &entries));
}

// A stream length is checked against the bytes after it, not only the
// record's first word.
TEST(ResourceTable, StreamLengthsPastTheBlockAreRefused) {
    const struct {
        const char* what;
        std::vector<uint8_t> record;
        uint32_t lengthOffset;
        bool ok;
    } cases[] = {
        {"menu bar announcing 64 bytes of 12", Hex("0200000040000000010000000000000000000101"), kMenuBarLengthOffset,
         false},
        {"menu bar filling the block", Hex("020000000c000000010000000000000000000101"), kMenuBarLengthOffset, true},
        {"menu bar one byte short", Hex("020000000d000000010000000000000000000101"), kMenuBarLengthOffset, false},
        {"length word cut", Hex("020000004000"), kMenuBarLengthOffset, false},
        {"settings without a length", Hex("0400000000000000"), kSettingsLengthOffset, false},
        {"settings with a huge length", Hex("0400000000000000fffffffff0"), kSettingsLengthOffset, false},
    };
    // Each record sits at offset 0 of its own block; in the 20-byte menu bar records the stream
    // starts at byte 8, leaving 12 bytes, so length 0x0c fits exactly while 0x0d and 0x40 are
    // refused, as are a cut length word and a settings record too short to hold one.
    for (const auto& c : cases) {
        RelocatedData data{c.record.data(), uint32_t(c.record.size()), kBase};
        const uint8_t* stream = nullptr;
        uint32_t length = 0;
        EXPECT_EQ(c.ok, ResourceStream(data, 0, c.lengthOffset, &stream, &length)) << c.what;
    }
}

}  // namespace
