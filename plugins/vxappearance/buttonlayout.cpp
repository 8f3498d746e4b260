/*
 * Computes where a bevel button's icon and caption start inside its inner rectangle, and reads a
 * caption's accelerator marks and font substitutes. Both origins start centred, then an alignment
 * or placement code overrides one or both coordinates. CaptionOrigin takes the icon rectangle
 * built from IconOrigin's answer, so the icon must be placed first. The string helpers are plain
 * scans with no shared state.
 */
#include "plugins/vxappearance/buttonlayout.h"

#include <cctype>

namespace vx::appearance {

Point IconOrigin(const Rect& inner, Size icon, int32_t align, int32_t dx, int32_t dy, bool pressed) {
    // Halves round toward zero: inner {1,1,59,21} and a 16 x 16 icon give (1 + 42/2, 1 + 4/2) =
    // (22, 3).
    Point p{inner.left + (inner.Width() - icon.width) / 2, inner.top + (inner.Height() - icon.height) / 2};
    // Insets count from each edge, so with dx 2 the right position in that example is 59 - 16 - 2
    // = 41.
    const int32_t left = inner.left + dx, right = inner.right - icon.width - dx;
    const int32_t top = inner.top + dy, bottom = inner.bottom - icon.height - dy;
    switch (align) {
        case 0:
        case 2: p.x = left; break;
        case 3: p.x = right; break;
        case 4: p.y = top; break;
        case 5: p.y = bottom; break;
        case 6: p = {left, top}; break;
        case 7: p = {left, bottom}; break;
        case 8: p = {right, top}; break;
        case 9: p = {right, bottom}; break;
        default: break;  // 1: centred
    }
    // The shift comes after alignment, so every case moves by one pixel: (41, 3) becomes (42, 4).
    if (pressed) p = {p.x + 1, p.y + 1};
    return p;
}

Point CaptionOrigin(const Rect& inner, Size text, const std::optional<Rect>& icon, int32_t placement,
                    int32_t align, int32_t delta) {
    Point p{inner.left + (inner.Width() - text.width) / 2, inner.top + (inner.Height() - text.height) / 2};
    bool beside = false;
    if (icon) {
        switch (placement) {
            // Beside the icon only x moves and the alignment step below is skipped; with icon
            // right 40 and delta 4 the caption starts at x 44.
            case 2: p.x = icon->right + delta, beside = true; break;
            case 3: p.x = icon->left - text.width - delta, beside = true; break;
            // Above and below keep a fixed 2-pixel gap and leave x to the alignment step.
            case 4: p.y = icon->bottom + 2; break;
            case 5: p.y = icon->top - text.height - 2; break;
            default: break;  // 0 and 1: normal
        }
    }
    // Alignment 3 and any other unlisted value keep the centred x.
    if (!beside) {
        if (align == 0 || align == 2)
            p.x = inner.left + delta;
        else if (align == 1)
            p.x = inner.right - text.width - delta;
    }
    return p;
}

std::string CaptionWithoutMarks(std::string_view caption) {
    std::string out;
    out.reserve(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '&') {
            out += caption[i];
        } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

char AcceleratorKey(std::string_view caption) {
    char key = 0;
    // Stopping one short means a trailing '&' is never read as a mark, and scanning on means the
    // last single mark wins: "&a&b" answers 'B'.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        key = char(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return key;
}

std::string_view ReplacementFont(std::string_view name) {
    struct Pair {
        std::string_view from, to;
    };
    static constexpr Pair kFonts[] = {
        {"System", "MS Sans Serif"},  {"Application", "MS Sans Serif"}, {"Geneva", "MS Sans Serif"},
        {"Courier", "Courier New"},   {"Times", "Times New Roman"},     {"Helvetica", "Arial"},
        {"Osaka", "MS UI Gothic"},
    };
    for (const Pair& f : kFonts) {
        // The length test rejects most entries before the case-insensitive comparison, so only
        // whole names match.
        if (f.from.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) ==
                   std::tolower(static_cast<unsigned char>(f.from[i]));
        // The answers view string literals, so they stay valid after the call.
        if (same) return f.to;
    }
    return {};
}

}  // namespace vx::appearance
