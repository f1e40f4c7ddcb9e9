// MWINDOW, MPRINT, MPRINTC, MINSCHR and MDELCHR: printing in the print window
// through the BIOS cursor and DOS console output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/cursor_fixture.hpp"

using namespace qbcall;
using host::Caller;
using qbcall::testing::CursorScreen;
using qbcall::testing::ScreenRig;

namespace {

using Pos = std::pair<int, int>;  // row, column, from 1

// Each test sets a window or relies on the initial one, places the cursor and prints; print()
// returns what the routine stored in its two variables, which the tests compare with the real
// cursor and with the page. Window edges are inclusive, so columns 11 to 30 are 20 cells with 10
// to their left and 50 to their right.
class Mprint : public CursorScreen {
protected:
    void mwindow(int left, int top, int right, int bottom) {
        auto i = [](int v) { return Caller::integer(static_cast<std::int16_t>(v)); };
        rig.caller.call("MWINDOW", {i(left), i(top), i(right), i(bottom)});
    }
    // The position the routine reports, as row and column.
    Pos print(const std::string& text, const char* routine = "MPRINT") {
        // A negative start value cannot be mistaken for a reported position. The routine takes the
        // column variable first, whereas Pos holds the row first.
        auto column = rig.caller.integer_variable(-7);
        auto row = rig.caller.integer_variable(-7);
        rig.caller.call(routine, {Caller::str(text), column, row});
        return {row.get(), column.get()};
    }
    static std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
    static std::string letters(int row, int n) {
        return std::string(static_cast<std::size_t>(n), row_letter(row));
    }
};

TEST_F(Mprint, LineFeedOnRow24BeforeAnyWindowScrollsRows1To24AndKeepsRow25) {
    place(24, 5);
    // The line feed keeps column 5. The row below 24 is outside the initial window, so the window
    // scrolls and the cursor stays on row 24.
    EXPECT_EQ(print("\n"), Pos(24, 5));
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(text(r), full_row(r + 1)) << "row " << r;
    EXPECT_EQ(text(24), blanks(80));
    EXPECT_EQ(attrs(24, 1, 80), std::vector<int>(80, 5));  // the cell under the cursor, column 5
    EXPECT_EQ(text(25), full_row(25));
    EXPECT_EQ(cursor(), Pos(24, 5));
}

TEST_F(Mprint, TextWrapsAtTheWindowsRightColumnToItsLeftColumn) {
    mwindow(11, 5, 30, 10);
    place(5, 11);
    const std::string text25 = "abcdefghijklmnopqrstuvwxy";
    // Twenty of the 25 characters fill columns 11 to 30 of row 5; the other five take columns 11
    // to 15 of row 6, which leaves the cursor at column 16.
    EXPECT_EQ(print(text25), Pos(6, 16));
    EXPECT_EQ(text(5), letters(5, 10) + text25.substr(0, 20) + letters(5, 50));
    EXPECT_EQ(text(6), letters(6, 10) + "uvwxy" + letters(6, 65));
    EXPECT_EQ(attrs(5, 1, 80), counting(1, 80));  // printing keeps every cell's attribute
    EXPECT_EQ(attrs(6, 1, 80), counting(1, 80));
    EXPECT_EQ(changed_rows(), (std::vector<int>{5, 6}));
    EXPECT_EQ(cursor(), Pos(6, 16));
}

// The corrections after the console has moved the cursor, and the scroll of
// the window alone when printing runs below it.
struct Correction {
    const char* name;
    Pos start;
    std::string text;
    // Expected both in the variables and as the real cursor position.
    Pos reported;
};

TEST_F(Mprint, CursorIsPulledBackIntoTheWindow) {
    // The character is printed first and the cursor corrected afterwards. From column 3 the x
    // leaves it at 4, left of the window, so it moves to 11 on the same row. From column 40 it
    // reaches 41, past the right edge, so it wraps to column 11 of the next row.
    const std::vector<Correction> cases = {
        {"carriage return to the left column", {6, 20}, "\r", {6, 11}},
        {"left of the window", {6, 3}, "x", {6, 11}},
        {"right of the window", {6, 40}, "x", {7, 11}},
        {"last column of the screen", {6, 80}, "x", {7, 11}},
        {"bell stays", {6, 14}, "\a", {6, 14}},
    };
    mwindow(11, 5, 30, 10);
    // The screen is not prepared again between these cases, so the checks after the loop see the
    // output of the whole series.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place(c.start.first, c.start.second);
        EXPECT_EQ(print(c.text), c.reported);
        EXPECT_EQ(cursor(), c.reported);
    }
    // The three x characters stay where they were printed, outside the window: the correction
    // moves only the cursor.
    EXPECT_EQ(char_at(6, 3), 'x');
    EXPECT_EQ(char_at(6, 40), 'x');
    EXPECT_EQ(char_at(6, 80), 'x');
    EXPECT_EQ(changed_rows(), (std::vector<int>{6}));
}

