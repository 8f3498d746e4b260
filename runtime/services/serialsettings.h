// A serial port's settings as the Serial object stores them, turned into
// what the device takes: the baud table, data bits, stop-bit and parity
// codes, and the device name of a port number. Out-of-range values fall
// back to the documented defaults, never to an error.
#pragma once

#include <cstdint>
#include <string>

namespace vx::serial {

// Bits per second of a Baud setting index; any other index is 57600.
uint32_t BitsPerSecond(int32_t baud);
// Data bits of a Bits setting: 0..3 are 5..8; anything else 8.
uint8_t DataBits(int32_t bits);
// The system's stop-bit code (0 one, 1 one and a half, 2 two); others 0.
uint8_t StopBitsCode(int32_t stop);
// The system's parity code (0 none, 1 odd, 2 even); others 0.
uint8_t ParityCode(int32_t parity);
// "COM" followed by port + 1.
std::string PortName(int32_t port);
// Milliseconds a write of n bytes may take before it gives up: twice the
// bytes' time on the line plus a margin, so a peer that holds the line
// cannot block the UI thread for ever.
uint32_t WriteTimeoutMilliseconds(uint32_t bitsPerSecond, uint32_t n);

// Reading n bytes from the front of a receive buffer: what is taken and what
// stays (n <= 0 takes nothing, n beyond the buffer takes it all).
struct Split {
    std::string taken;
    std::string kept;
};
Split TakeFront(const std::string& buffer, int32_t n);

}  // namespace vx::serial
