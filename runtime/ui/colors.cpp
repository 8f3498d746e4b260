/*
 * Builds and takes apart packed colours. RGB packs limited components, HSV and CMY turn fractions
 * into components through FractionToComponent, and the hue, saturation and value readers each
 * recompute all three through ToHsv.
 */
#include "runtime/ui/colors.h"

#include <cmath>

namespace vx::ui {

namespace {
// Clamps an integer component to 0..255, e.g. 300 becomes 255 and -4 becomes 0.
int32_t Limit(int32_t c) { return c < 0 ? 0 : (c > kColorComponentMax ? kColorComponentMax : c); }
constexpr double kComponentToFraction = 1.0 / 255.0;
}  // namespace

int32_t FractionToComponent(double fraction) {
    // Truncation means 0.5 gives 127, as 127.5 is cut.
    double scaled = std::trunc(fraction * 255.0);
    // NaN and huge values compare false against both limits: keep them in range.
    if (!(scaled >= 0.0)) return 0;
    if (scaled > kColorComponentMax) return kColorComponentMax;
    return int32_t(scaled);
}

int32_t PackColor(int32_t red, int32_t green, int32_t blue) {
    return (Limit(red) << 16) | (Limit(green) << 8) | Limit(blue);
}

}  // namespace vx::ui

using vx::ui::FractionToComponent;
using vx::ui::PackColor;

extern "C" {

int32_t RuntimeRGB(int32_t red, int32_t green, int32_t blue) { return PackColor(red, green, blue); }

int32_t RuntimeHSV(double h, double s, double v) {
    // Zero saturation is grey whatever the hue, so the hue is never examined.
    if (s == 0.0) {
        int32_t grey = FractionToComponent(v);
        return PackColor(grey, grey, grey);
    }
    // A hue outside [0, 1), or NaN, is read as 0 (red).
    if (h >= 1.0 || h < 0.0 || std::isnan(h)) h = 0.0;
    double h6 = h * 6.0;
    // The sector 0..5 picks which of v, p, q, t feed red, green and blue; h 0.5, s 1, v 1 gives
    // sector 3, f 0, p 0, q 1, so 0x00FFFF.
    int i = int(std::floor(h6));
    double f = h6 - i;
    double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
    double r = 0, g = 0, b = 0;
    switch (i) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        case 5:
            r = v, g = p, b = q;
            break;
        default:
            return 0;
    }
    return PackColor(FractionToComponent(r), FractionToComponent(g), FractionToComponent(b));
}

int32_t RuntimeCMY(double c, double m, double y) {
    // Each component is one minus its fraction; cyan 0, magenta 0, yellow 1 packs 0xFFFF00.
    return PackColor(FractionToComponent(1.0 - c), FractionToComponent(1.0 - m), FractionToComponent(1.0 - y));
}

// Red keeps every bit above 23, as the packed word holds them.
int32_t readColorRed(int32_t color) { return int32_t(uint32_t(color) >> 16); }
int32_t readColorGreen(int32_t color) { return (color >> 8) & 0xFF; }
int32_t readColorBlue(int32_t color) { return color & 0xFF; }

double readColorCyan(int32_t color) { return (255 - readColorRed(color)) * vx::ui::kComponentToFraction; }
double readColorMagenta(int32_t color) { return (255 - readColorGreen(color)) * vx::ui::kComponentToFraction; }
double readColorYellow(int32_t color) { return (255 - readColorBlue(color)) * vx::ui::kComponentToFraction; }

}  // extern "C"

namespace {

struct Hsv {
    double hue, saturation, value;
};

Hsv ToHsv(int32_t color) {
    double r = readColorRed(color) * vx::ui::kComponentToFraction;
    double g = readColorGreen(color) * vx::ui::kComponentToFraction;
    double b = readColorBlue(color) * vx::ui::kComponentToFraction;
    double largest = std::fmax(r, std::fmax(g, b));
    double smallest = std::fmin(r, std::fmin(g, b));
    Hsv out{0.0, 0.0, largest};
    // For black, saturation and hue stay 0, which avoids a division by zero.
    if (largest == 0.0) return out;
    double span = largest - smallest;
    out.saturation = span / largest;
    // Greys have no hue; it stays 0.
    if (out.saturation == 0.0) return out;
    double h;
    // The hue is taken in sixths from the largest component; 0xFF8000 gives r 1, g about 0.502, b
    // 0, so h 0.502, divided by 6 about 0.084.
    if (r == largest) {
        h = (g - b) / span;
    } else if (g == largest) {
        h = 2.0 + (b - r) / span;
    } else {
        h = 4.0 + (r - g) / span;
    }
    h /= 6.0;
    // Negative results, as for 0xFF0080 (-0.084), wrap into [0, 1): 0.916.
    if (h < 0.0) h += 1.0;
    out.hue = h;
    return out;
}

}  // namespace

extern "C" {
double readColorHue(int32_t color) { return ToHsv(color).hue; }
double readColorSaturation(int32_t color) { return ToHsv(color).saturation; }
double readColorValue(int32_t color) { return ToHsv(color).value; }
}
