// Line reading, byte order and typed values over an in-memory file.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/files/binaryio.h"
#include "runtime/files/textreader.h"
#include "tests/files/memoryfile.h"

namespace {

using vxtest::MemoryFile;
using vxtest::Text;

// Reads every line until EOF, with a guard against a reader that never ends.
std::vector<std::string> ReadLines(const std::string& bytes) {
    // The zero-initialized state needs only its file set. Each line handed out is a locked string
    // that the loop unlocks, and the reader's own last-line string is released once after the
    // loop.
    MemoryFile file(bytes);
    vx::TextReaderState state{};
    state.file = &file;
    std::vector<std::string> lines;
    // The cap of 10000 lines turns a reader that never reaches its end into a failed comparison
    // instead of a hang.
    while (!vx::TextAtEnd(state) && lines.size() < 10000) {
        StringHandle line = vx::TextReadLine(state);
        lines.push_back(Text(line));
        RuntimeUnlockString(line);
    }
    vx::TextReleaseLastLine(state);
    return lines;
}

TEST(TextReader, LineEnds) {
    // The 1023-byte filler puts the line end at byte 1024 of the file, the spot the case names
    // pick out. The 2500-byte line is described as spanning three fills.
    const std::string filler(1023, 'x');
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR, LF and CR LF", "a\rb\nc\r\n", {"a", "b", "c"}},
        {"LF CR ends two lines", "a\n\rb", {"a", "", "b"}},
        {"no final line end", "last", {"last"}},
        {"empty lines", "\n\n", {"", ""}},
        {"empty file", "", {}},
        {"CR at byte 1024, LF at 1025", filler + "\r\nnext", {filler, "next"}},
        {"CR at byte 1024 alone", filler + "\rnext", {filler, "next"}},
        {"CR at byte 1024 ends the file", filler + "\r", {filler}},
        {"LF at byte 1024", filler + "\n\nz", {filler, "", "z"}},
        {"line across three fills", std::string(2500, 'y') + "\r\nz", {std::string(2500, 'y'), "z"}},
        {"lines just within and beyond the room of the string before",
         "a\r\n" + std::string(63, 'b') + "\r\n" + std::string(64, 'c') + "\n" + std::string(65, 'd') + "\r\ne",
         {"a", std::string(63, 'b'), std::string(64, 'c'), std::string(65, 'd'), "e"}},
    };
    // The 63, 64 and 65 byte lines sit just below, at and just above one length, so a reused
    // string is tried both when the next line fits and when it does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadLines(c.bytes), c.lines);
    }
}

// Random texts of short lines, line ends of every kind falling anywhere in
// the buffer fills, next to bytes that differ from CR and LF in one bit or
// have the high bit set: the reader splits them as a plain split does.
TEST(TextReader, LinesOfEveryLengthAgainstAPlainSplit) {
    // NUL bytes and bytes with the high bit set must come through as ordinary line content, never
    // as line ends.
    const char alphabet[] = {'0', '7', 'x', '\r', '\n', '\x8d', '\x8a', '\x0c', '\x0b', '\xff', '\x00', '\x0e'};
    // The fixed seed makes every round repeatable, so the round number in a failure message is
    // enough to reproduce it.
    std::mt19937 random(20261212);
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        // Sizes run from 0 to 2999 bytes, so some texts are empty and others cross several fills.
        const size_t size = random() % 3000;
        for (size_t i = 0; i < size; ++i) bytes += alphabet[random() % sizeof alphabet];
        std::vector<std::string> expected;
        std::string line;
        // The reference split: CR, LF or CR directly followed by LF ends a line, so LF then CR
        // ends two lines.
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n') {
                line += bytes[i];
                continue;
            }
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            expected.push_back(line);
            line.clear();
        }
        // A last line without a line end counts only when it is not empty. This matches the reader
        // for "\n\n", which gives two lines, and for a file ending in CR.
        if (!line.empty()) expected.push_back(line);
        ASSERT_EQ(ReadLines(bytes), expected) << "round " << round;
    }
}

