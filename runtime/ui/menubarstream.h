// Reading the menu-bar stream into a flat list, without recursion. The
// stream: a count of menus; per menu its fields and always an item list (a
// count and the items); per item its fields, and an item list of its own
// when its submenu flag is set. Fields, in order: kind, text, name, index,
// command key, two further strings, a plain byte, the submenu flag, the
// class index (integers and strings as in streamcodec.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vx::ui {

struct MenuBarEntry {
    int32_t kind = 0, index = 0, classIndex = 0;
    std::string text, name, key, extra1, extra2;
    uint8_t plain = 0, submenu = 0;
    int32_t depth = 0;    // 0: a menu of the bar; its items 1, their items 2, ...
    int32_t parent = -1;  // position in the list of the entry whose list holds this one
};

enum class MenuBarStreamStatus {
    kComplete,
    kEndsEarly,  // the bytes ran out inside the stream
    kTooDeep,    // an item sits deeper than records::kMenuMaxDepth
};

// Appends the entries in stream order: each menu or item comes before the
// items of its list. On a damaged stream the entries read so far are kept.
MenuBarStreamStatus ParseMenuBarStream(const uint8_t* bytes, size_t size, std::vector<MenuBarEntry>* entries);

}  // namespace vx::ui
