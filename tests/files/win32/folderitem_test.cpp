// Folder items and streams on real files under Wine: on the C: drive of the
// test prefix (its temporary folder) and on a Z: path of the Linux file
// system (beside the test program).
#include "runtime/files/folderitem.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/files/filetypes.h"
#include "runtime/files/legacyfile.h"
#include "runtime/files/mediaservices.h"
#include "runtime/files/streams.h"
#include "runtime/services/date.h"
#include "tests/support/stringhandles.h"

namespace {

using namespace vx;

// Creates or truncates the file and writes all bytes in one call. The ASSERT returns only from
// this helper, so the calling test goes on.
void WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

std::string ReadBytes(const std::string& path) {
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // A missing file reads as the text <missing>, which can never equal expected file contents.
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    // The string is sized by the low 32 bits of the file size.
    std::string bytes(GetFileSize(h, nullptr), '\0');
    DWORD got = 0;
    ReadFile(h, &bytes[0], DWORD(bytes.size()), &got, nullptr);
    CloseHandle(h);
    return bytes;
}

// Deletes a folder tree bottom-up and then the folder itself. It runs before and after each test,
// and a folder that does not exist simply yields an empty search.
void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            const std::string child = path + "\\" + name;
            // Attributes are reset before deleting, so entries whose attributes a test changed can
            // still be removed.
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(h, &data));
        FindClose(h);
    }
    RemoveDirectoryA(path.c_str());
}

// A fresh folder per test, on C: or on Z:.
class FolderItemTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string base;
        // True puts the folder beside the program (the Z: path), false under the temporary folder
        // on C:.
        if (GetParam()) {
            base = ApplicationFolder();
        } else {
            char temp[MAX_PATH];
            GetTempPathA(MAX_PATH, temp);
            // GetTempPathA ends its result with a backslash; dropping it lets the root be joined
            // with a backslash below.
            base = std::string(temp).substr(0, std::strlen(temp) - 1);
        }
        // The process id keeps runs in separate processes from sharing a folder.
        root_ = base + "\\folderitem_test_" + std::to_string(GetCurrentProcessId());
        // As in a running application: this thread's writes are collected.
        SetFlushingThread(GetCurrentThreadId());
        // Removing first clears anything left by an earlier run that stopped before TearDown.
        RemoveTree(root_);
        ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr)) << root_;
    }
    void TearDown() override {
        // Every object passed through Keep is unlocked here, so a test that ends early on a failed
        // ASSERT still releases them.
        for (ObjectHandle o : objects_) RuntimeUnlockObject(o);
        RemoveTree(root_);
    }
    // Null results are not recorded, so Keep can wrap calls that are expected to fail.
    ObjectHandle Keep(ObjectHandle o) {
        if (o) objects_.push_back(o);
        return o;
    }
    ObjectHandle ItemAt(const std::string& path) { return Keep(FolderItemFromPath(path.c_str())); }
    std::string PathOf(ObjectHandle o) { return Take(VEXApathFromFolderItem(o)); }

    std::string root_;
    std::vector<ObjectHandle> objects_;
};