TEST(TextReader, ALineTheCallerKeepsIsNeverRewritten) {
    MemoryFile file("first\nsecond\nthird-and-longer\nx\n");
    vx::TextReaderState state{};
    state.file = &file;
    StringHandle kept = vx::TextReadLine(state);
    StringHandle second = vx::TextReadLine(state);
    // The first line is still held, so the second one gets a string of its own.
    EXPECT_NE(kept, second);
    EXPECT_EQ(Text(kept), "first");
    EXPECT_EQ(Text(second), "second");
    RuntimeUnlockString(second);
    // Released by its receiver, the last line's string carries the next
    // line when it fits, and a longer line gets a string of its own.
    StringHandle third = vx::TextReadLine(state);
    EXPECT_EQ(Text(third), "third-and-longer");
    RuntimeUnlockString(third);
    StringHandle fourth = vx::TextReadLine(state);
    // Once third was unlocked, the reader reuses its string for the shorter fourth line.
    EXPECT_EQ(fourth, third);
    EXPECT_EQ(Text(fourth), "x");
    // Both the reported length and the first byte of text are 1, not the 16 of the line the string
    // held before.
    EXPECT_EQ(vx::StringLength(fourth), 1);
    EXPECT_EQ(fourth->text[0], 1);
    // The kept first line is untouched by all the reuse after it.
    EXPECT_EQ(Text(kept), "first");
    RuntimeUnlockString(fourth);
    RuntimeUnlockString(kept);
    vx::TextReleaseLastLine(state);
}

TEST(TextReader, ReadLineAtEndAndAfterCloseIsEmpty) {
    MemoryFile file("one\r\n");
    vx::TextReaderState state{};
    state.file = &file;
    StringHandle line = vx::TextReadLine(state);
    EXPECT_EQ(Text(line), "one");
    RuntimeUnlockString(line);
    vx::TextReleaseLastLine(state);
    EXPECT_TRUE(vx::TextAtEnd(state));
    // At the end of the data a read gives null.
    EXPECT_EQ(vx::TextReadLine(state), nullptr);
    state.file = nullptr;
    // With no file, TextAtEnd reports false, yet both reads still give null.
    EXPECT_FALSE(vx::TextAtEnd(state));
    EXPECT_EQ(vx::TextReadLine(state), nullptr);
    EXPECT_EQ(vx::TextReadAll(state), nullptr);
}

TEST(TextReader, ReadAllTakesTheRestAcrossFills) {
    std::string bytes = "head\n" + std::string(3000, 'q');
    MemoryFile file(bytes);
    vx::TextReaderState state{};
    state.file = &file;
    RuntimeUnlockString(vx::TextReadLine(state));
    vx::TextReleaseLastLine(state);
    // ReadAll after one line returns everything left: 3000 bytes, more than one fill.
    StringHandle rest = vx::TextReadAll(state);
    EXPECT_EQ(Text(rest), std::string(3000, 'q'));
    RuntimeUnlockString(rest);
    EXPECT_TRUE(vx::TextAtEnd(state));
}

TEST(TextReader, TenMegabyteLine) {
    // A 10 MiB line makes the line string grow far beyond any fill.
    const std::string big(10 * 1024 * 1024, 'm');
    EXPECT_EQ(ReadLines(big + "\nend"), (std::vector<std::string>{big, "end"}));
}

