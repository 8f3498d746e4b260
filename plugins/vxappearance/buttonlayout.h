// Where a bevel button puts its icon and its caption inside the inner
// rectangle (the bounds inset by 1), and how it reads its caption's
// accelerator marks and font names.
//   icon: centred, then by alignment 0/2 left + dx, 1 centred, 3 right - dx,
//     4 top + dy, 5 bottom - dy, 6..9 the corners (top left, bottom left,
//     top right, bottom right); one pixel right and down when pressed.
//   caption: centred (halves round toward zero); with an icon, placement
//     2 beside it on the right, 3 on the left, 4 below, 5 above; unless
//     beside the icon, alignment 0/2 left + delta, 1 right - delta,
//     3 centred.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plugins/vxappearance/geometry.h"

namespace vx::appearance {

struct Size {
    int32_t width = 0, height = 0;
};

Point IconOrigin(const Rect& inner, Size icon, int32_t align, int32_t dx, int32_t dy, bool pressed);

// `icon` is the icon's origin and size when the button shows one.
Point CaptionOrigin(const Rect& inner, Size text, const std::optional<Rect>& icon, int32_t placement,
                    int32_t align, int32_t delta);

// The caption as drawn: "&&" becomes "&", a single "&" is dropped.
std::string CaptionWithoutMarks(std::string_view caption);

// The character after the last single "&", upper-cased; 0 for none (a
// trailing single "&" marks nothing).
char AcceleratorKey(std::string_view caption);

// The font a face name stands for ("Helvetica" is "Arial" and so on,
// compared case-insensitively and whole); empty when the name stays.
std::string_view ReplacementFont(std::string_view name);

// Bevel rings drawn around the inner rectangle: the Bevel property plus 1.
inline int32_t BevelRings(int32_t bevel) { return bevel + 1; }

}  // namespace vx::appearance
