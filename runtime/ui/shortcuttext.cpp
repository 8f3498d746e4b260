/*
 * Builds shortcut texts of one form, modifier prefixes then a key name, from two sources: a
 * command key, split at hyphens into modifier words and a final key, and a key press, whose code
 * is named by a switch, a table or the F-key range. ShortcutTextsEqual then compares results of
 * the two without regard to case.
 */
#include "runtime/ui/shortcuttext.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace vx::ui {

namespace {

// Whole-word match ignoring ASCII case: "shift" matches "Shift", but "Shif" and "Shifts" do not,
// since both ends must be reached together.
bool WordIs(const std::string& word, const char* name) {
    size_t i = 0;
    for (; name[i]; ++i) {
        if (i >= word.size() || std::toupper(uint8_t(word[i])) != std::toupper(uint8_t(name[i]))) return false;
    }
    return i == word.size();
}

// System key codes with names of their own.
constexpr int kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C, kVkReturn = 0x0D, kVkEscape = 0x1B;
constexpr int kVkNamedFirst = 0x20, kVkNamedLast = 0x2F;
constexpr int kVkF1 = 0x70, kVkF24 = 0x87;
constexpr const char* kNamedKeys[kVkNamedLast - kVkNamedFirst + 1] = {
    "Space", "PgUp",   "PgDn",  "End",     "Home",     "Left", "Up",  "Right",
    "Down",  "Select", "Print", "Execute", "Snapshot", "Ins",  "Del", "Help"};

}  // namespace

std::string ShortcutTextForCommandKey(const std::string& commandKey) {
    if (commandKey.empty()) return std::string();
    std::vector<std::string> fields(1);
    for (char c : commandKey) {
        if (c == '-') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    uint32_t bits = 0;
    // Every field but the last is a modifier word; words matching no name are ignored.
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        if (WordIs(fields[i], "Shift")) bits |= kKeyShift;
        if (WordIs(fields[i], "Option")) bits |= kKeyOption;
        if (WordIs(fields[i], "Control")) bits |= kKeyControl;
        if (WordIs(fields[i], "Alt")) bits |= kKeyAlt;
    }
    // A trailing hyphen leaves the last field empty, which stands for the hyphen key: "Shift-"
    // splits into "Shift" and "", giving the key "-".
    std::string key = fields.back().empty() ? std::string("-") : fields.back();
    // A one-character key always gets Ctrl: "Shift-Z" becomes "Ctrl+Shft+Z", while "Alt-F4" keeps
    // only its Alt and becomes "Alt+F4".
    if (key.size() == 1) bits |= kKeyControl;
    std::string text;
    if (bits & kKeyControl) text += kCtrlPrefix;
    if (bits & kKeyShift) text += kShiftPrefix;
    if (bits & kKeyAlt) text += kAltPrefix;
    return text + key;
}

std::string KeyPressText(int virtualKey, bool control, bool shift, bool alt) {
    std::string text;
    if (control) text += kCtrlPrefix;
    if (shift) text += kShiftPrefix;
    if (alt) text += kAltPrefix;
    switch (virtualKey) {
        case kVkBack:
            return text + "Bsp";
        case kVkTab:
            return text + "Tab";
        case kVkClear:
            return text + "Clr";
        case kVkReturn:
            return text + "Enter";
        case kVkEscape:
            return text + "Esc";
        default:
            break;
    }
    // The table is indexed from 0x20: code 0x25 gives index 5, "Left".
    if (virtualKey >= kVkNamedFirst && virtualKey <= kVkNamedLast) return text + kNamedKeys[virtualKey - kVkNamedFirst];
    if (virtualKey >= kVkF1 && virtualKey <= kVkF24) {
        char name[8];
        // Code 0x87 gives 0x87 - 0x70 + 1 = 24, "F24".
        std::snprintf(name, sizeof name, "F%d", virtualKey - kVkF1 + 1);
        return text + name;
    }
    return text + char(virtualKey & 0xFF);
}

char CaptionMnemonic(const char* caption, int32_t length) {
    char mark = 0;
    // The loop stops before the last character, so a trailing "&" marks nothing; "A&&B" skips its
    // pair and returns 0, and "&Min:" returns 'M'.
    for (int32_t i = 0; i + 1 < length; ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        mark = char(std::toupper(uint8_t(caption[i + 1])));
    }
    return mark;
}

bool ShortcutTextsEqual(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(uint8_t(a[i])) != std::toupper(uint8_t(b[i]))) return false;
    }
    return true;
}

}  // namespace vx::ui