TEST(BinaryIo, ValuesInBothByteOrders) {
    const struct {
        const char* name;
        void (*write)(vx::FileHandle*, bool);
        std::string big;
        std::string little;
    } cases[] = {
        {"short 1", [](vx::FileHandle* f, bool le) { vx::binaryio::WriteShort(f, 1, le); }, std::string("\0\1", 2),
         std::string("\1\0", 2)},
        {"long", [](vx::FileHandle* f, bool le) { vx::binaryio::WriteLong(f, 0x01020304, le); }, "\1\2\3\4",
         "\4\3\2\1"},
        {"single 1.0", [](vx::FileHandle* f, bool le) { vx::binaryio::WriteSingle(f, 1.0, le); },
         std::string("\x3F\x80\0\0", 4), std::string("\0\0\x80\x3F", 4)},
        {"double 1.0", [](vx::FileHandle* f, bool le) { vx::binaryio::WriteDouble(f, 1.0, le); },
         std::string("\x3F\xF0\0\0\0\0\0\0", 8), std::string("\0\0\0\0\0\0\xF0\x3F", 8)},
        {"byte", [](vx::FileHandle* f, bool) { vx::binaryio::WriteByte(f, 0x1FF); }, "\xFF", "\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile big, little;
        // The flag means little-endian, so the big-endian file gets false.
        c.write(&big, false);
        c.write(&little, true);
        // WriteByte keeps only the low 8 bits (0x1FF writes FF) and ignores the byte-order flag.
        EXPECT_EQ(big.bytes(), c.big);
        EXPECT_EQ(little.bytes(), c.little);
    }
}

TEST(BinaryIo, ReadsSignedValuesAndShortReads) {
    // The 13 bytes are read in turn. FF FE big-endian and FE FF little-endian are both -2, 80 00
    // 00 00 little-endian is 0x80, and 3F 80 00 00 big-endian is the single 1.0. That leaves one
    // byte, 07.
    MemoryFile file(std::string("\xFF\xFE\xFE\xFF\x80\0\0\0\x3F\x80\0\0\x07", 13));
    EXPECT_EQ(vx::binaryio::ReadShort(&file, false), -2);
    EXPECT_EQ(vx::binaryio::ReadShort(&file, true), -2);
    EXPECT_EQ(vx::binaryio::ReadLong(&file, true), 0x80);
    EXPECT_EQ(vx::binaryio::ReadSingle(&file, false), 1.0);
    EXPECT_EQ(vx::binaryio::ReadLong(&file, false), 0);  // one byte left
    // ReadByte gets 0 rather than 07, because the short long read already used up the last byte.
    EXPECT_EQ(vx::binaryio::ReadByte(&file), 0);
    // A null handle reads as zero.
    EXPECT_EQ(vx::binaryio::ReadByte(nullptr), 0);
    EXPECT_EQ(vx::binaryio::ReadDouble(nullptr, false), 0.0);
}

TEST(BinaryIo, PStrings) {
    const std::string text300(300, 'p');
    StringHandle s = vx::NewString(text300.data(), int32_t(text300.size()));
    MemoryFile file;
    vx::binaryio::WritePString(&file, s);
    vx::binaryio::WritePString(&file, nullptr);
    RuntimeUnlockString(s);
    // The 300-character string is cut to 255 behind a count byte of 255, and the null string
    // writes only a zero count byte: 1 + 255 + 1 bytes.
    ASSERT_EQ(file.bytes().size(), 1u + 255u + 1u);
    EXPECT_EQ(uint8_t(file.bytes()[0]), 255);
    EXPECT_EQ(file.bytes()[256], '\0');

    file.Seek(0);
    StringHandle back = vx::binaryio::ReadPString(&file);
    EXPECT_EQ(Text(back), std::string(255, 'p'));
    RuntimeUnlockString(back);
    // The zero count byte reads back as null.
    EXPECT_EQ(vx::binaryio::ReadPString(&file), nullptr);

    // Announced 5 bytes, only 2 present: empty, and the bytes are consumed.
    MemoryFile cut(std::string("\5ab", 3));
    EXPECT_EQ(vx::binaryio::ReadPString(&cut), nullptr);
    EXPECT_EQ(cut.Position(), 3);
}

TEST(BinaryIo, ReadCountIsBoundedByTheFile) {
    MemoryFile file("abcdef");
    StringHandle s = vx::binaryio::ReadBytes(&file, 4);
    EXPECT_EQ(Text(s), "abcd");
    RuntimeUnlockString(s);
    // A count larger than what remains returns only the two bytes left.
    s = vx::binaryio::ReadBytes(&file, 0x7FFFFFFF);
    EXPECT_EQ(Text(s), "ef");
    RuntimeUnlockString(s);
    // At the end of the file, and for a negative count, the result is null.
    EXPECT_EQ(vx::binaryio::ReadBytes(&file, 10), nullptr);
    EXPECT_EQ(vx::binaryio::ReadBytes(&file, -1), nullptr);
}

TEST(BinaryIo, WriteLineDelimiters) {
    StringHandle text = vx::NewStringFromCString("abc");
    StringHandle lf = vx::NewStringFromCString("\n");
    MemoryFile file;
    vx::binaryio::WriteLine(&file, text, nullptr);
    vx::binaryio::WriteLine(&file, text, lf);
    vx::binaryio::WriteLine(&file, nullptr, nullptr);
    const std::string longLine(2000, 'L');
    StringHandle big = vx::NewString(longLine.data(), int32_t(longLine.size()));
    vx::binaryio::WriteLine(&file, big, lf);
    // A null delimiter means CR LF, a null text writes only the delimiter, and the 2000-byte line
    // goes out whole before its LF.
    EXPECT_EQ(file.bytes(), "abc\r\nabc\n\r\n" + longLine + "\n");
    for (StringHandle s : {text, lf, big}) RuntimeUnlockString(s);
}

}  // namespace