TEST_P(FolderItemTest, PathPropertiesOnRealFiles) {
    CreateDirectoryA((root_ + "\\Data").c_str(), nullptr);
    CreateDirectoryA((root_ + "\\Data\\Sub").c_str(), nullptr);
    WriteBytes(root_ + "\\Data\\Sub\\x.txt", "hello");
    // A trailing backslash names the folder itself. A wildcard pattern reports as existing with
    // the matching file's length. A missing file still has a name and a parent, and its length is
    // 0.
    const struct {
        std::string path;
        const char* name;
        std::string parent;
        bool exists, directory;
        int length;
    } cases[] = {
        {root_ + "\\Data\\Sub\\x.txt", "x.txt", root_ + "\\Data\\Sub", true, false, 5},
        {root_ + "\\Data\\Sub\\", "Sub", root_ + "\\Data", true, true, 0},               // trailing backslash
        {root_ + "\\Data\\Sub\\*.txt", "*.txt", root_ + "\\Data\\Sub", true, false, 5},  // a pattern
        {root_ + "\\Data\\none.txt", "none.txt", root_ + "\\Data", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ObjectHandle item = ItemAt(c.path);
        EXPECT_EQ(Take(fileNameGetter(item, 0)), c.name);
        ObjectHandle parent = Keep(fileParentGetter(item, 0));
        // Every case, even the missing file, must produce a parent item.
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(PathOf(parent), c.parent);
        EXPECT_EQ(fileExistsGetter(item, 0), c.exists);
        EXPECT_EQ(fileDirectoryGetter(item, 0), c.directory);
        EXPECT_EQ(fileLengthGetter(item, 0), c.length);
        // Visible holds for the missing file too.
        EXPECT_TRUE(fileVisibleGetter(item, 0));
    }
    // A child is built from the path alone and need not exist.
    ObjectHandle child = Keep(FolderItemChild(ItemAt(root_ + "\\Data"), NewText("a")));
    EXPECT_EQ(PathOf(child), root_ + "\\Data\\a");
    EXPECT_FALSE(fileExistsGetter(child, 0));
}

TEST_P(FolderItemTest, DriveRootsAndVolumes) {
    ObjectHandle c = ItemAt("C:");
    // A drive root has no parent and keeps C: as its name.
    EXPECT_EQ(fileParentGetter(c, 0), nullptr);
    EXPECT_EQ(Take(fileNameGetter(c, 0)), "C:");
    EXPECT_TRUE(fileExistsGetter(c, 0));
    ObjectHandle missing = ItemAt("Q:");
    // The absent drive Q: still reports as a directory, but not as existing.
    EXPECT_TRUE(fileDirectoryGetter(missing, 0));
    EXPECT_FALSE(fileExistsGetter(missing, 0));
    // At least two volumes are expected, getVolume(0) is C:, and an index equal to the count is
    // past the end.
    EXPECT_GE(getVolumeCount(), 2);
    EXPECT_EQ(PathOf(Keep(getVolume(0))), "C:");
    EXPECT_EQ(getVolume(getVolumeCount()), nullptr);
}

// The current directory is moved to the test folder to show that names resolve against the
// application folder, not the current directory. It is restored before any ASSERT could end the
// test early.
TEST_P(FolderItemTest, ResolutionAgainstTheApplicationFolder) {
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(root_.c_str());
    StringHandle name = NewText("Output.txt");
    ObjectHandle output = Keep(RuntimeGetFolderItem(name));
    RuntimeUnlockString(name);
    name = NewText("Missing\\x.txt");
    // Unlike the pure path rules, a relative name inside a missing folder gives null here.
    EXPECT_EQ(RuntimeGetFolderItem(name), nullptr);
    RuntimeUnlockString(name);
    // A null name gives the application folder itself.
    ObjectHandle base = Keep(RuntimeGetFolderItem(nullptr));
    name = NewText(root_ + "\\new.txt");
    ObjectHandle absolute = Keep(RuntimeGetFolderItem(name));
    RuntimeUnlockString(name);
    SetCurrentDirectoryA(previous);

    ASSERT_NE(output, nullptr);
    EXPECT_EQ(PathOf(output), ApplicationFolder() + "\\Output.txt");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(PathOf(base), ApplicationFolder());
    ASSERT_NE(absolute, nullptr);
    EXPECT_EQ(PathOf(absolute), root_ + "\\new.txt");
    // An item without a path stands for the application folder.
    ObjectHandle unset = Keep(CreateInstance(FolderItemClass()));
    EXPECT_EQ(PathOf(unset), ApplicationFolder());
}

TEST_P(FolderItemTest, ListingAndItsCache) {
    for (const char* n : {"a.txt", "b.txt"}) WriteBytes(root_ + "\\" + n, n);
    ObjectHandle folder = ItemAt(root_);
    ASSERT_EQ(fileCountGetter(folder, 0), 2);
    std::vector<std::string> names;
    // Items are numbered from 1, and the listing order is not fixed, so the names are sorted
    // before comparing.
    for (int i = 1; i <= 2; ++i) names.push_back(Take(fileNameGetter(Keep(FolderItemItem(folder, i)), 0)));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
    // The held listing does not see a new file ...
    WriteBytes(root_ + "\\c.txt", "c");
    EXPECT_EQ(FolderItemItem(folder, 3), nullptr);
    // ... but after a nil answer the folder is read again.
    EXPECT_NE(Keep(FolderItemItem(folder, 3)), nullptr);
    // Index 0 is below the range and gives null.
    EXPECT_EQ(FolderItemItem(folder, 0), nullptr);
    EXPECT_EQ(fileCountGetter(folder, 0), 3);
}

TEST_P(FolderItemTest, AttributesAndDates) {
    WriteBytes(root_ + "\\f.txt", "x");
    ObjectHandle item = ItemAt(root_ + "\\f.txt");
    // Locked and Visible are each set to 1 or 0 and read back from the file.
    fileLockedSetter(item, 0, 1);
    EXPECT_TRUE(fileLockedGetter(item, 0));
    fileLockedSetter(item, 0, 0);
    EXPECT_FALSE(fileLockedGetter(item, 0));
    fileVisibleSetter(item, 0, 0);
    EXPECT_FALSE(fileVisibleGetter(item, 0));
    fileVisibleSetter(item, 0, 1);
    EXPECT_TRUE(fileVisibleGetter(item, 0));

    ObjectHandle date = Keep(CreateInstance(DateClass()));
    // Fields 0 to 5 are set by index and must all come back unchanged after passing through the
    // file's modification date.
    const int fields[] = {2001, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) dateFieldSetter(date, i, fields[i]);
    fileModificationDateSetter(item, 0, date);
    ObjectHandle back = Keep(fileModificationDateGetter(item, 0));
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(dateFieldGetter(back, i), fields[i]) << "field " << i;
    EXPECT_NE(Keep(fileCreationDateGetter(item, 0)), nullptr);
    // A missing file has no modification date.
    EXPECT_EQ(fileModificationDateGetter(ItemAt(root_ + "\\none"), 0), nullptr);
}

TEST_P(FolderItemTest, CopyMoveRenameDelete) {
    CreateDirectoryA((root_ + "\\dest").c_str(), nullptr);
    WriteBytes(root_ + "\\f.txt", "data");
    ObjectHandle file = ItemAt(root_ + "\\f.txt");
    ObjectHandle dest = ItemAt(root_ + "\\dest");
    // Copying to a folder keeps the file's name; copying to a file path uses that path.
    FolderItemCopyFileTo(file, dest);
    EXPECT_EQ(ReadBytes(root_ + "\\dest\\f.txt"), "data");
    FolderItemCopyFileTo(file, ItemAt(root_ + "\\copy.txt"));
    EXPECT_EQ(ReadBytes(root_ + "\\copy.txt"), "data");

    StringHandle name = NewText("renamed.txt");
    // Setting Name renames the file on disk and moves the item's path to the new name.
    fileNameSetter(file, 0, name);
    RuntimeUnlockString(name);
    EXPECT_EQ(PathOf(file), root_ + "\\renamed.txt");
    EXPECT_EQ(ReadBytes(root_ + "\\renamed.txt"), "data");

    FolderItemMoveFileTo(file, ItemAt(root_ + "\\dest\\moved.txt"));
    EXPECT_EQ(PathOf(file), root_ + "\\renamed.txt");  // the item keeps its path
    EXPECT_FALSE(fileExistsGetter(file, 0));
    EXPECT_EQ(ReadBytes(root_ + "\\dest\\moved.txt"), "data");

    ObjectHandle folder = ItemAt(root_ + "\\made");
    // CreateAsFolder makes the folder, and Delete removes an empty folder as well as a file.
    FolderItemCreateAsFolder(folder);
    EXPECT_TRUE(fileDirectoryGetter(folder, 0));
    FolderItemDelete(folder);
    EXPECT_FALSE(fileExistsGetter(folder, 0));
    FolderItemDelete(ItemAt(root_ + "\\copy.txt"));
    EXPECT_FALSE(fileExistsGetter(ItemAt(root_ + "\\copy.txt"), 0));
}

TEST_P(FolderItemTest, TextStreamsOnDisk) {
    ObjectHandle item = ItemAt(root_ + "\\t.txt");
    ObjectHandle out = FolderItemCreateTextFile(item);
    ASSERT_NE(out, nullptr);
    // WriteLine ends each line with CR LF, the empty line included.
    for (const char* line : {"1", "22", ""}) {
        StringHandle s = NewText(line);
        TextOutputStreamWriteLine(out, s);
        RuntimeUnlockString(s);
    }
    TextOutputStreamClose(out);
    TextOutputStreamWriteLine(out, nullptr);  // closed: nothing happens
    RuntimeUnlockObject(out);
    // Appending continues after the bytes the closed stream wrote, and Write adds no line end.
    ObjectHandle append = FolderItemAppendTextFile(item);
    StringHandle tail = NewText("tail");
    TextOutputStreamWrite(append, tail);
    RuntimeUnlockString(tail);
    RuntimeUnlockObject(append);  // the destructor closes the file
    EXPECT_EQ(ReadBytes(root_ + "\\t.txt"), "1\r\n22\r\n\r\ntail");

    ObjectHandle in = FolderItemOpenTextFile(item);
    ASSERT_NE(in, nullptr);
    std::vector<std::string> lines;
    while (!TextInputStreamEOF(in, 0)) lines.push_back(Take(TextInputStreamReadLine(in)));
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "22", "", "tail"}));
    // After the last line a read gives null.
    EXPECT_EQ(TextInputStreamReadLine(in), nullptr);
    TextInputStreamClose(in);
    // Once closed, EOF reports false, as TextAtEnd does for a reader without a file.
    EXPECT_FALSE(TextInputStreamEOF(in, 0));
    RuntimeUnlockObject(in);

    // Append to a file that does not exist creates it.
    ObjectHandle fresh = FolderItemAppendTextFile(ItemAt(root_ + "\\fresh.txt"));
    ASSERT_NE(fresh, nullptr);
    RuntimeUnlockObject(fresh);
    EXPECT_EQ(ReadBytes(root_ + "\\fresh.txt"), "");
}

