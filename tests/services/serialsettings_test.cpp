/*
 * Checks the pure helpers in vx::serial that turn the runtime's setting codes into line
 * parameters: the speed, the character framing, the device name, the split behind a counted read,
 * and the write time-out. Each test runs a table of cases through one helper and streams the input
 * into the failure message, so a failing row names itself.
 */
#include "runtime/services/serialsettings.h"

#include <gtest/gtest.h>

namespace vx::serial {
namespace {

// Indices 0 to 13 follow the table; 14 and every value outside 0..13, both 16-bit extremes
// included, give 57600.
TEST(SerialSettings, BaudIndexGivesBitsPerSecondAndFallsBackTo57600) {
    struct Case {
        int32_t baud;
        uint32_t bps;
    };
    const Case cases[] = {{0, 300},    {1, 600},    {2, 1200},   {3, 1800},   {4, 2400},      {5, 3600},
                          {6, 4800},   {7, 7200},   {8, 9600},   {9, 14400},  {10, 19200},    {11, 28800},
                          {12, 38400}, {13, 57600}, {14, 57600}, {-1, 57600}, {32767, 57600}, {-32768, 57600}};
    for (const Case& c : cases) EXPECT_EQ(BitsPerSecond(c.baud), c.bps) << c.baud;
}

// Codes 0 to 2 give 5, 6 and 7 data bits and pass through unchanged as stop and parity codes; 3, 4
// and -1 all give 8 data bits with stop and parity code 0.
TEST(SerialSettings, OutOfRangeCodesFallBackToTheDefaults) {
    struct Case {
        int32_t value;
        uint8_t dataBits, stopCode, parityCode;
    };
    const Case cases[] = {
        {0, 5, 0, 0}, {1, 6, 1, 1}, {2, 7, 2, 2}, {3, 8, 0, 0}, {4, 8, 0, 0}, {-1, 8, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DataBits(c.value), c.dataBits) << c.value;
        EXPECT_EQ(StopBitsCode(c.value), c.stopCode) << c.value;
        EXPECT_EQ(ParityCode(c.value), c.parityCode) << c.value;
    }
}

// The name is COM plus the number plus one, so -1 gives COM0, and INT32_MAX gives COM2147483648
// because the addition must not wrap.
TEST(SerialSettings, PortNumberNamesTheDevice) {
    EXPECT_EQ(PortName(0), "COM1");
    EXPECT_EQ(PortName(2), "COM3");
    EXPECT_EQ(PortName(8), "COM9");
    EXPECT_EQ(PortName(-1), "COM0");
    EXPECT_EQ(PortName(2147483647), "COM2147483648");
}

// Zero and negative counts take nothing; a count past the end takes the whole text and keeps
// nothing.
TEST(SerialSettings, ReadTakesFromTheFront) {
    struct Case {
        int32_t n;
        const char* taken;
        const char* kept;
    };
    const Case cases[] = {
        {0, "", "abcdef"}, {-5, "", "abcdef"}, {2, "ab", "cdef"}, {6, "abcdef", ""}, {99, "abcdef", ""}};
    for (const Case& c : cases) {
        const Split s = TakeFront("abcdef", c.n);
        EXPECT_EQ(s.taken, c.taken) << c.n;
        EXPECT_EQ(s.kept, c.kept) << c.n;
    }
}

// Expected is 2000 ms plus twice the line time at 12 bits a byte: at 300 bps, 1 byte is 24 bits,
// 80 ms; 4096 bytes at 57600 is about 1706.7 ms, hence the rounding window. Speed 0 behaves as
// 300.
TEST(SerialSettings, WriteTimeOutCoversTwiceTheLineTimeAndStaysFinite) {
    struct Case {
        uint32_t bps, n, atLeast, atMost;
    };
    const Case cases[] = {
        {57600, 0, 2000, 2000},                   // nothing to send: the margin
        {57600, 4096, 2000 + 1706, 2000 + 1708},  // 4096 bytes of 12 bits, twice over
        {300, 1, 2000 + 80, 2000 + 80},
        {0, 1, 2000 + 80, 2000 + 80},                  // no speed: taken as the slowest
        {300, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFEu},  // capped below "no time-out"
    };
    for (const Case& c : cases) {
        const uint32_t t = WriteTimeoutMilliseconds(c.bps, c.n);
        EXPECT_GE(t, c.atLeast) << c.bps << " " << c.n;
        EXPECT_LE(t, c.atMost) << c.bps << " " << c.n;
    }
}

}  // namespace
}  // namespace vx::serial
