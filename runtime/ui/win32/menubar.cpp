// The menu bar built from the image's menu-bar stream: MenuItem and
// QuitMenuItem objects, command identifiers 1000-2023, shortcut texts and
// the keyboard shortcut list, the menu-enabling cycle and the dispatch of a
// chosen item to the menu handlers of the front window and the application.
#include <vector>

#include "runtime/core/objects/classkit.h"
#include "runtime/core/win32/application.h"
#include "runtime/core/image/datarecords.h"
#include "runtime/core/text/foldtable.h"
#include "runtime/core/image/streamcodec.h"
#include "runtime/core/text/string.h"
#include "runtime/ui/win32/uientries.h"
#include "runtime/ui/win32/uiinternal.h"
#include "runtime/ui/win32/uisystem.h"
#include "runtime/ui/menubarstream.h"

namespace vx::ui {

// One native popup menu with its items in append order; name holds the bar entry's text for a
// top-level menu and is empty for a submenu.
struct Menu {
    HMENU handle;
    std::string name;
    std::vector<MenuItemObject*> items;
};

namespace {

// Command identifiers run from 1000 to 2023, and slot s of g_slots stands for identifier 1000 + s.
constexpr int32_t kFirstCommandId = 1000;
constexpr int32_t kCommandIdSlots = 1024;
// Shortcut kinds: a menu item's shortcut is keyed by its menu and command identifier, a pane's
// shortcut by its window.
constexpr int32_t kShortcutMenuItem = 0;
constexpr int32_t kShortcutPane = 4;

struct Shortcut {
    int32_t kind;
    Menu* menu;
    int32_t commandId;
    HWND pane;
    std::string text;
};

// Created once, by the first BuildMenuBar, even when that build fails.
HMENU g_bar = nullptr;
std::vector<Menu*> g_menus;
// Holds its own lock on the quit item.
MenuItemObject* g_quitItem = nullptr;
// Set only after a complete build; the enabling cycle does nothing until then.
bool g_menusExist = false;
bool g_slots[kCommandIdSlots] = {};
std::vector<Shortcut> g_shortcuts;

// Takes the lowest free slot, e.g. with slots 0 and 1 in use it marks slot 2 and returns 1002;
// with all 1024 slots in use it returns 0.
int32_t NewCommandId() {
    for (int32_t s = 0; s < kCommandIdSlots; ++s) {
        if (!g_slots[s]) {
            g_slots[s] = true;
            return kFirstCommandId + s;
        }
    }
    return 0;
}

// An entry with the same key is overwritten in place, so registering a pane twice changes its text
// instead of adding a second entry.
void AddShortcut(const Shortcut& entry) {
    for (Shortcut& s : g_shortcuts) {
        bool same = s.kind == entry.kind &&
                    (entry.kind == kShortcutMenuItem ? s.menu == entry.menu && s.commandId == entry.commandId
                                                     : s.pane == entry.pane);
        if (same) {
            s = entry;
            return;
        }
    }
    g_shortcuts.push_back(entry);
}

StringHandle S(const std::string& text) { return NewString(text.data(), int32_t(text.size())); }

// The text shown in the native menu: the item text, then a tab and the shortcut text, or the text
// alone when the command key gives no shortcut text.
std::string NativeText(const MenuItemObject* item) {
    std::string text = StringToText(item->text);
    std::string shortcut = ShortcutTextForCommandKey(StringToText(item->commandKey));
    return shortcut.empty() ? text : text + "\t" + shortcut;
}

// An item whose class is not a MenuItem is refused: filling it as one
// would write past the end of a smaller object.
void AddItem(Menu* menu, const MenuBarEntry& e, Menu* submenu) {
    // The new object comes with a reference, which is dropped again when the object is refused.
    ObjectHandle object = RuntimeNewObject(e.classIndex);
    if (!object) return;
    if (!IsA(object, Classes().menuItem)) {
        std::string warning = "WARNING: menu item " + e.text + " was not a MenuItem";
        OutputDebugStringA(warning.c_str());
        RuntimeUnlockObject(object);
        return;
    }
    auto* item = reinterpret_cast<MenuItemObject*>(object);
    item->name = S(e.name);
    item->text = S(e.text);
    item->extra1 = S(e.extra1);
    item->extra2 = S(e.extra2);
    item->commandKey = S(e.key);
    item->index = records::NormalizeMenuIndex(e.index);
    item->owner = menu;
    item->position = int32_t(menu->items.size());
    // The native item is appended enabled, visible and unchecked, so the shown flags start out
    // matching it and UpdateNativeMenu only calls the system for later changes.
    item->enabled = item->shownEnabled = item->visible = item->inNativeMenu = 1;
    item->commandId = NewCommandId();
    // The extra lock keeps the quit item alive for as long as g_quitItem points to it.
    if (IsA(object, Classes().quitMenuItem)) g_quitItem = reinterpret_cast<MenuItemObject*>(RuntimeLockObject(object));
    if (e.text == records::kMenuSeparatorText) {
        AppendMenuA(menu->handle, MF_SEPARATOR, item->commandId, nullptr);
    } else {
        std::string shortcut = ShortcutTextForCommandKey(e.key);
        // A submenu item is appended with the popup's handle as its identifier, so it gets no
        // keyboard shortcut entry even when it has a command key.
        if (submenu) {
            AppendMenuA(menu->handle, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(submenu->handle),
                        (e.text + "\t" + shortcut).c_str());
        } else if (!shortcut.empty()) {
            // Only plain items with shortcut text are entered in the shortcut list.
            AddShortcut(Shortcut{kShortcutMenuItem, menu, item->commandId, nullptr, shortcut});
            AppendMenuA(menu->handle, MF_STRING, item->commandId, (e.text + "\t" + shortcut).c_str());
        } else {
            AppendMenuA(menu->handle, MF_STRING, item->commandId, e.text.c_str());
        }
    }
    // Pushed after the native append, so position equals the item's native position as built.
    menu->items.push_back(item);
}

// Visits menus in creation order and, within each menu, its items in append order.
template <typename Fn>
void ForEachItem(Fn fn) {
    for (Menu* m : g_menus)
        for (MenuItemObject* item : m->items) fn(item);
}

// Handler calls hold nothing that needs unwinding.
bool CallMenuHandler(void* routine, ObjectHandle target, const MenuItemObject* item) {
    // A handler for an indexed item takes the index as its second argument; a nonzero result means
    // the handler took the command.
    if (item->index != records::kMenuNoIndex)
        return reinterpret_cast<uint8_t (*)(ObjectHandle, int32_t)>(routine)(target, item->index) != 0;
    return reinterpret_cast<uint8_t (*)(ObjectHandle)>(routine)(target) != 0;
}

// Tries each handler whose menu item name matches the item's name under case folding, in list
// order, and stops at the first one that returns nonzero; a null target is never handled.
bool DispatchToClass(ObjectHandle target, const MenuItemObject* item) {
    if (!target) return false;
    for (const MenuHandlerRecord* h = target->cls->menuHandlers; h; h = h->next) {
        if (FoldEqual(StringBytes(h->menuItemName), StringLength(h->menuItemName), StringBytes(item->name),
                      StringLength(item->name)) &&
            CallMenuHandler(h->routine, target, item))
            return true;
    }
    return false;
}

void UpdateNativeMenu(Menu* m) {
    // Counts only items present in the native menu, so it is the native position of the current
    // item.
    int32_t position = 0;
    for (MenuItemObject* item : m->items) {
        if (!item->visible) {
            // Earlier hidden items are already out of the native menu, so the hidden item sits at
            // the running position.
            if (item->inNativeMenu) RemoveMenu(m->handle, UINT(position), MF_BYPOSITION);
            item->inNativeMenu = 0;
            item->position = -1;
            continue;
        }
        // An item that became visible again goes back in at its position, with its current text
        // and shortcut.
        if (!item->inNativeMenu) {
            InsertMenuA(m->handle, UINT(position), MF_BYPOSITION | MF_STRING, item->commandId,
                        NativeText(item).c_str());
            item->inNativeMenu = 1;
        }
        item->position = position++;
        // The system is called only when the wanted state differs from the shown one.
        if (item->enabled && !item->shownEnabled)
            EnableMenuItem(m->handle, UINT(item->position), MF_BYPOSITION | MF_ENABLED);
        if (!item->enabled && item->shownEnabled)
            EnableMenuItem(m->handle, UINT(item->position), MF_BYPOSITION | MF_GRAYED);
        item->shownEnabled = item->enabled;
        if (item->marked != item->shownMarked)
            CheckMenuItem(m->handle, UINT(item->position), MF_BYPOSITION | (item->marked ? MF_CHECKED : MF_UNCHECKED));
        item->shownMarked = item->marked;
    }
}

// Returns the first item with that identifier, or null when no menu holds it.
MenuItemObject* ItemById(int32_t commandId) {
    MenuItemObject* found = nullptr;
    ForEachItem([&](MenuItemObject* item) {
        if (!found && item->commandId == commandId) found = item;
    });
    return found;
}

void MenuItemDestructor(ObjectHandle o, ClassObject*) {
    auto* item = reinterpret_cast<MenuItemObject*>(o);
    // Identifier 0, given when every slot was taken, frees no slot.
    if (item->commandId >= kFirstCommandId && item->commandId < kFirstCommandId + kCommandIdSlots)
        g_slots[item->commandId - kFirstCommandId] = false;
    RuntimeUnlockString(item->name);
    RuntimeUnlockString(item->text);
    RuntimeUnlockString(item->extra1);
    RuntimeUnlockString(item->extra2);
    RuntimeUnlockString(item->commandKey);
}

}  // namespace

// Null until BuildMenuBar has run.
HMENU MenuBarHandle() { return g_bar; }

// A pane shortcut carries no menu and command identifier 0; HandleShortcutMessage sends the pane
// kPaneActivateMessage when its text matches.
void RegisterPaneShortcut(HWND pane, const std::string& text) {
    AddShortcut(Shortcut{kShortcutPane, nullptr, 0, pane, text});
}

// Menus are made when their entry opens (stream order); an item joins its
// menu when its own list is complete, so that a submenu's items take their
// command identifiers before the item that opens it. A damaged stream builds
// no menu bar at all.
void BuildMenuBar(const uint8_t* bytes, size_t length) {
    std::vector<MenuBarEntry> entries;
    MenuBarStreamStatus status = ParseMenuBarStream(bytes, length, &entries);
    // The bar exists even when the stream is damaged, so MenuBarHandle then returns an empty bar.
    if (!g_bar) g_bar = CreateMenu();
    if (status != MenuBarStreamStatus::kComplete) {
        OutputDebugStringA(status == MenuBarStreamStatus::kTooDeep ? "RuntimeInit: the menu bar is nested too deep"
                                                                   : "RuntimeInit: the menu bar's stream ends early");
        return;
    }
    std::vector<Menu*> menuOf(entries.size(), nullptr);  // the menu an entry's list fills
    std::vector<size_t> open;                            // entries whose lists are being filled
    // Closing a top-level entry appends its popup to the bar; closing a deeper entry adds it as an
    // item of its parent entry's menu, unless it is a placeholder or the parent has no menu.
    auto close = [&](size_t i) {
        const MenuBarEntry& e = entries[i];
        if (e.depth == 0) {
            if (menuOf[i])
                AppendMenuA(g_bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menuOf[i]->handle), e.text.c_str());
        } else if (Menu* current = menuOf[size_t(e.parent)]; current && e.kind != records::kMenuKindPlaceholder) {
            AddItem(current, e, menuOf[i]);
        }
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const MenuBarEntry& e = entries[i];
        // Entries at the same or greater depth end here, deepest first: for depths 0, 1, 2, 1 the
        // fourth entry closes the depth-2 entry and then the first depth-1 entry, so the submenu's
        // item is added after its children.
        while (!open.empty() && entries[open.back()].depth >= e.depth) {
            close(open.back());
            open.pop_back();
        }
        bool menuOfBar =
            e.depth == 0 && e.kind != records::kMenuKindTopPlaceholder && e.kind != records::kMenuKindPlaceholder;
        // Popups are made for top-level entries that are not placeholders and for deeper entries
        // that open a submenu.
        if (menuOfBar || (e.depth > 0 && e.submenu)) {
            menuOf[i] = new Menu{CreatePopupMenu(), e.depth == 0 ? e.text : std::string(), {}};
            g_menus.push_back(menuOf[i]);
        }
        open.push_back(i);
    }
    // Closes whatever the last entry left open, again deepest first.
    for (; !open.empty(); open.pop_back()) close(open.back());
    g_menusExist = true;
}