TEST_F(Mprint, PrintingPastTheBottomRightCornerScrollsOnlyTheWindow) {
    mwindow(11, 5, 30, 7);
    place(7, 30);
    // After z in the corner the cursor would go to row 8, below the window, so the window scrolls
    // by one line and the cursor returns to row 7 at the left column.
    EXPECT_EQ(print("z"), Pos(7, 11));
    EXPECT_EQ(text(4), full_row(4));
    EXPECT_EQ(text(5), letters(5, 10) + letters(6, 20) + letters(5, 50));
    // The z was written on row 7 before the scroll, so it moves up to row 6 behind the 19 letters
    // that stood to its left.
    EXPECT_EQ(text(6), letters(6, 10) + letters(7, 19) + "z" + letters(6, 50));
    EXPECT_EQ(text(7), letters(7, 10) + blanks(20) + letters(7, 50));
    EXPECT_EQ(attrs(7, 11, 30), std::vector<int>(20, 11));  // the cell the cursor came back to
    EXPECT_EQ(attrs(5, 1, 80), counting(1, 80));
    EXPECT_EQ(changed_rows(), (std::vector<int>{5, 6, 7}));
}

TEST_F(Mprint, TabGoesToTheNextMultipleOf8HeldAtTheRightColumn) {
    struct Tab {
        int right, from, to;
    };
    // Stops are multiples of 8 counted from 0, so on screen they are columns 9, 17 and so on:
    // column 8 goes to 9, and column 9 already goes to 17. From 78 the next stop would be 81, so
    // the cursor is held at 80; from 27 it would be 33, held at 30.
    for (const auto& t : std::vector<Tab>{{80, 1, 9},
                                          {80, 8, 9},
                                          {80, 9, 17},
                                          {80, 78, 80},
                                          {80, 80, 80},
                                          {30, 27, 30},
                                          {30, 30, 30},
                                          {30, 12, 17}}) {
        SCOPED_TRACE("right " + std::to_string(t.right) + ", from " + std::to_string(t.from));
        mwindow(1, 1, t.right, 24);
        place(3, t.from);
        EXPECT_EQ(print("\t"), Pos(3, t.to));
    }
    // A tab only moves the cursor and writes no blanks on its way.
    EXPECT_TRUE(changed_rows().empty());
}

TEST_F(Mprint, BackspaceBlanksTheCellBeforeTheCursorWithinTheWindow) {
    struct Backspace {
        const char* name;
        Pos from, blanked;
    };
    mwindow(11, 5, 30, 10);
    // From the left column the step back goes to the right column of the row above. The top-left
    // corner has no cell before it inside the window, so that cell itself is blanked.
    for (const auto& b : std::vector<Backspace>{{"inside the row", {7, 20}, {7, 19}},
                                                {"left column", {8, 11}, {7, 30}},
                                                {"top-left corner", {5, 11}, {5, 11}}}) {
        SCOPED_TRACE(b.name);
        place(b.from.first, b.from.second);
        EXPECT_EQ(print("\b"), b.blanked);
        // Unlike BKSPACE, which leaves the cursor after the blanked cell, a printed backspace
        // leaves it on that cell.
        EXPECT_EQ(cursor(), b.blanked);
        EXPECT_EQ(char_at(b.blanked.first, b.blanked.second), ' ');
        EXPECT_EQ(attr_at(b.blanked.first, b.blanked.second), b.blanked.second);
    }
    // Row 7 carries the results of two cases: column 19 from the first and column 30 from the
    // second.
    EXPECT_EQ(text(7), letters(7, 18) + " " + letters(7, 10) + " " + letters(7, 50));
    EXPECT_EQ(text(5), letters(5, 10) + " " + letters(5, 69));
    EXPECT_EQ(changed_rows(), (std::vector<int>{5, 7}));
}

