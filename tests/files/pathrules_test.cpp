/*
 * Checks the pure path rules on Windows-style strings, with no file system involved. The rules
 * split a path into volume, directory and leaf, find its parent, and resolve names against a base
 * folder. They also build child, renamed and transfer targets, compare names, and copy text into a
 * fixed C buffer.
 */
#include "runtime/files/pathrules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vx::path;

// One expected split per absolute path; parent is what ParentPath returns for the same input.
struct SplitCase {
    const char* path;
    const char* volume;
    const char* directory;
    const char* leaf;
    const char* parent;
};

TEST(PathRules, SplitAndParent) {
    // The volume keeps its backslash only when a directory follows ("C:\" before Data, but "C:"
    // before a bare x.txt). A drive root, with or without its backslash, is its own leaf and its
    // own parent. A UNC path keeps the leading double backslash as its volume.
    const SplitCase cases[] = {
        {"C:\\Data\\Sub\\x.txt", "C:\\", "Data\\Sub\\", "x.txt", "C:\\Data\\Sub"},
        {"C:\\x.txt", "C:", "", "x.txt", "C:"},
        {"\\\\srv\\share\\f", "\\\\", "srv\\share\\", "f", "\\\\srv\\share"},
        {"\\\\srv", "\\", "", "srv", "\\"},
        {"C:", "C:", "", "C:", "C:"},
        {"C:\\", "C:", "", "C:", "C:"},
        {"Z:\\tmp\\a", "Z:\\", "tmp\\", "a", "Z:\\tmp"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        const PathParts parts = Split(c.path);
        EXPECT_FALSE(parts.relative);
        EXPECT_EQ(parts.volume, c.volume);
        EXPECT_EQ(parts.directory, c.directory);
        EXPECT_EQ(parts.leaf, c.leaf);
        EXPECT_EQ(ParentPath(c.path), c.parent);
    }
}

TEST(PathRules, RelativeTextIsBothDirectoryAndLeaf) {
    const PathParts parts = Split("Sub\\x.txt");
    EXPECT_TRUE(parts.relative);
    EXPECT_EQ(parts.volume, "");
    EXPECT_EQ(parts.directory, "Sub\\x.txt");
    EXPECT_EQ(parts.leaf, "Sub\\x.txt");
}

TEST(PathRules, CurrentPathDropsOneTrailingBackslash) {
    EXPECT_EQ(CurrentPath("C:\\Temp\\"), "C:\\Temp");
    // Only one backslash is dropped, so a doubled one leaves one behind.
    EXPECT_EQ(CurrentPath("C:\\Temp\\\\"), "C:\\Temp\\");
    EXPECT_EQ(CurrentPath("C:\\Temp"), "C:\\Temp");
    EXPECT_EQ(CurrentPath(""), "");
}

TEST(PathRules, Resolution) {
    const struct {
        const char* name;
        const char* full;
    } cases[] = {
        {"Output.txt", "C:\\Apps\\Output.txt"},
        {"Missing\\x.txt", "C:\\Apps\\Missing\\x.txt"},
        {"", "C:\\Apps\\"},
        {"D:\\other\\y", "D:\\other\\y"},
        {"D:y", "D:y"},
        {"\\\\srv\\share", "\\\\srv\\share"},
        {"\\root\\z", "C:\\root\\z"},
    };
    // Against C:\Apps, a relative name is joined even when its folder does not exist, and an empty
    // name yields the base with a trailing backslash. A drive-relative D:y and a UNC path come
    // back unchanged, and a rooted \root\z takes the base's drive.
    for (const auto& c : cases) EXPECT_EQ(ResolveAgainst("C:\\Apps", c.name), c.full) << c.name;
}

TEST(PathRules, ChildRenameAndTransferTargets) {
    EXPECT_EQ(ChildPath("C:\\Data", "a"), "C:\\Data\\a");
    EXPECT_EQ(ChildPath("C:\\Data\\", "a"), "C:\\Data\\a");
    EXPECT_EQ(RenamedPath("C:\\Data\\old.txt", "new.txt"), "C:\\Data\\new.txt");
    EXPECT_EQ(RenamedPath("C:\\old.txt", "new.txt"), "C:\\new.txt");
    // A new name that is a full path replaces the old path instead of being joined to the old
    // folder.
    EXPECT_EQ(RenamedPath("C:\\Data\\old.txt", "D:\\x.txt"), "D:\\x.txt");
    // The flag chooses between a destination folder that receives the source's leaf (true) and a
    // destination taken as the full target path (false).
    EXPECT_EQ(TransferTarget("C:\\a\\f.txt", "C:\\b", true), "C:\\b\\f.txt");
    EXPECT_EQ(TransferTarget("C:\\a\\f.txt", "C:\\b\\g.txt", false), "C:\\b\\g.txt");
}

TEST(PathRules, DriveRootsAndNames) {
    EXPECT_TRUE(IsDriveRoot("D:"));
    EXPECT_FALSE(IsDriveRoot("D:\\x"));
    // Names compare without regard to case, but a name one character shorter does not match.
    EXPECT_TRUE(SameName("C:\\DATA", "c:\\data"));
    EXPECT_FALSE(SameName("C:\\DATA", "c:\\dat"));
}

TEST(PathRules, CopyToBufferNeverOverruns) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // With an 8-byte buffer at most 7 characters are copied and the eighth byte becomes the NUL.
    // The return value counts the characters copied, not the 300 of the source.
    EXPECT_EQ(CopyToBuffer(std::string(300, 'n'), buffer, sizeof buffer), 7u);
    EXPECT_EQ(buffer[7], '\0');
    EXPECT_EQ(CopyToBuffer("ab", buffer, sizeof buffer), 2u);
    EXPECT_STREQ(buffer, "ab");
}

}  // namespace
