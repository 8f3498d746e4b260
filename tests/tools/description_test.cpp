// The description text, its records, and the round trip
// description -> image -> dump -> description.
#include <gtest/gtest.h>

#include "runtime/core/image/imageformat.h"
#include "runtime/core/image/imagecontainer.h"
#include "tools/imagebuilder/builderror.h"
#include "tools/imagebuilder/datablocklayout.h"
#include "tools/imagebuilder/descriptionparser.h"
#include "tools/imagebuilder/descriptionprinter.h"
#include "tools/imagebuilder/imagedumper.h"
#include "tools/imagebuilder/imagefile.h"
#include "tools/imagebuilder/fixupencoder.h"
#include "tools/imagebuilder/imagelinker.h"

namespace vx::imagebuilder {
namespace {

// Canonical text with the labels the dumper gives (d_ + data offset) and
// every record kind; nothing refers to code, so no objects are needed.
const char kCanonical[] = R"(entry code+0x0
string d_0010 "Hello"
window d_0020 {
  class 1
  property "Name" "Window1"
  property "BalloonHelp" ""
  property "Index" "-2147483648"
  control 2 {
    property "Name" "minField"
    property "Text" "\"0\"\r\n\x01"
  }
  binding 0 "a" 1 "b" 3 "c" ""
}
word d_007C d_0020
word d_0080 0
application d_02C4 {
  class runtime "Window"
  class image {
    name "Window1"
    size 128
    super 0
    lifecycle 1 code+0x0 code+0x0
    event "Open" code+0x0 0
    menuhandler "FileOpen" code+0x0
    vtable 0
  }
  class image {
    size 108
    super 2
    interfaceflag 1
    interface 0
    method "Paint"
    event "Paint" code+0x0 7
  }
  class runtime "StaticText"
  resource empty
  resource menubar {
    menu 1 "" "" -2147483648 "" "" "" 0 0 7 {
      item 2 "" "" -2147483648 "" "" "" 0 0 7
    }
    menu 0 "File" "" -2147483648 "" "" "" 0 0 7 {
      item 0 "Open" "FileOpen" -2147483632 "O" "" "" 0 0 7
      item 0 "More" "" -2146435072 "" "" "" 0 1 7 {
        item 0 "-" "" -2147483648 "" "" "" 0 0 7
      }
    }
  }
  resource settings {
    list d_0080
    reserved 1 0x12345678 0x0
    filetype "text/plain" "????" "TEXT" ".txt"
    message ""
    message "An exception of class %1 was not handled.\rThe application must shut down."
    mdi 0
    title "My Application"
  }
}
)";

ImageBlocks BuildWithoutObjects(const Description& d) { return BuildImage(d, {}, {}); }

TEST(Description, CanonicalTextPrintsBackUnchanged) {
    EXPECT_EQ(PrintDescription(ParseDescription(kCanonical, "c.vxd")), kCanonical);
}

TEST(Description, ImageDumpsBackToTheSameDescription) {
    Description d = ParseDescription(kCanonical, "c.vxd");
    ImageBlocks image = BuildWithoutObjects(d);
    std::vector<std::string> problems;
    EXPECT_EQ(PrintDescription(RecoverDescription(image, &problems)), kCanonical);
    EXPECT_TRUE(problems.empty());
}

TEST(Description, StreamsHaveTheirRecordLayout) {
    WindowDescription w;
    w.classIndex = 1;
    w.properties = {{"Name", "W"}};
    w.controls = {{2, {{"Index", "-2147483648"}}}};
    EXPECT_EQ(EncodeWindowStream(w), (std::vector<uint8_t>{0x01, 0x01, 0x04, 'N', 'a', 'm', 'e', 0x01, 'W', 0x01, 0x02,
                                                           0x01, 0x05, 'I',  'n', 'd', 'e', 'x', 0x0B, '-', '2',  '1',
                                                           '4',  '7',  '4',  '8', '3', '6', '4', '8',  0x00}));
    Settings s;
    s.reservedWords[0] = 0x01020304;
    s.title = "T";
    EXPECT_EQ(EncodeSettingsStream(s),
              (std::vector<uint8_t>{0x00, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x01, 'T'}));
}

TEST(Description, SyntaxErrorsNameTheLine) {
    const char* cases[] = {
        "entry",
        "string s \"unterminated",
        "string s \"x\"\nstring s \"y\"",
        "window w { property \"a\" }",
        "window w { property \"a\" \"b\" }",  // no class
        "application a { class other \"x\" }",
        "application a { resource menubar { menu 0 \"\" \"\" 0 \"\" \"\" \"\" 0 0 } }",
        "import _x = \"\"",
        "word w 0x100000000",
        "string s \"\\q\"",
    };
    for (const char* c : cases) {
        try {
            ParseDescription(c, "bad.vxd");
            ADD_FAILURE() << c;
        } catch (const BuildError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad.vxd:", 0), 0u) << e.what();
        }
    }
}

TEST(Description, DamagedImagesAreReportedNotTrusted) {
    ImageBlocks good = BuildWithoutObjects(ParseDescription(kCanonical, "c.vxd"));
    // Cut the data block at every length; scramble every byte of it once.
    for (size_t n = 0; n < good.blocks[vx::image::kDataBlock].size(); n += 3) {
        ImageBlocks cut = good;
        cut.blocks[vx::image::kDataBlock].resize(n);
        std::vector<std::string> problems;
        EXPECT_NO_THROW(PrintDescription(RecoverDescription(cut, &problems))) << n;
    }
    for (size_t i = 0; i < good.blocks[vx::image::kDataBlock].size(); ++i) {
        ImageBlocks bad = good;
        bad.blocks[vx::image::kDataBlock][i] ^= 0xA5;
        std::vector<std::string> problems;
        EXPECT_NO_THROW(PrintDescription(RecoverDescription(bad, &problems))) << i;
    }
    ImageBlocks noData = good;
    noData.blocks[vx::image::kDataBlock].clear();
    std::vector<std::string> problems;
    RecoverDescription(noData, &problems);
    EXPECT_FALSE(problems.empty());
}

// Menu items nested n levels below their menu, one item per line.
std::string NestedMenus(int levels) {
    std::string text =
        "entry code+0x0\napplication a {\nresource menubar {\nmenu 0 \"M\" \"\" 0 \"\" \"\" \"\" 0 0 7 {\n";
    for (int level = 1; level <= levels; ++level)
        text += std::string("item 0 \"x\" \"\" 0 \"\" \"\" \"\" 0 ") + (level < levels ? "1 7 {\n" : "0 7\n");
    for (int level = 1; level < levels; ++level) text += "}\n";
    return text + "}\n}\n}\n";
}

int MenuDepth(const MenuEntry& m) {
    int deepest = 0;
    for (const MenuEntry& item : m.items) deepest = std::max(deepest, 1 + MenuDepth(item));
    return deepest;
}

// Nesting is limited by the same depth the runtime and the dumper read: the
// deepest accepted menu builds and dumps back; deeper ones are refused with
// the line of the first item too deep, however deep the text goes.
TEST(Description, MenusNestedTooDeepAreRefusedNamingTheLine) {
    Description d = ParseDescription(NestedMenus(32), "deep.vxd");
    std::vector<std::string> problems;
    Description back = RecoverDescription(BuildWithoutObjects(d), &problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(1u, back.items.size());
    EXPECT_EQ(32, MenuDepth(back.items[0].application.resources[0].menus[0]));
    for (int levels : {33, 40000}) {
        try {
            ParseDescription(NestedMenus(levels), "deep.vxd");
            ADD_FAILURE() << levels << " levels were accepted";
        } catch (const BuildError& e) {
            EXPECT_EQ(std::string(e.what()), "deep.vxd:37: menu items nested deeper than 32 levels");
        }
    }
}

LoadedImage FromContainer(const std::vector<uint8_t>& bytes) {
    vx::ImageBlockView views[vx::image::kBlockCount];
    LoadedImage loaded;
    loaded.complete = vx::SplitImageContainer(bytes.data(), bytes.size(), views);
    for (int i = 0; loaded.complete && i < vx::image::kBlockCount; ++i)
        loaded.image.blocks[size_t(i)].assign(views[i].bytes, views[i].bytes + views[i].size);
    return loaded;
}

// A dump is a description whatever the image holds: names with control
// characters from a damaged link block stay inside their comment line.
TEST(Description, DumpsOfDamagedLinkBlocksStillParse) {
    const std::vector<uint8_t> cases[] = {
        // A chain record whose one-byte name is a line feed, its chain outside the code block.
        {0, 0, 0, 0, 8, 0, 0, 0, 0x00, 0x01, 0x00, 0x00, 0x0a, 0x64, 0x01, 0x0a, 0, 0, 0, 0, 0, 0, 0, 0},
        // Two records sharing one chain whose second site loops back.
        {8, 0, 0, 0,    0x90, 0x90, 0x90, 0x90, 4, 0, 0,   0, 14, 0, 0, 0, 1, 4, 0,
         0, 0, 1, '\r', 1,    4,    0,    0,    0, 1, '#', 0, 0,  0, 0, 0, 0, 0, 0},
    };
    for (const std::vector<uint8_t>& bytes : cases) {
        std::string dump = DumpImage(FromContainer(bytes));
        EXPECT_NE(std::string::npos, dump.find("# problem: the chain of ")) << dump;
        EXPECT_NO_THROW(ParseDescription(dump, "dump")) << dump;
    }
}

// Data words that each refer to the next, every one with its data fixup:
// every word is a root, and each is found as a word item of its own.
TEST(Description, DumpFindsEveryWordOfALongReferenceChain) {
    constexpr uint32_t kWords = 32768;
    ImageBlocks image;
    std::vector<uint8_t>& data = image.blocks[vx::image::kDataBlock];
    data.resize(kWords * 4);
    std::vector<DataFixup> fixups;
    for (uint32_t i = 2; i < kWords; ++i) {
        vx::image::WriteLE32(data.data() + 4 * i, 4 * ((i + 1) % kWords < 2 ? 2 : (i + 1) % kWords));
        fixups.push_back({4 * i, FixupKind::kData});
    }
    image.blocks[vx::image::kFixupBlock] = EncodeFixups(fixups);
    std::vector<std::string> problems;
    Description d = RecoverDescription(image, &problems);
    EXPECT_EQ(kWords - 2, d.items.size());
}

}  // namespace
}  // namespace vx::imagebuilder
