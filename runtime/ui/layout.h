// Geometry and text rules of windows and controls that need no window
// system: rectangles stored as four signed 16-bit values, the frame table
// (style code and default placement), window placement, the lock rule that
// moves and stretches controls when their window is resized, control
// position setters, the rectangles of drawing operations, StaticText line
// splitting and alignment, and the text forms of property values.
// Platform-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::ui {

// Stored as top, left, bottom, right; never normalised: a negative width or
// height survives as right < left or bottom < top.
struct Rect16 {
    int16_t top, left, bottom, right;
};

// Frame property -> style code of the native window and default placement.
struct FrameStyle {
    bool known;  // frames outside 0..7 get no style code
    int32_t styleCode;
    int32_t defaultPlacement;
};
FrameStyle FrameStyleFor(int32_t frame);

// Style codes with a meaning of their own.
constexpr int32_t kStyleDocument = 0;
constexpr int32_t kStyleFloating = 1;
constexpr int32_t kStyleModal = 2;
constexpr int32_t kStyleMovableModal = 3;
constexpr int32_t kStylePlainBox = 4;
constexpr int32_t kStyleShadowedBox = 5;
constexpr int32_t kStyleFixedDocument = 6;
constexpr int32_t kStyleToolBox = 7;
constexpr int32_t kStyleDocumentDefault = 8;
constexpr int32_t kStyleGlobalFloating = 9;
constexpr int32_t kStyleModalAlt = 10;
constexpr int32_t kStyleCodeLimit = 11;

// Moves the window rectangle by the placement rule; `placement` 0 takes the
// frame's default before calling this.
void PlaceRect(Rect16* rect, int32_t placement, int32_t screenWidth, int32_t screenHeight);

// The four coordinates as properties: 0 Left, 1 Top, 2 Width, 3 Height.
// Reading an index above 3 gives 0; writing one changes nothing.
int32_t RectCoordinate(const Rect16& rect, int32_t index);
// Returns false when the index is out of range. Left and Top move the
// rectangle, keeping its size; Width and Height move the right or bottom edge.
bool SetRectCoordinate(Rect16* rect, int32_t index, int32_t value);

// Lock flags of a rectangle control.
struct Locks {
    bool left, top, right, bottom;
};
// Applies a client-size change (dW, dH) to one control's rectangle; returns
// false when the control is not affected (neither LockRight nor LockBottom).
bool ApplyLockResize(Rect16* rect, const Locks& locks, int32_t dW, int32_t dH);

// The rectangle of a drawing operation at (x, y, width, height) relative to
// a control whose origin in the window is (originX, originY); 16-bit wrap.
Rect16 OperationRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t originX, int32_t originY);

// StaticText: the caption split at CR, LF and CR LF (one line for a text
// without line ends, none for an empty one).
std::vector<std::string> SplitCaptionLines(const char* text, int32_t length);
// Left edge of a line of `lineWidth` pixels: alignment 0 left, 1 centred
// (half the slack, truncated toward zero, negative when the line is wider
// than the control), 2 right.
int32_t AlignedLineLeft(int32_t left, int32_t right, int32_t lineWidth, int32_t align);
// The colour of disabled StaticText: each 16-bit channel c becomes
// (c + 0x18000) / 4, returned as 0xRRGGBB again.
int32_t DisabledTextColor(int32_t color);

// Property value texts. Boolean: "True" in any letter case is true, all else
// false. Integer: decimal with optional minus sign, within 32 bits; false
// for anything else.
bool BooleanFromText(const std::string& text);
bool IntegerFromText(const std::string& text, int32_t* value);

}  // namespace vx::ui
