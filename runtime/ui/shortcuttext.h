// Texts of keyboard shortcuts. A menu item's command key ("O", "Shift-Z",
// "Alt-F4") becomes the text shown after a tab in the item ("Ctrl+O",
// "Ctrl+Shft+Z", "Alt+F4"); a key press becomes a text of the same form so
// the event loop can compare the two without regard to case. A caption's
// mnemonic ("&Min:") names the key of an "Alt+" shortcut. Platform-free.
#pragma once

#include <cstdint>
#include <string>

namespace vx::ui {

// Modifier bits of a command key.
constexpr uint32_t kKeyShift = 1u << 1;
constexpr uint32_t kKeyOption = 1u << 2;
constexpr uint32_t kKeyControl = 1u << 4;
constexpr uint32_t kKeyAlt = 1u << 8;

constexpr char kCtrlPrefix[] = "Ctrl+";
constexpr char kShiftPrefix[] = "Shft+";
constexpr char kAltPrefix[] = "Alt+";

// "" for an empty command key.
std::string ShortcutTextForCommandKey(const std::string& commandKey);

// The text of a key press: modifiers in the order Ctrl, Shft, Alt, then the
// key's name. `virtualKey` is the system's key code; keys without a name of
// their own use their character (letters and digits are their own codes).
std::string KeyPressText(int virtualKey, bool control, bool shift, bool alt);

// The marked character of a caption, upper case, or 0 when none: each "&"
// marks the character after it ("&&" stands for an ampersand and marks
// nothing); the last mark wins.
char CaptionMnemonic(const char* caption, int32_t length);

// Case-insensitive (ASCII) equality of two shortcut texts.
bool ShortcutTextsEqual(const std::string& a, const std::string& b);

}  // namespace vx::ui
