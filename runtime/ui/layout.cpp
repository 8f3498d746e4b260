/*
 * Computes window and control geometry and parses property texts without a window system.
 * Rectangle arithmetic runs in 32 bits and is stored back truncated to 16, so results beyond
 * -32768..32767 wrap instead of failing. DisabledTextColor builds on PackColor from the colour
 * code.
 */
#include "runtime/ui/layout.h"

#include <cctype>

#include "runtime/ui/colors.h"

namespace vx::ui {

namespace {

// Indexed by the frame property; frame 0 gives style 8 with default placement 4.
constexpr FrameStyle kFrames[] = {
    {true, kStyleDocumentDefault, 4}, {true, kStyleMovableModal, 2},   {true, kStyleModal, 2},
    {true, kStyleFloating, 0},        {true, kStylePlainBox, 2},       {true, kStyleShadowedBox, 2},
    {true, kStyleFixedDocument, 4},   {true, kStyleGlobalFloating, 0},
};

// Offsets of the placement rule.
constexpr int32_t kPlacementZeroDx = 4, kPlacementZeroDy = 100;
constexpr int32_t kPlacementFourDx = 10, kPlacementFourDy = 50;

void MoveBy(Rect16* r, int32_t dx, int32_t dy) {
    r->left = int16_t(r->left + dx);
    r->right = int16_t(r->right + dx);
    r->top = int16_t(r->top + dy);
    r->bottom = int16_t(r->bottom + dy);
}

}  // namespace

FrameStyle FrameStyleFor(int32_t frame) {
    if (frame < 0 || frame >= int32_t(sizeof kFrames / sizeof kFrames[0])) return FrameStyle{false, 0, 0};
    return kFrames[frame];
}

void PlaceRect(Rect16* rect, int32_t placement, int32_t screenWidth, int32_t screenHeight) {
    switch (placement) {
        case 0:
            // Placement 0 shifts the rectangle 4 right and 100 down.
            MoveBy(rect, kPlacementZeroDx, kPlacementZeroDy);
            break;
        case 1:
        case 2:
        case 3:
            // For a rectangle at 0,0 this centres it horizontally and puts a quarter of the spare
            // height above it: a 640 x 480 screen with right 200 and bottom 100 moves it by 220
            // and 95.
            MoveBy(rect, (screenWidth - rect->right) / 2, (screenHeight - rect->bottom) / 4);
            break;
        case 4:
            MoveBy(rect, kPlacementFourDx, kPlacementFourDy);
            break;
        default:
            break;
    }
}

int32_t RectCoordinate(const Rect16& r, int32_t index) {
    switch (index) {
        case 0:
            return r.left;
        case 1:
            return r.top;
        case 2:
            // Width and height are differences, negative when the edges are crossed.
            return r.right - r.left;
        case 3:
            return r.bottom - r.top;
        default:
            return 0;
    }
}

bool SetRectCoordinate(Rect16* r, int32_t index, int32_t value) {
    switch (index) {
        case 0:
            MoveBy(r, value - r->left, 0);
            return true;
        case 1:
            MoveBy(r, 0, value - r->top);
            return true;
        case 2:
            r->right = int16_t(r->left + value);
            return true;
        case 3:
            r->bottom = int16_t(r->top + value);
            return true;
        default:
            return false;
    }
}

bool ApplyLockResize(Rect16* r, const Locks& locks, int32_t dW, int32_t dH) {
    if (!locks.right && !locks.bottom) return false;
    if (locks.right) {
        r->right = int16_t(r->right + dW);
        // A right lock without a left lock moves the control with the edge, while both locks
        // stretch it: dW 20 with Left and Right locked widens it by 20.
        if (!locks.left) r->left = int16_t(r->left + dW);
    }
    if (locks.bottom) {
        r->bottom = int16_t(r->bottom + dH);
        // The same holds for Bottom: without Top, the control moves down by dH.
        if (!locks.top) r->top = int16_t(r->top + dH);
    }
    return true;
}

Rect16 OperationRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t originX, int32_t originY) {
    Rect16 r;
    r.left = int16_t(x + originX);
    r.top = int16_t(y + originY);
    // Right and bottom are built from the already truncated left and top.
    r.right = int16_t(r.left + width);
    r.bottom = int16_t(r.top + height);
    return r;
}

std::vector<std::string> SplitCaptionLines(const char* text, int32_t length) {
    std::vector<std::string> lines;
    if (length <= 0) return lines;
    std::string line;
    for (int32_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // CR LF counts as one break, so "a\r\nb" gives "a", "b"; a trailing break gives an
            // empty last line ("a\n" gives "a", "").
            if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    lines.push_back(line);
    return lines;
}

int32_t AlignedLineLeft(int32_t left, int32_t right, int32_t lineWidth, int32_t align) {
    switch (align) {
        case 1:
            return left + (right - left - lineWidth) / 2;
        case 2:
            return right - lineWidth;
        default:
            return left;
    }
}

int32_t DisabledTextColor(int32_t color) {
    // Lifts each 8-bit component into 95..159: white 255 becomes (65535 + 98304) / 4 / 257 = 159,
    // and black becomes 95.
    auto lighten = [](int32_t component) {
        uint32_t channel = uint32_t(component) * kChannelScale;
        return int32_t(((channel + 0x18000u) / 4) / kChannelScale);
    };
    return PackColor(lighten((color >> 16) & 0xFF), lighten((color >> 8) & 0xFF), lighten(color & 0xFF));
}

bool BooleanFromText(const std::string& text) {
    static const char kTrue[] = "true";
    if (text.size() != sizeof kTrue - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast to uint8_t keeps tolower from seeing a negative char value.
        if (std::tolower(uint8_t(text[i])) != kTrue[i]) return false;
    }
    return true;
}

bool IntegerFromText(const std::string& text, int32_t* value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    // Empty text or a lone minus is refused; a plus sign is not accepted either.
    if (i == text.size()) return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Stopping at 2^31 keeps the int64 from overflowing and lets "-2147483648" through.
        if (magnitude > int64_t(0x80000000u)) return false;
    }
    int64_t v = negative ? -magnitude : magnitude;
    // 2147483648 without a minus is refused here.
    if (v > 0x7FFFFFFF) return false;
    *value = int32_t(v);
    return true;
}

}  // namespace vx::ui