TEST_F(Mprint, FormFeedBlanksTheWindowInTheAttributeUnderTheCursor) {
    mwindow(11, 5, 30, 10);
    place(7, 14);
    EXPECT_EQ(print("\f"), Pos(5, 11));
    for (int r = 5; r <= 10; ++r) {
        EXPECT_EQ(text(r), letters(r, 10) + blanks(20) + letters(r, 50)) << "row " << r;
        // Attribute 14 comes from the cursor's cell at 7,14 before the cursor moves; the window's
        // own corner would have given 11.
        EXPECT_EQ(attrs(r, 11, 30), std::vector<int>(20, 14)) << "row " << r;
    }
    EXPECT_EQ(changed_rows(), (std::vector<int>{5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(cursor(), Pos(5, 11));
}

TEST_F(Mprint, Chr255PrintsAsABlankAndChr0AsItsGlyph) {
    place(3, 4);
    // The explicit length is needed because a plain literal would end at the zero byte.
    EXPECT_EQ(print(std::string("\xFF\0", 2)), Pos(3, 6));
    EXPECT_EQ(text(3, 3, 6), std::string("C \0C", 4));
    EXPECT_EQ(attrs(3, 4, 5), (std::vector<int>{4, 5}));
}

TEST_F(Mprint, EmptyTextReportsTheCursorAndChangesNothing) {
    place(7, 33);
    EXPECT_EQ(print(""), Pos(7, 33));
    EXPECT_TRUE(changed_rows().empty());
    EXPECT_EQ(cursor(), Pos(7, 33));
}

// The console's own scroll of the whole screen from its last row happens
// once; the window scrolls by itself only when the cursor ends below it.
TEST_F(Mprint, WindowIncludingRow25) {
    mwindow(11, 20, 30, 25);
    place(25, 14);
    EXPECT_EQ(print("\n"), Pos(25, 14));
    // Rows 1 to 19 lie above the window yet move too, which shows that the whole screen scrolled.
    // A second scroll by the window would leave row 24 blank instead of holding row 25's letters.
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(text(r), full_row(r + 1)) << "row " << r;
    EXPECT_EQ(text(25), blanks(80));
    EXPECT_EQ(attrs(25, 1, 80), std::vector<int>(80, 14));
}

TEST_F(Mprint, WrapFromRow25InANarrowWindowScrollsOnlyTheWindow) {
    mwindow(11, 20, 30, 25);
    place(25, 30);
    // Column 31 still exists on row 25, so the console has no reason to scroll. The wrap to the
    // left column then takes the cursor below the window, and only the window scrolls.
    EXPECT_EQ(print("q"), Pos(25, 11));
    for (int r = 1; r <= 19; ++r) EXPECT_EQ(text(r), full_row(r)) << "row " << r;
    for (int r = 20; r <= 23; ++r) EXPECT_EQ(text(r, 11, 30), letters(r + 1, 20)) << "row " << r;
    EXPECT_EQ(text(24, 11, 30), letters(25, 19) + "q");
    EXPECT_EQ(text(25), letters(25, 10) + blanks(20) + letters(25, 50));
}

TEST_F(Mprint, OneVariableForBothResultsKeepsTheColumn) {
    place(4, 7);
    auto both = rig.caller.integer_variable();
    rig.caller.call("MPRINT", {Caller::str("ab"), both, both});
    // The column is stored last: two characters from column 7 give 9, where the row would have
    // left 4.
    EXPECT_EQ(both.get(), 9);
    rig.caller.call("MPRINTC", {Caller::str("c"), both, both});
    EXPECT_EQ(both.get(), 10);
}

TEST_F(Mprint, MprintcPrintsOnlyTheFirstCharacter) {
    place(3, 1);
    EXPECT_EQ(print("xyz", "MPRINTC"), Pos(3, 2));
    EXPECT_EQ(text(3, 1, 3), "xCC");
    // The tab goes from column 2 to 9; had the q been printed as well, the report would be column
    // 10.
    EXPECT_EQ(print("\tq", "MPRINTC"), Pos(3, 9));
    EXPECT_EQ(changed_rows(), (std::vector<int>{3}));
}

TEST(MprintWindow, EdgesAreLowBytesAndBelongToTheLibraryInstance) {
    ScreenRig one;
    ScreenRig other;
    // The BIOS counts rows and columns from 0, so 4,29 is row 5, column 30.
    for (auto* rig : {&one, &other}) rig->m.bios_video().set_cursor_position(0, 4, 29);
    // Row 5, column 30 is the window's right column only in the first.
    auto i = [](int v) { return Caller::integer(static_cast<std::int16_t>(v)); };
    one.caller.call("MWINDOW", {i(0x100 + 11), i(0x200 + 5), i(-0x100 + 30), i(0x7F00 + 10)});
    auto report = [](ScreenRig& rig) {
        auto column = rig.caller.integer_variable();
        auto row = rig.caller.integer_variable();
        rig.caller.call("MPRINT", {Caller::str("x"), column, row});
        return Pos(row.get(), column.get());
    };
    EXPECT_EQ(report(one), Pos(6, 11));
    // The second instance never received a window, so column 30 is not an edge there and the
    // cursor simply advances to 31.
    EXPECT_EQ(report(other), Pos(5, 31));
}

// MINSCHR and MDELCHR work on the cursor's row from the cursor to the
// window's right column, whatever the window's rows. The attributes show
// where each cell came from: MINSCHR keeps the cursor cell's own (15) for its
// blank and loses column 30; MDELCHR pulls column 31 into column 30 and
// blanks it there in that cell's attribute.
TEST_F(Mprint, InsertAndDeleteInsideTheWindowsPartOfTheRow) {
    // Joins column ranges into the 80 attributes expected across the row.
    auto joined = [](std::vector<std::vector<int>> parts) {
        std::vector<int> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Edit {
        const char* routine;
        int blank_at;
        std::vector<int> attributes;
    };
    for (const auto& e :
         std::vector<Edit>{{"MINSCHR", 15, joined({counting(1, 15), counting(15, 29), counting(31, 80)})},
                           {"MDELCHR", 30, joined({counting(1, 14), counting(16, 31), counting(31, 80)})}}) {
        SCOPED_TRACE(e.routine);
        SetUp();
        mwindow(11, 5, 30, 10);
        // Row 3 is above the window's rows 5 to 10, so this also shows that only its right column
        // matters.
        place(3, 15);
        rig.caller.call(e.routine, {});
        // The row holds a single letter throughout, so the text shows only where the blank is; the
        // shift itself is visible in the attributes alone.
        EXPECT_EQ(text(3), letters(3, e.blank_at - 1) + " " + letters(3, 80 - e.blank_at));
        EXPECT_EQ(attrs(3, 1, 80), e.attributes);
        EXPECT_EQ(cursor(), Pos(3, 15));
        EXPECT_EQ(changed_rows(), (std::vector<int>{3}));
    }
}

TEST_F(Mprint, InsertAndDeleteAtAndRightOfTheRightColumn) {
    struct Edit {
        const char* routine;
        int right, column;
        char ch;   // what the cell at the cursor holds afterwards
        int attr;  // and its attribute
    };
    // At the right column the cell is simply blanked: an insert keeps its own attribute, while a
    // delete takes that of the following cell. One column further right, neither routine changes
    // the row.
    for (const auto& e : std::vector<Edit>{{"MINSCHR", 30, 30, ' ', 30},
                                           {"MDELCHR", 30, 30, ' ', 31},
                                           {"MINSCHR", 80, 80, ' ', 80},
                                           {"MDELCHR", 80, 80, ' ', 1},  // the next row's first cell
                                           {"MINSCHR", 30, 31, 'C', 31},
                                           {"MDELCHR", 30, 31, 'C', 31}}) {
        SCOPED_TRACE(std::string(e.routine) + " right " + std::to_string(e.right) + " at " +
                     std::to_string(e.column));
        SetUp();
        mwindow(1, 1, e.right, 24);
        place(3, e.column);
        rig.caller.call(e.routine, {});
        EXPECT_EQ(char_at(3, e.column), e.ch);
        EXPECT_EQ(attr_at(3, e.column), e.attr);
        EXPECT_EQ(cursor(), Pos(3, e.column));
        // C is row 3's original letter, so a case that expects it also expects no change at all.
        EXPECT_EQ(changed_rows(), e.ch == ' ' ? std::vector<int>{3} : std::vector<int>{});
        EXPECT_EQ(text(3, 1, e.column - 1), letters(3, e.column - 1));
        EXPECT_EQ(attrs(3, 1, e.column - 1), counting(1, e.column - 1));
    }
}

}  // namespace