TEST_P(FolderItemTest, OpeningFailures) {
    WriteBytes(root_ + "\\gone.txt", "x");
    ObjectHandle gone = ItemAt(root_ + "\\gone.txt");
    DeleteFileA((root_ + "\\gone.txt").c_str());  // vanished after it was chosen
    EXPECT_EQ(FolderItemOpenTextFile(gone), nullptr);
    EXPECT_EQ(FolderItemOpenBinaryFile(gone, 0), nullptr);
    ObjectHandle nowhere = ItemAt(root_ + "\\no folder\\x.txt");
    // A path inside a missing folder can be neither created nor appended to.
    EXPECT_EQ(FolderItemCreateTextFile(nowhere), nullptr);
    EXPECT_EQ(FolderItemCreateBinaryFile(nowhere, nullptr), nullptr);
    EXPECT_EQ(FolderItemAppendTextFile(nowhere), nullptr);
    EXPECT_EQ(FolderItemOpenTextFile(nullptr), nullptr);
}

// The same 10 MiB line as the in-memory test, read through a disk file ending in CR LF.
TEST_P(FolderItemTest, TenMegabyteLineOnDisk) {
    const std::string big(10 * 1024 * 1024, 'n');
    WriteBytes(root_ + "\\big.txt", big + "\r\nend");
    ObjectHandle in = FolderItemOpenTextFile(ItemAt(root_ + "\\big.txt"));
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(Take(TextInputStreamReadLine(in)), big);
    EXPECT_EQ(Take(TextInputStreamReadLine(in)), "end");
    EXPECT_TRUE(TextInputStreamEOF(in, 0));
    RuntimeUnlockObject(in);
}

