// folderpick's conversion of a shell item to a path in this process's code
// page: whole or not at all. (The shell's own conversion cuts a path that
// does not fit and leaves it without a NUL; under a two-byte code page a
// folder of 172 characters already needs 333 bytes.)
#include "plugins/folderpick/win32/shellpath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct ItemCase {
    const char* name;
    int size;  // the buffer's bytes
    int expected;
    const char* expectedPath;
};

class ShellItemPathTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ShellItemPathTest, AnswersTheWholePathOrNone) {
    const ItemCase& c = GetParam();
    LPITEMIDLIST item = ILCreateFromPathA("C:\\windows");
    ASSERT_NE(item, nullptr);
    char path[300];
    std::memset(path, '#', sizeof path);
    EXPECT_EQ(ShellItemPath(item, path, c.size), c.expected);
    EXPECT_STREQ(path, c.expectedPath);
    ILFree(item);
}

INSTANTIATE_TEST_SUITE_P(Buffers, ShellItemPathTest,
                         ::testing::Values(ItemCase{"Roomy", 260, 1, "C:\\windows"},
                                           ItemCase{"ExactlyWithItsNul", 11, 1, "C:\\windows"},
                                           ItemCase{"OneByteShort", 10, 0, ""},
                                           ItemCase{"OneByte", 1, 0, ""}),
                         [](const ::testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

TEST(ShellItemPath, ItemsWithoutAFileSystemPathGiveNone) {
    char path[MAX_PATH];
    std::memset(path, '#', sizeof path);
    EXPECT_EQ(ShellItemPath(nullptr, path, sizeof path), 0);
    EXPECT_STREQ(path, "");

    LPITEMIDLIST computer = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
    std::memset(path, '#', sizeof path);
    EXPECT_EQ(ShellItemPath(computer, path, sizeof path), 0);
    EXPECT_STREQ(path, "");
    ILFree(computer);

    EXPECT_EQ(ShellItemPath(nullptr, nullptr, 0), 0);
}

}  // namespace
