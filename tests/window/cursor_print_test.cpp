// XMPRINT and DMPRINT: printing at the cursor without a print window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/window/cursor_fixture.hpp"

using namespace qbcall;
using host::Caller;
using qbcall::testing::CursorScreen;

namespace {

using Pos = std::pair<int, int>;

// Checks what XMPRINT and DMPRINT do to the painted screen and the BIOS cursor. Each test places
// the cursor, makes the call, then reads back letters, attributes and the cursor. XMPRINT also
// takes a 256-byte translation table, and this one maps every byte to itself, so a test changes
// just the entry it cares about. Because row letters and column attributes are known beforehand, a
// scroll or a blank shows where its contents came from.
std::string identity_table() {
    std::string t(256, '\0');
    for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<char>(c);
    return t;
}

// Wraps the XMPRINT call for the tests. The routine takes the column variable before the row
// variable, while the result is a row and column pair like those place and cursor use.
class Xmprint : public CursorScreen {
protected:
    // Prints `ch` through `table`; the reported position, and `ch` as the
    // routine left it.
    Pos xmprint(std::string& ch, const std::string& table) {
        auto character = rig.caller.string_variable(ch);
        // -7 is no screen position, so a coordinate the routine leaves unwritten fails the
        // comparison.
        auto column = rig.caller.integer_variable(-7);
        auto row = rig.caller.integer_variable(-7);
        rig.caller.call("XMPRINT", {character, Caller::str(table), column, row});
        ch = character.get();
        return {row.get(), column.get()};
    }
    // For tests that need only the position: the character goes in a temporary string, and what
    // the routine stores back there is dropped.
    Pos xmprint(char ch) {
        std::string s(1, ch);
        return xmprint(s, identity_table());
    }
    static std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
    static std::string letters(int row, int n) {
        return std::string(static_cast<std::size_t>(n), row_letter(row));
    }
};

TEST_F(Xmprint, IdentityTablePrintsTheCharacterAndLeavesItAsItWas) {
    place(3, 4);
    std::string ch = "x";
    EXPECT_EQ(xmprint(ch, identity_table()), Pos(3, 5));
    EXPECT_EQ(ch, "x");
    // Only column 4 changes; the letters of row 3 remain on both sides, and the cell keeps its own
    // attribute 4.
    EXPECT_EQ(text(3, 3, 5), "CxC");
    EXPECT_EQ(attr_at(3, 4), 4);
}

TEST_F(Xmprint, TheTranslationIsPrintedAndStoredBack) {
    auto table = identity_table();
    table['a'] = 'Z';
    place(3, 4);
    std::string ch = "abc";
    EXPECT_EQ(xmprint(ch, table), Pos(3, 5));
    // Just the first character of the string is translated, printed and replaced. The cursor moves
    // one column, not three.
    EXPECT_EQ(ch, "Zbc");
    EXPECT_EQ(char_at(3, 4), 'Z');
}

// 00h and FFh print nothing; the translation still goes back into the
// character, and the cursor's own position is reported.
TEST_F(Xmprint, UnprintedTranslationsStoreBackAndPrintNothing) {
    for (const char translation : {'\0', '\xFF'}) {
        SCOPED_TRACE(static_cast<unsigned char>(translation));
        auto table = identity_table();
        table['q'] = translation;
        // The cursor is placed anew for each translation, but the screen needs no repainting
        // because neither round may change it.
        place(7, 20);
        std::string ch = "q";
        EXPECT_EQ(xmprint(ch, table), Pos(7, 20));
        EXPECT_EQ(ch, std::string(1, translation));
        EXPECT_EQ(cursor(), Pos(7, 20));
        EXPECT_TRUE(changed_rows().empty());
    }
}

// A character that prints nothing still never leaves the cursor on row 25:
// a program that put the cursor there sees rows 1 to 24 scroll up, row 25
// kept, and the cursor come back to row 24 in its column.
TEST_F(Xmprint, UnprintedTranslationOnRow25ScrollsRows1To24) {
    for (const char translation : {'\0', '\xFF'}) {
        SCOPED_TRACE(static_cast<unsigned char>(translation));
        // The framework has already run SetUp once, but the first round scrolls the screen, so the
        // second needs it painted again.
        SetUp();
        auto table = identity_table();
        table['q'] = translation;
        place(25, 3);
        std::string ch = "q";
        EXPECT_EQ(xmprint(ch, table), Pos(24, 3));
        EXPECT_EQ(ch, std::string(1, translation));
        // After the scroll row 1 shows B, the letter of row 2, and row 23 shows X, that of row 24.
        for (int r = 1; r <= 23; ++r) EXPECT_EQ(text(r), full_row(r + 1)) << "row " << r;
        EXPECT_EQ(text(24), blanks(80));
        EXPECT_EQ(attrs(24, 1, 80), std::vector<int>(80, 3));  // the attribute of row 24, column 3
        EXPECT_EQ(text(25), full_row(25));
        EXPECT_EQ(cursor(), Pos(24, 3));
    }
}

TEST_F(Xmprint, LineFeedOnRow24ScrollsRows1To24) {
    place(24, 6);
    // The line feed would take the cursor to row 25. The scroll brings it back to row 24 with its
    // column kept, and the new blank row has attribute 6, that of the cursor's column.
    EXPECT_EQ(xmprint('\n'), Pos(24, 6));
    for (int r = 1; r <= 23; ++r) EXPECT_EQ(text(r), full_row(r + 1)) << "row " << r;
    EXPECT_EQ(text(24), blanks(80));
    EXPECT_EQ(attrs(24, 1, 80), std::vector<int>(80, 6));
    EXPECT_EQ(text(25), full_row(25));
    EXPECT_EQ(cursor(), Pos(24, 6));
}

TEST_F(Xmprint, WrapFromTheLastCellOfRow24ScrollsRows1To24) {
    place(24, 80);
    EXPECT_EQ(xmprint('w'), Pos(24, 1));
    // The w is printed before the scroll, so it moves up with its row and ends row 23 behind 79
    // X's. The wrap has already put the cursor in column 1, which is why the blanks below have
    // attribute 1.
    EXPECT_EQ(text(23), letters(24, 79) + "w");
    EXPECT_EQ(text(24), blanks(80));
    EXPECT_EQ(attrs(24, 1, 80), std::vector<int>(80, 1));
    EXPECT_EQ(text(25), full_row(25));
}

TEST_F(Xmprint, TabBackspaceAndFormFeed) {
    struct Case {
        const char* name;
        char ch;
        Pos from, to;
    };
    // Tab stops lie eight columns apart, so 1 goes to 9. From 75 the next would be 81, and the
    // cursor stops at 80 instead. Backspace goes from column 1 to the end of the row above, except
    // at the top-left corner, where it stays.
    for (const auto& c : std::vector<Case>{{"tab from 75", '\t', {3, 75}, {3, 80}},
                                           {"tab from 1", '\t', {3, 1}, {3, 9}},
                                           {"tab from 80", '\t', {3, 80}, {3, 80}},
                                           {"backspace at column 1 of row 3", '\b', {3, 1}, {2, 80}},
                                           {"backspace inside the row", '\b', {3, 40}, {3, 39}},
                                           {"backspace at the top-left corner", '\b', {1, 1}, {1, 1}}}) {
        SCOPED_TRACE(c.name);
        // Repaints the screen and also renews the snapshot changed_rows compares with, so changes
        // from earlier cases don't count.
        SetUp();
        place(c.from.first, c.from.second);
        EXPECT_EQ(xmprint(c.ch), c.to);
        EXPECT_EQ(cursor(), c.to);
        if (c.ch == '\t') {
            EXPECT_TRUE(changed_rows().empty());
        } else {
            // Backspace blanks the cell it arrives at, even in the corner where it doesn't move,
            // and keeps that cell's attribute, which equals its column.
            EXPECT_EQ(changed_rows(), std::vector<int>{c.to.first});
            EXPECT_EQ(char_at(c.to.first, c.to.second), ' ');
            EXPECT_EQ(attr_at(c.to.first, c.to.second), c.to.second);
        }
    }
}

TEST_F(Xmprint, FormFeedBlanksRows1To24InTheAttributeUnderTheCursor) {
    place(12, 33);
    EXPECT_EQ(xmprint('\f'), Pos(1, 1));
    for (int r = 1; r <= 24; ++r) {
        EXPECT_EQ(text(r), blanks(80)) << "row " << r;
        // Every column holds 33, the attribute of the cell the cursor was in, so none of the
        // painted attributes 1 to 80 survive in place.
        EXPECT_EQ(attrs(r, 1, 80), std::vector<int>(80, 33)) << "row " << r;
    }
    EXPECT_EQ(text(25), full_row(25));
    EXPECT_EQ(attrs(25, 1, 80), counting(1, 80));
}

TEST_F(Xmprint, RowIsWrittenBeforeTheColumn) {
    place(4, 7);
    auto ch = rig.caller.string_variable("k");
    auto both = rig.caller.integer_variable();
    rig.caller.call("XMPRINT", {ch, Caller::str(identity_table()), both, both});
    // The position after printing is row 4, column 8. The shared variable ends as 8, so the column
    // was written last although it comes first in the argument list.
    EXPECT_EQ(both.get(), 8);
}

TEST_F(CursorScreen, DmprintHandsEveryCharacterToTheConsoleAndFFhAsABlank) {
    place(3, 1);
    // The literal is split after FFh because a following c would be read as another hex digit of
    // the escape. The explicit length 8 counts a, b, FFh, c, CR, LF, d and BEL.
    rig.caller.call("DMPRINT", {Caller::str(std::string("ab\xFF"
                                                        "c\r\nd\a",
                                                        8))});
    // FFh takes up a cell as a blank, so c lands in column 4, and the C in column 5 is the painted
    // letter.
    EXPECT_EQ(text(3, 1, 5), "ab cC");
    EXPECT_EQ(attrs(3, 1, 4), counting(1, 4));
    EXPECT_EQ(text(4, 1, 2), "dD");
    EXPECT_EQ(cursor(), Pos(4, 2));
    EXPECT_EQ(rig.m.bios_video().bells(), 1u);
    EXPECT_EQ(changed_rows(), (std::vector<int>{3, 4}));

    // An empty string must print nothing: the cursor stays, and the changed rows are still those
    // of the first call.
    rig.caller.call("DMPRINT", {Caller::str("")});
    EXPECT_EQ(cursor(), Pos(4, 2));
    EXPECT_EQ(changed_rows(), (std::vector<int>{3, 4}));
}

}  // namespace