TEST_P(FolderItemTest, BinaryStreamOnDisk) {
    ObjectHandle item = ItemAt(root_ + "\\b.bin");
    ObjectHandle b = FolderItemCreateBinaryFile(item, nullptr);
    ASSERT_NE(b, nullptr);
    // With no property set this short is written big-endian (00 01), as the final bytes show.
    BinaryStreamWriteShort(b, 1);
    ClassObject* cls = BinaryStreamClass();
    const PropertyRecord* little = FindProperty(cls, "LittleEndian", 12);
    ASSERT_NE(little, nullptr);
    // The property is set through its setter record, and 1 turns little-endian on.
    reinterpret_cast<void (*)(ObjectHandle, int32_t, uint8_t)>(little->setter)(b, 0, 1);
    BinaryStreamWriteShort(b, 1);
    BinaryStreamWriteDouble(b, 2.5);
    // Two shorts and a double make 2 + 2 + 8 = 12 bytes, with the position at the end.
    EXPECT_EQ(BinaryStreamGetLength(b, 0), 12);
    EXPECT_TRUE(BinaryStreamEOF(b, 0));
    // From position 2 the little-endian short and the double read back as written.
    BinaryStreamSetPosition(b, 0, 2);
    EXPECT_EQ(BinaryStreamReadShort(b), 1);
    EXPECT_EQ(BinaryStreamReadDouble(b), 2.5);
    BinaryStreamSetLength(b, 0, 3);
    EXPECT_EQ(BinaryStreamGetLength(b, 0), 3);
    EXPECT_EQ(BinaryStreamGetPosition(b, 0), 12);  // the position stays
    BinaryStreamClose(b);
    // After Close, length and position read 0, EOF is true and reads give 0.
    EXPECT_EQ(BinaryStreamGetLength(b, 0), 0);
    EXPECT_EQ(BinaryStreamGetPosition(b, 0), 0);
    EXPECT_TRUE(BinaryStreamEOF(b, 0));
    EXPECT_EQ(BinaryStreamReadLong(b), 0);
    RuntimeUnlockObject(b);
    // Cutting the file to 3 bytes keeps the big-endian 00 01 and the first byte of the
    // little-endian short.
    EXPECT_EQ(ReadBytes(root_ + "\\b.bin"), std::string("\0\1\1", 3));
}

