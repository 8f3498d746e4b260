/*
 * Keeps a bevel button's menu rows, whose texts the caller locks and releases, and maps a menu
 * answer back to a row.
 */
#include "plugins/vxappearance/menurows.h"

namespace vx::appearance {

const MenuRow* MenuRows::At(int32_t row) const {
    if (row < 0 || size_t(row) >= rows_.size()) return nullptr;
    return &rows_[size_t(row)];
}

void MenuRows::Insert(int32_t row, MenuRow value) {
    // Clamps the position: with 3 rows, Insert(7, …) appends at 3 and Insert(-2, …) goes first.
    size_t at = row <= 0 ? 0 : (size_t(row) > rows_.size() ? rows_.size() : size_t(row));
    rows_.insert(rows_.begin() + std::ptrdiff_t(at), value);
}

std::optional<MenuRow> MenuRows::Remove(int32_t row) {
    if (!At(row)) return std::nullopt;
    // Copied before the erase so the caller can still release its text.
    MenuRow removed = rows_[size_t(row)];
    rows_.erase(rows_.begin() + row);
    return removed;
}

std::optional<void*> MenuRows::Replace(int32_t row, void* text) {
    if (!At(row)) return std::nullopt;
    void* old = rows_[size_t(row)].text;
    rows_[size_t(row)].text = text;
    return old;
}

std::vector<MenuRow> MenuRows::TakeAll() {
    std::vector<MenuRow> all;
    all.swap(rows_);
    return all;
}

std::optional<int16_t> ChosenRow(uint32_t command, size_t rows) {
    if (command < kFirstRowCommand) return std::nullopt;
    uint32_t row = command - kFirstRowCommand;
    // With 50,000 rows only 32,768 are shown: command 1005 answers row 5, but 41,000 (row 40,000)
    // answers nothing.
    if (row >= MenuRowsShown(rows)) return std::nullopt;
    return int16_t(row);
}

}  // namespace vx::appearance
