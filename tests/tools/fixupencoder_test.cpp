// Fixup words: skips and runs within their limits, in data-block order.
#include "tools/imagebuilder/fixupencoder.h"

#include <gtest/gtest.h>

#include "tools/imagebuilder/builderror.h"

namespace vx::imagebuilder {
namespace {

// Pairs bytes little-endian into 16-bit words; an odd trailing byte is dropped.
std::vector<uint16_t> Words(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> w;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) w.push_back(uint16_t(bytes[i] | bytes[i + 1] << 8));
    return w;
}

// The expected skips give 4096 + 1348 = 5444 bytes, and a one-word code run at 5444 follows.
TEST(FixupEncoder, LongGapBecomesSeveralSkips) {
    // 5444 bytes of gap: a 4096-byte skip and a 1348-byte skip.
    EXPECT_EQ(Words(EncodeFixups({{5444, FixupKind::kCode}})), (std::vector<uint16_t>{0x8FFF, 0x8543, 0x4000}));
}

// 600 consecutive data words come out as one run of 512 and one of 88.
TEST(FixupEncoder, LongRunSplitsAt512Words) {
    std::vector<DataFixup> run;
    for (uint32_t i = 0; i < 600; ++i) run.push_back({i * 4, FixupKind::kData});
    EXPECT_EQ(Words(EncodeFixups(run)), (std::vector<uint16_t>{0x43FF, 0x4257}));
}

TEST(FixupEncoder, KindsAndGapsEndRunsAndOrderIsSorted) {
    // The input is unsorted. After sorting, the code word at 0 is its own run, the data words at
    // 4, 8 and 12 form one run, and a one-byte skip from 16 reaches the code word at 17.
    std::vector<DataFixup> fixups = {{12, FixupKind::kData},
                                     {0, FixupKind::kCode},
                                     {4, FixupKind::kData},
                                     {8, FixupKind::kData},
                                     {17, FixupKind::kCode}};
    EXPECT_EQ(Words(EncodeFixups(fixups)), (std::vector<uint16_t>{0x4000, 0x4202, 0x8000, 0x4000}));
}

TEST(FixupEncoder, NoFixupsGiveAnEmptyBlock) { EXPECT_TRUE(EncodeFixups({}).empty()); }

TEST(FixupEncoder, OverlappingWordsAreRefused) {
    // A data word at offset 2 overlaps the 4-byte word that starts at 0.
    EXPECT_THROW(EncodeFixups({{0, FixupKind::kCode}, {2, FixupKind::kData}}), BuildError);
}

}  // namespace
}  // namespace vx::imagebuilder
