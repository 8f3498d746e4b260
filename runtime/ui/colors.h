// Colours: 32-bit integers 0x00RRGGBB (red in bits 16-23). The constructors
// limit out-of-range components instead of rejecting them; the readers take
// a colour apart into 8-bit components or fractions between 0 and 1.
// Platform-free.
#pragma once

#include <cstdint>

extern "C" {
int32_t RuntimeRGB(int32_t red, int32_t green, int32_t blue);
int32_t RuntimeHSV(double hue, double saturation, double value);
int32_t RuntimeCMY(double cyan, double magenta, double yellow);
int32_t readColorRed(int32_t color);
int32_t readColorGreen(int32_t color);
int32_t readColorBlue(int32_t color);
double readColorCyan(int32_t color);
double readColorMagenta(int32_t color);
double readColorYellow(int32_t color);
double readColorHue(int32_t color);
double readColorSaturation(int32_t color);
double readColorValue(int32_t color);
}

namespace vx::ui {

constexpr int32_t kColorComponentMax = 255;
constexpr uint32_t kChannelScale = 257;  // 8-bit component -> 16-bit channel

// A fraction 0..1 to an 8-bit component: truncated toward zero, limited.
int32_t FractionToComponent(double fraction);
int32_t PackColor(int32_t red, int32_t green, int32_t blue);

}  // namespace vx::ui
