// SETPOINT, RESETPOINT and TESTPOINT: two points to a text cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/cursor_fixture.hpp"

using namespace qbcall;
using host::Caller;
using qbcall::testing::CursorScreen;

namespace {

using Pos = std::pair<int, int>;

// These are the half and full block characters of code page 437; a cell shows two points, one
// above the other.
constexpr std::uint8_t upper = 0xDF;
constexpr std::uint8_t lower = 0xDC;
constexpr std::uint8_t full = 0xDB;
constexpr std::uint8_t painted = 0x1E;  // an attribute the routines never write

// Points count from 0, 80 across and 50 down. Point x,y lies in row y / 2 + 1 and column x + 1, in
// the upper half when y is even: 4,5 is the lower half of row 3, column 5.
class Points : public CursorScreen {
protected:
    void point(const char* routine, int x, int y) {
        rig.caller.call(routine, {Caller::integer(static_cast<std::int16_t>(x)),
                                  Caller::integer(static_cast<std::int16_t>(y))});
    }
    int test_point(int x, int y) {
        // The start value 5 is neither of the two answers, -1 for a set point and 0 for a clear
        // one, so a missing write is noticed.
        auto result = rig.caller.integer_variable(5);
        rig.caller.call("TESTPOINT", {Caller::integer(static_cast<std::int16_t>(x)),
                                      Caller::integer(static_cast<std::int16_t>(y)), result});
        return result.get();
    }
    // Where char is signed, the block characters would be negative and never equal the constants
    // above, hence the cast.
    std::uint8_t cell(int row, int column) const { return static_cast<std::uint8_t>(char_at(row, column)); }
};

// Every kind of cell, with the point in its upper half (y even) and its lower
// half (y odd): what each routine makes of it. The cell is row 3, column 5.
struct CellCase {
    const char* name;
    std::uint8_t found;
    bool upper_point;
    std::uint8_t after_set;  // the cell keeps its attribute when SETPOINT does not write
    // Observed through the attribute: a write leaves 0x07, no write leaves the painted one.
    bool set_writes;
    std::uint8_t after_reset;
    int test;
};

// Setting adds the point's half to the other one, so an upper half plus the lower point gives a
// full block. Clearing removes it, so a full block without its upper point becomes a lower half,
// and a lone half becomes a blank. A letter counts as an empty cell: setting replaces it with a
// half block and clearing blanks it.
const CellCase cell_cases[] = {
    {"full_upper", full, true, full, false, lower, -1},
    {"full_lower", full, false, full, false, upper, -1},
    {"upper_half_upper", upper, true, upper, false, ' ', -1},
    {"upper_half_lower", upper, false, full, true, upper, 0},
    {"lower_half_upper", lower, true, full, true, lower, 0},
    {"lower_half_lower", lower, false, lower, false, ' ', -1},
    {"letter_upper", 'x', true, upper, true, ' ', 0},
    {"letter_lower", 'x', false, lower, true, ' ', 0},
};

void PrintTo(const CellCase& c, std::ostream* os) {
    *os << c.name;
}

class PointCells : public Points, public ::testing::WithParamInterface<CellCase> {};

TEST_P(PointCells, EachRoutineOnEachKindOfCell) {
    const auto& c = GetParam();
    const int y = c.upper_point ? 4 : 5;
    place(9, 40);

    put(3, 5, static_cast<char>(c.found), painted);
    EXPECT_EQ(test_point(4, y), c.test);
    EXPECT_EQ(cell(3, 5), c.found);
    EXPECT_EQ(attr_at(3, 5), painted);

    point("SETPOINT", 4, y);
    EXPECT_EQ(cell(3, 5), c.after_set);
    EXPECT_EQ(attr_at(3, 5), c.set_writes ? 0x07 : painted);

    // SETPOINT may have changed the cell, so it is restored for RESETPOINT to start from the same
    // character and attribute.
    put(3, 5, static_cast<char>(c.found), painted);
    point("RESETPOINT", 4, y);
    EXPECT_EQ(cell(3, 5), c.after_reset);
    EXPECT_EQ(attr_at(3, 5), 0x07);  // written even when the character stays

    EXPECT_EQ(cursor(), Pos(9, 40));
    EXPECT_EQ(changed_rows(), std::vector<int>{3});
}

INSTANTIATE_TEST_SUITE_P(Point, PointCells, ::testing::ValuesIn(cell_cases),
                         [](const ::testing::TestParamInfo<CellCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(Points, BothHalvesOfOneCellSetAndClearedInTurn) {
    place(12, 7);
    point("SETPOINT", 0, 0);
    EXPECT_EQ(cell(1, 1), upper);
    EXPECT_EQ(attr_at(1, 1), 0x07);
    point("SETPOINT", 0, 1);
    EXPECT_EQ(cell(1, 1), full);
    point("RESETPOINT", 0, 0);
    EXPECT_EQ(cell(1, 1), lower);
    EXPECT_EQ(test_point(0, 1), -1);
    EXPECT_EQ(test_point(0, 0), 0);
    EXPECT_EQ(cursor(), Pos(12, 7));
}

TEST_F(Points, TheGridsCornersAndPointsOffIt) {
    place(25, 80);
    // The last point, 79,49, is the lower half of row 25, column 80; 0,48 is the upper half of row
    // 25, column 1.
    point("SETPOINT", 79, 49);
    EXPECT_EQ(cell(25, 80), lower);
    point("SETPOINT", 79, 0);
    EXPECT_EQ(cell(1, 80), upper);
    point("SETPOINT", 0, 48);
    EXPECT_EQ(cell(25, 1), upper);
    EXPECT_EQ(changed_rows(), (std::vector<int>{1, 25}));
    EXPECT_EQ(cursor(), Pos(25, 80));

    const auto marked = rig.video();
    // The coordinates count in full, not by their low bytes: 300 has the low byte 44 and -32768
    // has 0, both of which would be on the grid.
    for (const Pos& off : std::vector<Pos>{{80, 0}, {0, 50}, {-1, 0}, {0, -1}, {-32768, 49}, {79, 300}}) {
        SCOPED_TRACE(std::to_string(off.first) + ", " + std::to_string(off.second));
        point("SETPOINT", off.first, off.second);
        point("RESETPOINT", off.first, off.second);
        EXPECT_EQ(test_point(off.first, off.second), 0);
        EXPECT_EQ(cursor(), Pos(25, 80));
    }
    // Compares the whole video copy, so a stray write outside the visible page would show as well.
    EXPECT_EQ(rig.video(), marked);
}

TEST_F(Points, WorkOnPage0WhenAnotherPageIsDisplayed) {
    rig.m.bios_video().select_active_page(1);
    place(4, 4, 1);
    point("SETPOINT", 2, 3);
    EXPECT_EQ(cell(2, 3), lower);
    EXPECT_EQ(changed_rows(), std::vector<int>{2});  // page 1 lies outside page 0's rows: untouched
    // Page 0's cursor stays in its corner even though the point is drawn on that page.
    EXPECT_EQ(cursor(0), Pos(1, 1));
    EXPECT_EQ(cursor(1), Pos(4, 4));
}

}  // namespace