// Every item is first disabled, then enabled by its own class, the front window and the
// application in that order, so a later handler can undo an earlier one before the native menus
// are updated.
void RunMenuEnablingCycle() {
    if (!g_menusExist) return;
    ForEachItem([](MenuItemObject* item) { item->enabled = 0; });
    // The items' own classes: QuitMenuItem enables itself.
    ForEachItem([](MenuItemObject* item) {
        if (IsA(&item->header, Classes().quitMenuItem)) item->enabled = 1;
        if (auto routine = reinterpret_cast<void (*)(ObjectHandle)>(EventHandler(&item->header, "EnableMenu")))
            routine(&item->header);
    });
    if (WindowObject* front = FrontWindow()) {
        if (auto routine = reinterpret_cast<void (*)(ObjectHandle)>(EventHandler(&front->header, "EnableMenuItems")))
            routine(&front->header);
    }
    if (ObjectHandle application = ApplicationObject()) {
        if (auto routine = reinterpret_cast<void (*)(ObjectHandle)>(EventHandler(application, "EnableMenuItems")))
            routine(application);
    }
    for (Menu* m : g_menus) UpdateNativeMenu(m);
}

// Offers the item to the front window's handlers, then the application's, then the item's Action
// event, and a QuitMenuItem left unhandled quits the application; it returns false only for an
// unknown identifier.
bool DispatchMenuCommand(int32_t commandId) {
    MenuItemObject* item = ItemById(commandId);
    if (!item) return false;
    if (WindowObject* front = FrontWindow())
        if (DispatchToClass(&front->header, item)) return true;
    if (DispatchToClass(ApplicationObject(), item)) return true;
    if (auto routine = reinterpret_cast<uint8_t (*)(ObjectHandle)>(EventHandler(&item->header, "Action")))
        if (routine(&item->header)) return true;
    if (IsA(&item->header, Classes().quitMenuItem)) ApplicationQuit();
    return true;
}

