// A bevel button's pop-up menu: its rows in order, each a text (a handle
// the button owns) or a separator, and the arithmetic of choosing one.
// Row i is the menu command 1000 + i. MenuValue is a signed 16-bit number,
// so only rows 0 to 32,767 are put in the menu: a longer list keeps its
// rows but shows the first 32,768, and no choice can overflow MenuValue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vx::appearance {

constexpr uint32_t kFirstRowCommand = 1000;
constexpr size_t kMostMenuRows = 32768;

struct MenuRow {
    void* text = nullptr;  // null for a separator or a row without text
    bool separator = false;
};

class MenuRows {
public:
    size_t Count() const { return rows_.size(); }
    const MenuRow* At(int32_t row) const;
    void Append(MenuRow row) { rows_.push_back(row); }
    // Row 0 or less (or an empty menu) goes first, past the end last.
    void Insert(int32_t row, MenuRow value);
    // The removed row, or nothing when there is no such row.
    std::optional<MenuRow> Remove(int32_t row);
    // Replaces the text of an existing row and answers the old one.
    std::optional<void*> Replace(int32_t row, void* text);
    // Empties the list and answers the rows it held.
    std::vector<MenuRow> TakeAll();
    const std::vector<MenuRow>& Rows() const { return rows_; }

private:
    std::vector<MenuRow> rows_;
};

// How many rows of the list the pop-up menu shows.
inline size_t MenuRowsShown(size_t rows) { return rows < kMostMenuRows ? rows : kMostMenuRows; }

// The row a pop-up menu's answer chose: none for a dismissed menu (an
// answer below 1000) or a command beyond the rows shown.
std::optional<int16_t> ChosenRow(uint32_t command, size_t rows);

}  // namespace vx::appearance
