// The menu-bar and window streams read into plain data: nesting, damaged
// and truncated streams, and lengths that reach past the data block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/image/datarecords.h"
#include "runtime/core/image/streamcodec.h"
#include "runtime/ui/menubarstream.h"
#include "runtime/ui/windowstream.h"

namespace {

using namespace vx::ui;
using vx::stream::AppendByte;
using vx::stream::AppendInt;
using vx::stream::AppendString;

// Each pair of hex digits makes one byte. A last lone digit is left out, since a pair needs i + 1
// inside the text.
std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Fields go in the order the reader takes them. All are empty or zero except the text, the submenu
// flag byte and the class index.
void AppendEntry(std::vector<uint8_t>& out, const std::string& text, bool submenu, int32_t classIndex) {
    AppendInt(out, 0);
    AppendString(out, text);
    AppendString(out, "");
    AppendInt(out, vx::records::kMenuNoIndex);
    AppendString(out, "");
    AppendString(out, "");
    AppendString(out, "");
    AppendByte(out, 0);
    AppendByte(out, submenu ? 1 : 0);
    AppendInt(out, classIndex);
}

// One menu whose first item opens a submenu `levels - 1` deep.
std::vector<uint8_t> NestedMenuBar(int levels) {
    std::vector<uint8_t> out;
    AppendInt(out, 1);
    AppendEntry(out, "Menu", false, 7);
    // Every level but the last sets the submenu flag, so a count and one more entry follow it. The
    // deepest entry therefore sits at depth levels, with Menu at depth 0.
    for (int level = 1; level <= levels; ++level) {
        AppendInt(out, 1);
        AppendEntry(out, "Level " + std::to_string(level), level < levels, 7);
    }
    return out;
}

// Each top-level menu is followed by the count of its items, and each item with the submenu flag
// by the count of its own. parent is the index in entries of the enclosing entry, or -1 at the
// top. So a.txt points to Recent at 1, and Quit, coming after Recent's list, points back to File
// at 0.
TEST(MenuBarStream, EntriesComeInStreamOrderWithTheirParents) {
    std::vector<uint8_t> s;
    AppendInt(s, 2);
    AppendEntry(s, "File", false, 7);
    AppendInt(s, 2);
    AppendEntry(s, "Recent", true, 7);
    AppendInt(s, 1);
    AppendEntry(s, "a.txt", false, 7);
    AppendEntry(s, "Quit", false, 8);
    AppendEntry(s, "Edit", false, 7);
    AppendInt(s, 0);
    std::vector<MenuBarEntry> entries;
    ASSERT_EQ(MenuBarStreamStatus::kComplete, ParseMenuBarStream(s.data(), s.size(), &entries));
    const struct {
        const char* text;
        int32_t depth, parent, classIndex;
    } want[] = {{"File", 0, -1, 7}, {"Recent", 1, 0, 7}, {"a.txt", 2, 1, 7}, {"Quit", 1, 0, 8}, {"Edit", 0, -1, 7}};
    ASSERT_EQ(std::size(want), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(want[i].text, entries[i].text) << i;
        EXPECT_EQ(want[i].depth, entries[i].depth) << i;
        EXPECT_EQ(want[i].parent, entries[i].parent) << i;
        EXPECT_EQ(want[i].classIndex, entries[i].classIndex) << i;
    }
}

// Nesting as deep as a stream can make it is refused without recursion; a
// stream cut anywhere ends early, never past its bytes.
TEST(MenuBarStream, DeepAndDamagedStreamsAreRefused) {
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        MenuBarStreamStatus status;
    } cases[] = {
        {"deepest accepted", NestedMenuBar(vx::records::kMenuMaxDepth), MenuBarStreamStatus::kComplete},
        {"one level deeper", NestedMenuBar(vx::records::kMenuMaxDepth + 1), MenuBarStreamStatus::kTooDeep},
        {"10,000 levels", NestedMenuBar(10000), MenuBarStreamStatus::kTooDeep},
        {"empty", {}, MenuBarStreamStatus::kEndsEarly},
        {"count without menus", Hex("05"), MenuBarStreamStatus::kEndsEarly},
        {"menu without its item list", Hex("0100000000000000000000"), MenuBarStreamStatus::kEndsEarly},
        {"string longer than the stream", Hex("01003f"), MenuBarStreamStatus::kEndsEarly},
        // An item whose class index (4) is whatever the image says: the
        // reader keeps it for the builder, which refuses non-menu-item classes.
        {"item of another class", Hex("01000000000000000000000100000000000000000004"), MenuBarStreamStatus::kComplete},
    };
    for (const auto& c : cases) {
        std::vector<MenuBarEntry> entries;
        EXPECT_EQ(c.status, ParseMenuBarStream(c.bytes.data(), c.bytes.size(), &entries)) << c.what;
        // Even a refused stream leaves no entry deeper than the limit in entries.
        for (const MenuBarEntry& e : entries) EXPECT_LE(e.depth, vx::records::kMenuMaxDepth) << c.what;
    }
    std::vector<uint8_t> whole = NestedMenuBar(3);
    // Every shorter prefix, down to no bytes at all, must end early, so no part of a whole bar
    // reads as complete.
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<MenuBarEntry> entries;
        EXPECT_EQ(MenuBarStreamStatus::kEndsEarly, ParseMenuBarStream(whole.data(), n, &entries)) << n;
    }
}