bool HandleShortcutMessage(const MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    // GetKeyState is negative while the key is down, so the press text names the modifiers held at
    // this key-down.
    std::string text = KeyPressText(int(message.wParam), GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0,
                                    GetKeyState(VK_MENU) < 0);
    for (const Shortcut& s : g_shortcuts) {
        // A pane shortcut counts only while its pane exists, is visible and enabled, and answers
        // the activate message with nonzero; otherwise the search goes on.
        if (s.kind == kShortcutPane && ShortcutTextsEqual(s.text, text) && IsWindow(s.pane) &&
            IsWindowVisible(s.pane) && IsWindowEnabled(s.pane) && SendMessageA(s.pane, kPaneActivateMessage, 0, 0))
            return true;
        if (s.kind != kShortcutMenuItem || !ShortcutTextsEqual(s.text, text)) continue;
        // A grayed item swallows its key without running the command.
        if (GetMenuState(s.menu->handle, UINT(s.commandId), MF_BYCOMMAND) & MF_GRAYED) return true;
        DispatchMenuCommand(s.commandId);
        return true;
    }
    return false;
}

// CommandKey has a setter but no getter.
void DefineMenuClasses(UiClasses* classes) {
    const BuiltinPropertyDefinition properties[] = {
        Property("Text", menuItemTextGetter, menuItemTextSetter),
        PropertyOfType("CommandKey", kPropertyString, nullptr, menuItemCommandKeySetter),
    };
    const BuiltinEventDefinition events[] = {{"Action", ""}, {"EnableMenu", ""}};
    classes->menuItem = ClassKit("MenuItem")
                            .InstanceSize(sizeof(MenuItemObject))
                            .Destructor(MenuItemDestructor)
                            .Properties(properties)
                            .Events(events)
                            .Define();
    classes->quitMenuItem = ClassKit("QuitMenuItem").Superclass("MenuItem").Define();
}

}  // namespace vx::ui

