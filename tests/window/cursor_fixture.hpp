// A painted 80 x 25 colour screen for the cursor routines: every cell of row
// r holds the row's letter ('A' for row 1 ... 'Y' for row 25) and every cell
// of column c has attribute c, so a scroll shows in the letters, a shift along
// a row in the attributes, and a blank's attribute names the cell it came
// from. Rows and columns here count from 1, as the routines report them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screen/screen_fixture.hpp"

namespace qbcall::testing {

class CursorScreen : public ::testing::Test {
protected:
    static constexpr int columns = 80;
    static constexpr int rows = 25;

    ScreenRig rig;

    void SetUp() override {
        rig.fill_video();
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c) put(r, c, row_letter(r), static_cast<std::uint8_t>(c));
        before = rig.video();
    }

    static char row_letter(int row) { return static_cast<char>('A' + row - 1); }
    static std::string full_row(int row) { return std::string(columns, row_letter(row)); }

    static std::uint16_t offset(int row, int column) {
        return static_cast<std::uint16_t>(((row - 1) * columns + (column - 1)) * 2);
    }
    void put(int row, int column, char ch, std::uint8_t attr) {
        rig.mem().write8(rig.segment(), offset(row, column), static_cast<std::uint8_t>(ch));
        rig.mem().write8(rig.segment(), static_cast<std::uint16_t>(offset(row, column) + 1), attr);
    }
    char char_at(int row, int column) const {
        return static_cast<char>(rig.m.memory().read8(rig.segment(), offset(row, column)));
    }
    std::uint8_t attr_at(int row, int column) const {
        return rig.m.memory().read8(rig.segment(), static_cast<std::uint16_t>(offset(row, column) + 1));
    }
    std::string text(int row) const {
        std::string s;
        for (int c = 1; c <= columns; ++c) s += char_at(row, c);
        return s;
    }
    // Characters of columns from..to of a row.
    std::string text(int row, int from, int to) const {
        return text(row).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
    }
    std::vector<int> attrs(int row, int from, int to) const {
        std::vector<int> a;
        for (int c = from; c <= to; ++c) a.push_back(attr_at(row, c));
        return a;
    }
    static std::vector<int> counting(int from, int to) {
        std::vector<int> a;
        for (int v = from; v <= to; ++v) a.push_back(v);
        return a;
    }

    // The BIOS cursor of a page, 1-based.
    void place(int row, int column, std::uint8_t page = 0) {
        rig.m.bios_video().set_cursor_position(page, static_cast<std::uint8_t>(row - 1),
                                               static_cast<std::uint8_t>(column - 1));
    }
    std::pair<int, int> cursor(std::uint8_t page = 0) {
        const auto at = rig.m.bios_video().cursor_position(page);
        return {at.row + 1, at.column + 1};
    }

    // Rows (1-25) of page 0 whose cells changed since SetUp; 0 stands for
    // any byte of the video segment outside page 0's 25 rows.
    std::vector<int> changed_rows() const {
        const auto now = rig.video();
        std::vector<int> changed;
        for (int r = 1; r <= rows; ++r)
            for (int i = 0; i < columns * 2; ++i)
                if (now[offset(r, 1) + static_cast<std::size_t>(i)] !=
                    before[offset(r, 1) + static_cast<std::size_t>(i)]) {
                    changed.push_back(r);
                    break;
                }
        for (std::size_t i = rows * columns * 2; i < now.size(); ++i)
            if (now[i] != before[i]) {
                changed.insert(changed.begin(), 0);
                break;
            }
        return changed;
    }

    Bytes before;
};

}  // namespace qbcall::testing