// A window of class 1 has two name and value properties and one control of class 2 with one
// property. More data follows, and the reader must get through it before it marks the window
// complete.
std::vector<uint8_t> WindowBytes() {
    std::vector<uint8_t> s;
    AppendInt(s, 2);
    AppendInt(s, 1);
    AppendString(s, "Name");
    AppendString(s, "Window1");
    AppendString(s, "Width");
    AppendString(s, "300");
    AppendInt(s, 1);
    AppendInt(s, 2);
    AppendInt(s, 1);
    AppendString(s, "Name");
    AppendString(s, "minField");
    AppendInt(s, 1);
    AppendInt(s, 0);
    AppendString(s, "a");
    AppendInt(s, 1);
    AppendString(s, "b");
    AppendInt(s, 3);
    AppendString(s, "c");
    AppendString(s, "");
    return s;
}

TEST(WindowStream, ReadsWhatCameBeforeTheEnd) {
    std::vector<uint8_t> s = WindowBytes();
    WindowStream w;
    ASSERT_TRUE(ParseWindowStream(s.data(), s.size(), &w));
    EXPECT_TRUE(w.complete);
    EXPECT_EQ(1, w.classIndex);
    ASSERT_EQ(2u, w.properties.size());
    EXPECT_EQ("Window1", w.properties[0].second);
    ASSERT_EQ(1u, w.controls.size());
    EXPECT_EQ(2, w.controls[0].classIndex);
    EXPECT_EQ("minField", w.controls[0].properties[0].second);
    // Cut anywhere: no window without its header, else the complete parts.
    for (size_t n = 0; n < s.size(); ++n) {
        WindowStream cut;
        bool ok = ParseWindowStream(s.data(), n, &cut);
        // Two bytes are the fewest that yield a window. A cut control is dropped rather than kept
        // without its property.
        EXPECT_EQ(n >= 2, ok) << n;
        EXPECT_FALSE(cut.complete) << n;
        EXPECT_LE(cut.properties.size(), 2u) << n;
        for (const WindowStreamControl& c : cut.controls) EXPECT_EQ(1u, c.properties.size()) << n;
    }
}

// The length word of a description is checked against the data block.
TEST(WindowStream, LengthsPastTheDataBlockAreRefused) {
    // The description's bytes follow its 4-byte length word, so the length fits when at + 4 +
    // length is at most 64. For example, 24 + 4 + 36 = 64 passes, and 37 fails.
    std::vector<uint8_t> block(64, 0);
    std::vector<uint8_t> s = WindowBytes();
    auto put = [&](size_t at, uint32_t length) {
        // Writes the least significant byte first.
        for (int i = 0; i < 4; ++i) block[at + size_t(i)] = uint8_t(length >> (8 * i));
    };
    vx::RelocatedData data{block.data(), uint32_t(block.size()), 0};
    const struct {
        const char* what;
        size_t at;
        uint32_t length;
        bool ok;
    } cases[] = {
        {"fits", 0, 40, true},           {"to the end", 24, 36, true},      {"one past the end", 24, 37, false},
        {"huge", 0, 0xFFFFFFF0u, false}, {"word at the end", 62, 0, false}, {"negative", 0, 0x80000000u, false},
    };
    for (const auto& c : cases) {
        std::fill(block.begin(), block.end(), 0);
        // At 62 the word would reach byte 66, so it is not written, and the call must refuse a
        // word that itself leaves the block.
        if (c.at + 4 <= block.size()) put(c.at, c.length);
        const uint8_t* stream = nullptr;
        uint32_t length = 0;
        EXPECT_EQ(c.ok, WindowDescriptionStream(data, block.data() + c.at, &stream, &length)) << c.what;
    }
    const uint8_t* stream = nullptr;
    uint32_t length = 0;
    // A pointer outside the block is refused even with a small length, and so is a null one.
    uint8_t elsewhere[8] = {4, 0, 0, 0};
    EXPECT_FALSE(WindowDescriptionStream(data, elsewhere, &stream, &length));
    EXPECT_FALSE(WindowDescriptionStream(data, nullptr, &stream, &length));
}

}  // namespace