using namespace vx::ui;

extern "C" {

// Only items of a menu array match: the index must equal the item's, and the name must match under
// case folding; the item comes back with an added lock.
ObjectHandle RuntimeMenuArrayReference(StringHandle name, int32_t index) {
    if (index == vx::records::kMenuNoIndex) return nullptr;
    for (Menu* m : g_menus) {
        for (MenuItemObject* item : m->items) {
            if (item->index == index && vx::FoldEqual(vx::StringBytes(item->name), vx::StringLength(item->name),
                                                      vx::StringBytes(name), vx::StringLength(name)))
                return RuntimeLockObject(&item->header);
        }
    }
    return nullptr;
}

// Matches only items that are not part of a menu array.
ObjectHandle RuntimeMenuReference(StringHandle name) {
    for (Menu* m : g_menus) {
        for (MenuItemObject* item : m->items) {
            if (item->index == vx::records::kMenuNoIndex &&
                vx::FoldEqual(vx::StringBytes(item->name), vx::StringLength(item->name), vx::StringBytes(name),
                              vx::StringLength(name)))
                return RuntimeLockObject(&item->header);
        }
    }
    return nullptr;
}

void RuntimeEnableMenu(ObjectHandle o) {
    if (!o) return;
    auto* item = reinterpret_cast<MenuItemObject*>(o);
    item->enabled = 1;
    // A hidden item has position -1 and no native entry to enable.
    if (item->owner && item->position >= 0)
        EnableMenuItem(item->owner->handle, UINT(item->position), MF_BYPOSITION | MF_ENABLED);
}

// The text is returned with an added lock for the caller.
StringHandle menuItemTextGetter(ObjectHandle o, int32_t) {
    if (!o) return nullptr;
    StringHandle t = reinterpret_cast<MenuItemObject*>(o)->text;
    RuntimeLockString(t);
    return t;
}

void menuItemTextSetter(ObjectHandle o, int32_t, StringHandle text) {
    if (!o) return;
    auto* item = reinterpret_cast<MenuItemObject*>(o);
    StoreString(&item->text, text);
    if (IsA(o, Classes().quitMenuItem)) OutputDebugStringA("changing text of Quit menu item");
    // A hidden item gets its new text when UpdateNativeMenu inserts it again.
    if (!item->inNativeMenu || !item->owner || item->position < 0) return;
    std::string native = NativeText(item);
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    info.fType = MFT_STRING;
    info.dwTypeData = native.data();
    SetMenuItemInfoA(item->owner->handle, UINT(item->position), TRUE, &info);
}

// Only the stored key changes; the native shortcut text changes when the text is set again or the
// item is inserted again.
void menuItemCommandKeySetter(ObjectHandle o, int32_t, StringHandle key) {
    if (o) StoreString(&reinterpret_cast<MenuItemObject*>(o)->commandKey, key);
}

}  // extern "C"
