// Finding and filling the locator resource in a real PE file.
#include "tools/imagebuilder/peresource.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/core/image/imagecontainer.h"
#include "runtime/core/image/imageformat.h"
#include "runtime/core/image/resourcestore.h"
#include "tools/imagebuilder/builderror.h"
#include "tools/imagebuilder/fileio.h"
#include "tools/imagebuilder/imagefile.h"

namespace vx::imagebuilder {
namespace {

// A prebuilt executable that holds the placeholder locator resource.
const std::string kExe = std::string(VX_FIXTURE_OBJECTS) + "/locator.exe";

// A minimal four-block image, used only to check where the container and the store are placed.
ImageBlocks SmallImage() {
    ImageBlocks image;
    image.blocks[0] = {0xC3};
    image.blocks[1] = {};
    image.blocks[2] = {0, 0, 0, 0, 0, 0, 0, 0};
    image.blocks[3] = {0x00, 0x40};
    return image;
}

TEST(PeResource, FindsThePlaceholderLocator) {
    std::vector<uint8_t> exe = ReadWholeFile(kExe);
    LocatorPlace place = FindLocatorResource(exe, kExe);
    // The resource must be large enough for a full locator, and it must still hold its placeholder
    // bytes.
    ASSERT_GE(place.size, vx::image::kLocatorSize);
    EXPECT_EQ(std::memcmp(exe.data() + place.fileOffset, "PICK", 4), 0);
}

TEST(PeResource, EmbeddedImageIsFoundThroughTheLocator) {
    std::string out = std::string(::testing::TempDir()) + "/pe_embedded.exe";
    // The final false means the locator is filled in rather than left as the placeholder.
    WriteEmbeddedImage(kExe, out, SmallImage(), {}, false);
    std::vector<uint8_t> original = ReadWholeFile(kExe);
    std::vector<uint8_t> written = ReadWholeFile(out);
    LocatorPlace place = FindLocatorResource(written, out);
    uint32_t store = 0;
    uint32_t offset = ReadImageLocator(written.data() + place.fileOffset, place.size, &store);
    // The container is appended after the original file, so its offset equals the original size.
    EXPECT_EQ(offset, original.size());
    // With no store bytes given, the locator records that there is no resource store.
    EXPECT_EQ(store, vx::image::kNoResourceStore);
    ImageBlockView views[4];
    ASSERT_TRUE(SplitImageContainer(written.data() + offset, written.size() - offset, views));
    EXPECT_EQ(views[0].size, 1u);
    // The last block ends exactly at the end of the file, so nothing follows the container.
    EXPECT_EQ(views[3].bytes + views[3].size, written.data() + written.size());
}

TEST(PeResource, ResourceStoreFollowsTheImage) {
    std::string out = std::string(::testing::TempDir()) + "/pe_store.exe";
    const std::vector<uint8_t> store = vx::image::BuildResourceStore({{'c', 'u', 'r'}});
    WriteEmbeddedImage(kExe, out, SmallImage(), store, false);
    std::vector<uint8_t> written = ReadWholeFile(out);
    LocatorPlace place = FindLocatorResource(written, out);
    uint32_t storeOffset = 0;
    uint32_t offset = ReadImageLocator(written.data() + place.fileOffset, place.size, &storeOffset);
    // The store is placed right after the container: its offset is the container offset plus the
    // container's byte count.
    EXPECT_EQ(storeOffset, offset + ContainerBytes(SmallImage()).size());
    // The store must end the file with no trailing bytes.
    ASSERT_EQ(storeOffset + store.size(), written.size());
    vx::image::StoreEntry entry;
    // The one entry given to BuildResourceStore is looked up as entry 1.
    ASSERT_TRUE(vx::image::FindStoreEntry(written.data() + storeOffset, store.size(), 1, &entry));
    EXPECT_EQ(std::string(entry.bytes, entry.bytes + entry.size), "cur");
}

TEST(PeResource, KeepPlaceholderLeavesTheLocatorAlone) {
    std::string out = std::string(::testing::TempDir()) + "/pe_placeholder.exe";
    // With true, the locator bytes stay as they are, but the container is still appended.
    WriteEmbeddedImage(kExe, out, SmallImage(), {}, true);
    std::vector<uint8_t> written = ReadWholeFile(out);
    LocatorPlace place = FindLocatorResource(written, out);
    EXPECT_EQ(std::memcmp(written.data() + place.fileOffset, "PICK", 4), 0);
    // The file grows by exactly the container size, and no store is added.
    EXPECT_EQ(written.size(), ReadWholeFile(kExe).size() + ContainerBytes(SmallImage()).size());
}

TEST(PeResource, DamagedExecutablesAreRefused) {
    std::vector<uint8_t> exe = ReadWholeFile(kExe);
    // Truncations that cut headers or the resource directory.
    for (size_t n : {size_t(0), size_t(2), size_t(0x40), size_t(0x100)}) {
        std::vector<uint8_t> cut(exe.begin(), exe.begin() + long(n));
        try {
            FindLocatorResource(cut, "cut.exe");
            // Reached only if a truncated file was accepted.
            ADD_FAILURE() << "truncated at " << n;
        } catch (const BuildError&) {}
    }
    // An object file has no executable headers and must be refused as well.
    EXPECT_THROW(FindLocatorResource(ReadWholeFile(std::string(VX_FIXTURE_OBJECTS) + "/hello.o"), "hello.o"),
                 BuildError);
}

}  // namespace
}  // namespace vx::imagebuilder
