#include "runtime/ui/menubarstream.h"

#include "runtime/core/image/datarecords.h"
#include "runtime/core/image/streamcodec.h"

namespace vx::ui {
namespace {

bool ReadEntry(stream::StreamReader& in, MenuBarEntry* e) {
    return in.ReadInt(&e->kind) && in.ReadString(&e->text) && in.ReadString(&e->name) && in.ReadInt(&e->index) &&
           in.ReadString(&e->key) && in.ReadString(&e->extra1) && in.ReadString(&e->extra2) && in.ReadByte(&e->plain) &&
           in.ReadByte(&e->submenu) && in.ReadInt(&e->classIndex);
}

// An item list being read: how many entries are still to come, whose list
// it is and the depth of its entries.
struct OpenList {
    int32_t remaining;
    int32_t parent;
    int32_t depth;
};

}  // namespace

MenuBarStreamStatus ParseMenuBarStream(const uint8_t* bytes, size_t size, std::vector<MenuBarEntry>* entries) {
    stream::StreamReader in(bytes, size);
    int32_t menus = 0;
    if (!in.ReadInt(&menus)) return MenuBarStreamStatus::kEndsEarly;
    std::vector<OpenList> lists{{menus, -1, 0}};
    while (!lists.empty()) {
        OpenList& list = lists.back();
        if (list.remaining <= 0) {
            lists.pop_back();
            continue;
        }
        --list.remaining;
        if (list.depth > records::kMenuMaxDepth) return MenuBarStreamStatus::kTooDeep;
        MenuBarEntry e;
        if (!ReadEntry(in, &e)) return MenuBarStreamStatus::kEndsEarly;
        e.depth = list.depth;
        e.parent = list.parent;
        bool hasList = e.depth == 0 || e.submenu;
        entries->push_back(std::move(e));
        if (hasList) {
            int32_t count = 0;
            if (!in.ReadInt(&count)) return MenuBarStreamStatus::kEndsEarly;
            // `list` is not used after this push, which may move it.
            int32_t depth = entries->back().depth + 1;
            lists.push_back({count, int32_t(entries->size() - 1), depth});
        }
    }
    return MenuBarStreamStatus::kComplete;
}

}  // namespace vx::ui