// Lines written to a created file are collected: they reach the file when
// the buffer fills, at FlushPendingWrites and at the close, in order; the
// stream's position counts them all along. A thread other than the flushing
// one writes straight through.
TEST_P(FolderItemTest, CollectedWritesReachTheFile) {
    const std::string path = root_ + "\\out.txt";
    ObjectHandle out = FolderItemCreateTextFile(ItemAt(path));
    ASSERT_NE(out, nullptr);
    std::string expected;
    StringHandle line = NewText("12345\t678");
    for (int i = 0; i < 3000; ++i) {  // 36 KB: the buffer fills twice
        TextOutputStreamWriteLine(out, line);
        expected += "12345\t678\r\n";
    }
    RuntimeUnlockString(line);
    const std::string written = ReadBytes(path);
    // At least 16000 bytes came from full buffers, but not all of them, and what arrived is a
    // prefix of the expected text. Comparing with == inside EXPECT_TRUE keeps a failure from
    // printing both long strings.
    EXPECT_GE(written.size(), 16000u);
    EXPECT_LT(written.size(), expected.size());
    EXPECT_TRUE(written == expected.substr(0, written.size()));
    FlushPendingWrites();
    EXPECT_TRUE(ReadBytes(path) == expected);

    const std::string big(20000, 'b');  // larger than the buffer: written at once
    StringHandle small = NewText("s"), large = NewText(big);
    TextOutputStreamWrite(out, small);
    TextOutputStreamWrite(out, large);
    expected += "s" + big;
    // The small write that came just before reached the file too, ahead of the large one, so the
    // order holds.
    EXPECT_TRUE(ReadBytes(path) == expected);

    struct Writer {
        ObjectHandle out;
        static DWORD WINAPI Run(void* self) {
            StringHandle text = NewText("from a thread");
            TextOutputStreamWrite(static_cast<Writer*>(self)->out, text);
            RuntimeUnlockString(text);
            return 0;
        }
    } writer{out};
    // The second thread is not the flushing one, so its text goes straight to the file.
    HANDLE thread = CreateThread(nullptr, 0, Writer::Run, &writer, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    expected += "from a thread";
    EXPECT_TRUE(ReadBytes(path) == expected);

    // Opening the file in this process first writes what was collected.
    TextOutputStreamWrite(out, small);
    expected += "s";
    ObjectHandle in = FolderItemOpenBinaryFile(ItemAt(path), 0);
    ASSERT_NE(in, nullptr);
    // Asking for one byte more than expected shows that nothing follows the collected text.
    EXPECT_TRUE(Take(BinaryStreamRead(in, int32_t(expected.size()) + 1)) == expected);
    RuntimeUnlockObject(in);

    TextOutputStreamWrite(out, small);
    RuntimeUnlockString(small);
    RuntimeUnlockString(large);
    RuntimeUnlockObject(out);  // the destructor closes the file
    EXPECT_TRUE(ReadBytes(path) == expected + "s");
}

// What a folder item does by name sees every line written before it, while
// the stream that wrote them stays open: each case writes one more line and
// then checks what the operation saw.
TEST_P(FolderItemTest, OperationsByNameSeeCollectedWrites) {
    const std::string path = root_ + "\\seen.txt";
    ObjectHandle item = ItemAt(path);
    ObjectHandle out = FolderItemCreateTextFile(item);
    ASSERT_NE(out, nullptr);
    std::string expected;
    struct Case {
        const char* what;
        std::function<std::string()> seen;  // the bytes the operation saw
    };
    const Case cases[] = {
        {"Length", [&] { return std::string(size_t(fileLengthGetter(item, 0)), '?'); }},
        {"CopyFileTo",
         [&] {
             FolderItemCopyFileTo(item, ItemAt(path + ".copy"));
             return ReadBytes(path + ".copy");
         }},
        {"a second stream",
         [&] {
             ObjectHandle in = FolderItemOpenTextFile(ItemAt(path));
             std::string all = in ? Take(TextInputStreamReadAll(in)) : "<nil>";
             RuntimeUnlockObject(in);
             return all;
         }},
        // Dates are read once the system has every byte: the file holds them.
        {"ModificationDate",
         [&] {
             RuntimeUnlockObject(fileModificationDateGetter(item, 0));
             return ReadBytes(path);
         }},
    };
    for (const Case& c : cases) {
        const std::string line = std::string("before ") + c.what;
        StringHandle text = NewText(line);
        TextOutputStreamWriteLine(out, text);
        RuntimeUnlockString(text);
        expected += line + "\r\n";
        // Each operation must see the line written just before it, while the stream that wrote it
        // is still open.
        const std::string seen = c.seen();
        EXPECT_EQ(seen.size(), expected.size()) << c.what;
        if (seen.find('?') == std::string::npos) EXPECT_EQ(seen, expected) << c.what;
    }
    RuntimeUnlockObject(out);
}

// A file opened for reading is read ahead in large blocks: reads, seeks and
// the position agree with the file's bytes across block boundaries.
TEST_P(FolderItemTest, ReadAheadFollowsSeeks) {
    // A 23-letter cycle makes the byte at each offset predictable, so a read from the wrong place
    // shows as a mismatch.
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += char('a' + i % 23);
    WriteBytes(root_ + "\\r.bin", bytes);
    ObjectHandle b = FolderItemOpenBinaryFile(ItemAt(root_ + "\\r.bin"), 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(BinaryStreamGetLength(b, 0), 200000);
    // The starts lie near and on multiples of 65536, with one jump backwards to 3, so reads cross
    // those points and seeks go both ways.
    const int32_t starts[] = {0, 65530, 3, 131070, 65536, 199990};
    for (int32_t at : starts) {
        BinaryStreamSetPosition(b, 0, at);
        // A read is cut at the file's end: from 199990 only 10 bytes remain.
        const int32_t n = std::min<int32_t>(70000, 200000 - at);
        EXPECT_EQ(Take(BinaryStreamRead(b, n)), bytes.substr(size_t(at), size_t(n))) << at;
        EXPECT_EQ(BinaryStreamGetPosition(b, 0), at + n) << at;
    }
    EXPECT_TRUE(BinaryStreamEOF(b, 0));
    RuntimeUnlockObject(b);
}

ObjectHandle g_soundItem = nullptr;
ObjectHandle RememberSound(ObjectHandle item) {
    g_soundItem = item;
    return RuntimeLockObject(item);
}

TEST_P(FolderItemTest, SoundSniffingAndType) {
    WriteBytes(root_ + "\\s.wav", "RIFF....WAVE");
    WriteBytes(root_ + "\\t.txt", "text");
    ObjectHandle wav = ItemAt(root_ + "\\s.wav");
    EXPECT_EQ(FolderItemOpenAsSound(wav), nullptr);  // no sound service installed
    MediaServices services = {};
    services.newSound = RememberSound;
    SetMediaServices(services);
    EXPECT_EQ(Keep(FolderItemOpenAsSound(wav)), wav);
    // A file whose first bytes do not look like sound gives null even with a service installed.
    EXPECT_EQ(FolderItemOpenAsSound(ItemAt(root_ + "\\t.txt")), nullptr);
    // The services and file types are reset afterwards, so later tests do not see them.
    SetMediaServices(MediaServices{});

    filetypes::SetApplicationFileTypes({{"text/plain", "????", "TEXT", ".txt"}, {"audio/wav", "????", "WAVE", ".wav"}});
    EXPECT_EQ(Take(fileTypeGetter(wav, 0)), "audio/wav");
    // An unknown extension takes the first type, text/plain.
    EXPECT_EQ(Take(fileTypeGetter(ItemAt(root_ + "\\x.bin"), 0)), "text/plain");
    filetypes::SetApplicationFileTypes({});
}

TEST(SpecialFolders, SystemFoldersAndTemporaryFile) {
    for (ObjectHandle folder :
         {getSystemFolder(), getPreferencesFolder(), getTemporaryItemsFolder(), getFontsFolder()}) {
        ASSERT_NE(folder, nullptr);
        EXPECT_TRUE(fileDirectoryGetter(folder, 0)) << Take(VEXApathFromFolderItem(folder));
        RuntimeUnlockObject(folder);
    }
    // There is no shutdown-items folder here, so the result is null.
    EXPECT_EQ(getShutdownItemsFolder(), nullptr);
    // The temporary file item exists and is empty, and after Delete it no longer exists.
    ObjectHandle temp = getTemporaryFolderItem();
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(fileExistsGetter(temp, 0));
    EXPECT_EQ(fileLengthGetter(temp, 0), 0);
    FolderItemDelete(temp);
    EXPECT_FALSE(fileExistsGetter(temp, 0));
    RuntimeUnlockObject(temp);
}

// Each FolderItemTest runs twice: named C for false (the temporary folder) and Z for true (the
// application folder).
INSTANTIATE_TEST_SUITE_P(Drives, FolderItemTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Z" : "C"; });

}  // namespace
