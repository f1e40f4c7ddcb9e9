// BKSPACE, CLREOL, SCROLL and BKSCROLL on the displayed page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/cursor_fixture.hpp"

using namespace qbcall;
using host::Caller;
using qbcall::testing::CursorScreen;

namespace {

using Pos = std::pair<int, int>;

// The tests place the cursor on a prepared page, call a routine by name, then compare the page,
// the cursor and the reported position. Cells start with their row's letter (A in row 1, E in row
// 5) and their column number as attribute, so after a move the letter tells the old row and the
// attribute the old column.
class LineEdit : public CursorScreen {
protected:
    static host::Arg i(int v) { return Caller::integer(static_cast<std::int16_t>(v)); }
    static std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
    static std::string letters(int row, int n) {
        return std::string(static_cast<std::size_t>(n), row_letter(row));
    }
};

TEST_F(LineEdit, BkspaceBlanksTheCellBeforeTheCursorAndLeavesTheCursorAfterIt) {
    struct Case {
        Pos from, blanked, cursor_after;
    };
    for (const auto& c :
         std::vector<Case>{{{5, 10}, {5, 9}, {5, 10}}, {{5, 1}, {4, 80}, {5, 1}}, {{1, 1}, {1, 1}, {1, 2}}}) {
        SCOPED_TRACE("from " + std::to_string(c.from.first) + "," + std::to_string(c.from.second));
        // The cases share one fixture object, so the screen is prepared again; otherwise row 5,
        // blanked by the first case, would still count as changed in the second.
        SetUp();
        place(c.from.first, c.from.second);
        // No position is negative, so a variable left unwritten shows up.
        auto column = rig.caller.integer_variable(-3);
        auto row = rig.caller.integer_variable(-3);
        rig.caller.call("BKSPACE", {column, row});
        // The variables report the blanked cell, while the cursor ends one cell after it: from 5,1
        // the report is 4,80 and the cursor is on 5,1 again. Nothing precedes 1,1, so that cell
        // itself is blanked and the cursor moves to 1,2.
        EXPECT_EQ(Pos(row.get(), column.get()), c.blanked);
        EXPECT_EQ(cursor(), c.cursor_after);
        EXPECT_EQ(char_at(c.blanked.first, c.blanked.second), ' ');
        EXPECT_EQ(attr_at(c.blanked.first, c.blanked.second), c.blanked.second);
        EXPECT_EQ(changed_rows(), std::vector<int>{c.blanked.first});
        // The first and the last blank at the same index mean exactly one blank in the row; column
        // 9 is index 8.
        EXPECT_EQ(text(c.blanked.first).find_first_of(' '), static_cast<std::size_t>(c.blanked.second - 1));
        EXPECT_EQ(text(c.blanked.first).find_last_of(' '), static_cast<std::size_t>(c.blanked.second - 1));
    }
}

TEST_F(LineEdit, BkspaceWritesTheRowBeforeTheColumn) {
    place(5, 10);
    // With one variable for both results the later write wins: 9 is the blanked column, 5 would be
    // the row.
    auto both = rig.caller.integer_variable();
    rig.caller.call("BKSPACE", {both, both});
    EXPECT_EQ(both.get(), 9);
}

TEST_F(LineEdit, ClreolBlanksToTheEndOfTheRowInTheAttributeUnderTheCursor) {
    struct Case {
        int column;
        int blanked;  // cells blanked from the cursor on
    };
    for (const auto& c : std::vector<Case>{{80, 1}, {1, 80}, {33, 48}, {81, 0}, {200, 0}}) {
        SCOPED_TRACE("column " + std::to_string(c.column));
        SetUp();
        place(6, c.column);
        rig.caller.call("CLREOL", {});
        // From column 33, 32 cells stay and 48 are blanked. Past the row's end, column - 1 would
        // be wrong: 199 for column 200, and a negative count for blanks().
        const int kept = c.blanked == 0 ? 80 : c.column - 1;
        EXPECT_EQ(text(6), letters(6, kept) + blanks(80 - kept));
        if (c.blanked > 0) {
            EXPECT_EQ(attrs(6, c.column, 80),
                      std::vector<int>(static_cast<std::size_t>(c.blanked), c.column));
        }
        EXPECT_EQ(attrs(6, 1, kept), counting(1, kept));
        EXPECT_EQ(cursor(), Pos(6, c.column));
        EXPECT_EQ(changed_rows(), c.blanked == 0 ? std::vector<int>{} : std::vector<int>{6});
    }
}

// Rows of the rectangle afterwards, by the letter each holds (' ' for a
// blank line, which takes the attribute of the rectangle's top-left cell).
struct ScrollCase {
    const char* name;
    const char* routine;
    int left, top, right, bottom, lines;
    // The test indexes this by row, so its length must be bottom - top + 1.
    std::string rows;
};

// Rows 5 to 10 start as EFGHIJ, so two lines up leave GHIJ and two blanks. A count of 0, or one
// above the height, blanks the rectangle. 0x103 counts as 3, and -0x100 + 30 is -226, whose low
// byte is 30.
const ScrollCase scroll_cases[] = {
    {"whole_screen_up", "SCROLL", 1, 1, 80, 25, 1, "BCDEFGHIJKLMNOPQRSTUVWXY "},
    {"whole_screen_down", "BKSCROLL", 1, 1, 80, 25, 1, " ABCDEFGHIJKLMNOPQRSTUVWX"},
    {"whole_screen_up_0_blanks", "SCROLL", 1, 1, 80, 25, 0, std::string(25, ' ')},
    {"whole_screen_down_more_than_height", "BKSCROLL", 1, 1, 80, 25, 30, std::string(25, ' ')},
    {"rectangle_up_2", "SCROLL", 11, 5, 30, 10, 2, "GHIJ  "},
    {"rectangle_down_2", "BKSCROLL", 11, 5, 30, 10, 2, "  EFGH"},
    {"rectangle_up_0_blanks", "SCROLL", 11, 5, 30, 10, 0, "      "},
    {"rectangle_down_0_blanks", "BKSCROLL", 11, 5, 30, 10, 0, "      "},
    {"rectangle_up_more_than_height", "SCROLL", 11, 5, 30, 10, 7, "      "},
    {"count_by_its_low_byte", "BKSCROLL", 11, 5, 30, 10, 0x103, "   EFG"},
    {"edges_by_their_low_bytes", "SCROLL", 0x100 + 11, 0x200 + 5, -0x100 + 30, 0x7F00 + 10, 1, "FGHIJ "},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScrollCase.
void PrintTo(const ScrollCase& c, std::ostream* os) {
    *os << c.name;
}

class Scrolls : public LineEdit, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(Scrolls, MoveTheRectangleAndLeaveTheCursorOnItsTopLeftCell) {
    const auto& c = GetParam();
    const int left = c.left & 0xFF, top = c.top & 0xFF, right = c.right & 0xFF, bottom = c.bottom & 0xFF;
    // No case has its top-left corner at 17,66, so the cursor check proves a move, and attribute
    // 66 in a blank line would reveal a fill taken from the cursor's cell.
    place(17, 66);
    rig.caller.call(c.routine, {i(c.left), i(c.top), i(c.right), i(c.bottom), i(c.lines)});
    for (int r = 1; r <= 25; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        if (r < top || r > bottom) {
            EXPECT_EQ(text(r), full_row(r));
            continue;
        }
        const char now = c.rows[static_cast<std::size_t>(r - top)];
        const int width = right - left + 1;
        EXPECT_EQ(text(r), letters(r, left - 1) + std::string(static_cast<std::size_t>(width), now) +
                               letters(r, 80 - right));
        EXPECT_EQ(attrs(r, left, right), now == ' ' ? std::vector<int>(static_cast<std::size_t>(width), left)
                                                    : counting(left, right));
    }
    EXPECT_EQ(cursor(), Pos(top, left));
}

INSTANTIATE_TEST_SUITE_P(Scroll, Scrolls, ::testing::ValuesIn(scroll_cases),
                         [](const ::testing::TestParamInfo<ScrollCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(LineEdit, TheyWorkOnTheDisplayedPage) {
    rig.m.bios_video().select_active_page(1);
    const std::uint16_t page1 = 0x1000;
    auto page1_cell = [&](int row, int column) {
        return rig.word_at(static_cast<std::uint16_t>(page1 + offset(row, column)));
    };
    // Both words are saved before the scroll overwrites them; the low byte is the character, the
    // high byte the attribute.
    const auto top_left = page1_cell(3, 2);
    const auto below = page1_cell(4, 2);
    place(3, 2, 1);
    rig.caller.call("SCROLL", {i(2), i(3), i(10), i(4), i(1)});
    EXPECT_EQ(page1_cell(3, 2), below);
    EXPECT_EQ(page1_cell(4, 2), 0x20 | (top_left & 0xFF00));
    place(5, 9, 1);
    const auto under = page1_cell(5, 9);
    rig.caller.call("CLREOL", {});
    EXPECT_EQ(page1_cell(5, 80), 0x20 | (under & 0xFF00));
    auto column = rig.caller.integer_variable();
    auto row = rig.caller.integer_variable();
    rig.caller.call("BKSPACE", {column, row});
    EXPECT_EQ(Pos(row.get(), column.get()), Pos(5, 8));
    EXPECT_EQ(page1_cell(5, 8) & 0xFF, 0x20);
    EXPECT_EQ(cursor(1), Pos(5, 9));
    // Changes outside page 0 appear as the single entry 0, which is no row number.
    EXPECT_TRUE(changed_rows().size() == 1 && changed_rows()[0] == 0);  // page 0 untouched
}

}  // namespace
