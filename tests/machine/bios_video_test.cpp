/*
 * The tests drive the video service of interrupt 10h the way a program does, by loading registers
 * and raising the interrupt, then check the returned registers, the video memory and the BIOS data
 * area. The fixture builds a fresh Machine for each test and runs each parameterised test on three
 * adapter layouts, so expectations are worked out from the column count, segment and page size and
 * not written for one screen. Its helpers either go through the interrupt or read and write cells
 * directly, which lets one side check the other. Two plain tests at the end cover a changed data
 * area and interrupts 11h and 12h.
 */
#include <gtest/gtest.h>

#include <string>

#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

using namespace qbcall::machine;

namespace {

struct Adapter {
    const char* name;
    Display display;
    std::uint16_t columns;
    std::uint16_t segment;
    // Distance between pages, larger than the screen itself: 80 x 25 cells take 4000 of 4096
    // bytes, 40 x 25 take 2000 of 2048. The gap is where the scroll test puts its marker.
    std::uint16_t page_bytes;
};

constexpr Adapter mono{"mono", Display::monochrome, 80, 0xB000, 0x1000};
constexpr Adapter colour80{"colour80", Display::colour, 80, 0xB800, 0x1000};
constexpr Adapter colour40{"colour40", Display::colour, 40, 0xB800, 0x0800};

class BiosVideoTest : public ::testing::TestWithParam<Adapter> {
protected:
    BiosVideoTest() : m(MachineConfig{GetParam().display, GetParam().columns}) {}

    // Starts from a new Registers object each time, so no value carries over from an earlier call.
    // AH selects the function and AL holds its argument: AX = 0602h is function 06h with 2 lines.
    Registers int10(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
        Registers r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        m.interrupt(0x10, r);
        return r;
    }
    // Function 02h takes the page in BH, the row in DH and the column in DL, so row 3, column 5
    // becomes DX = 0305h.
    void set_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
        int10(0x0200, static_cast<std::uint16_t>(page << 8), 0,
              static_cast<std::uint16_t>(row << 8 | column));
    }
    // One function 0Eh call per character, page in BH. The cast to uint8_t keeps a character above
    // 7Fh from being sign-extended into AH, which would select another function.
    void teletype(std::uint8_t page, const std::string& text) {
        for (char c : text)
            int10(static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c)),
                  static_cast<std::uint16_t>(page << 8));
    }

    std::uint16_t cols() const { return GetParam().columns; }
    // Offset of a cell's character byte; the attribute follows it. On colour80, page 1, row 1,
    // column 1 is 4096 + (80 + 1) * 2 = 4258. Nothing is range-checked, so row 25 gives the first
    // cell past the screen, which one test relies on.
    std::uint16_t cell(std::uint8_t page, unsigned row, unsigned column) const {
        return static_cast<std::uint16_t>(page * GetParam().page_bytes + (row * cols() + column) * 2);
    }
    std::uint8_t char_at(std::uint8_t page, unsigned row, unsigned column) const {
        return m.memory().read8(GetParam().segment, cell(page, row, column));
    }
    std::uint8_t attr_at(std::uint8_t page, unsigned row, unsigned column) const {
        return m.memory().read8(GetParam().segment, static_cast<std::uint16_t>(cell(page, row, column) + 1));
    }
    // Characters of columns [from, to) of a row.
    std::string text(std::uint8_t page, unsigned row, unsigned from, unsigned to) const {
        std::string s;
        for (unsigned c = from; c < to; ++c) s += static_cast<char>(char_at(page, row, c));
        return s;
    }
    // Every cell of row r gets character 'a' + r and attribute r + 1.
    void fill_rows(std::uint8_t page) {
        for (unsigned r = 0; r < 25; ++r)
            for (unsigned c = 0; c < cols(); ++c) {
                m.memory().write8(GetParam().segment, cell(page, r, c), static_cast<std::uint8_t>('a' + r));
                m.memory().write8(GetParam().segment, static_cast<std::uint16_t>(cell(page, r, c) + 1),
                                  static_cast<std::uint8_t>(r + 1));
            }
    }
    // Reads one column from top to bottom as 25 characters, so that after fill_rows a vertical
    // move shows up as shifted letters in a single string.
    std::string row_letters(std::uint8_t page, unsigned column) const {
        std::string s;
        for (unsigned r = 0; r < 25; ++r) s += static_cast<char>(char_at(page, r, column));
        return s;
    }

    Machine m;
};

INSTANTIATE_TEST_SUITE_P(Adapters, BiosVideoTest, ::testing::Values(mono, colour80, colour40),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_P(BiosVideoTest, CursorIsKeptPerPageInTheDataArea) {
    set_cursor(0, 3, 5);
    set_cursor(1, 10, 20);
    set_cursor(7, 24, 39);
    // The cursor slots are one word per page from offset 50h, row in the high byte: page 7 is at
    // 50h + 2 * 7 = 5Eh, and row 24, column 39 reads 1827h. Column 39 is the last one that exists
    // on the 40-column adapter too.
    EXPECT_EQ(m.memory().read16(bda::segment, 0x50), 0x0305);
    EXPECT_EQ(m.memory().read16(bda::segment, 0x52), 0x0A14);
    EXPECT_EQ(m.memory().read16(bda::segment, 0x5E), 0x1827);

    const auto r = int10(0x0300, 0x0100);
    EXPECT_EQ(r.dx, 0x0A14);
    EXPECT_EQ(r.cx, GetParam().display == Display::monochrome ? 0x0B0C : 0x0607);  // cursor shape
    EXPECT_EQ(int10(0x0300, 0x0000).dx, 0x0305);

    // Page 8 is page 0 again: the cursor slots end at 0040:005F, the shape is untouched.
    set_cursor(8, 1, 2);
    EXPECT_EQ(int10(0x0300, 0x0000).dx, 0x0102);
    EXPECT_EQ(m.memory().read16(bda::segment, bda::cursor_shape), r.cx);
}

TEST_P(BiosVideoTest, CursorShapeIsStored) {
    int10(0x0100, 0, 0x2000);  // start line 20h: cursor hidden
    EXPECT_EQ(m.memory().read16(bda::segment, bda::cursor_shape), 0x2000);
    EXPECT_EQ(int10(0x0300).cx, 0x2000);
}

TEST_P(BiosVideoTest, WriteCharAttrRepeatsFromTheCursorWhichStays) {
    const auto last = static_cast<std::uint8_t>(cols() - 1);
    // Starting in the last column but one, a run of 3 fills the last two cells of row 2 and the
    // first of row 3.
    set_cursor(0, 2, static_cast<std::uint8_t>(last - 1));
    int10(0x0900 | 'X', 0x001E, 3);
    EXPECT_EQ(text(0, 2, last - 1u, cols()), "XX");
    EXPECT_EQ(char_at(0, 3, 0), 'X');  // the run goes on into the next row
    // A cell that nothing has written reads 0, so this shows that the run stopped after three
    // cells.
    EXPECT_EQ(char_at(0, 3, 1), 0);
    EXPECT_EQ(attr_at(0, 3, 0), 0x1E);
    EXPECT_EQ(int10(0x0300).dx, 0x0200 | (last - 1));

    // Function 08h returns the cell under the cursor, character in AL and attribute in AH.
    EXPECT_EQ(int10(0x0800).ax, 0x1E00 | 'X');
    int10(0x0900 | 'Q', 0x0070, 0);  // count 0 writes nothing
    EXPECT_EQ(int10(0x0800).ax, 0x1E00 | 'X');
}

TEST_P(BiosVideoTest, PagesLieOnePageSizeApart) {
    set_cursor(1, 1, 1);
    int10(0x0900 | 'P', 0x0107, 1);  // BH = page 1, BL = attribute 07h
    // The word read is little-endian: the character 50h ('P') is the low byte and the attribute
    // 07h the high byte.
    EXPECT_EQ(m.memory().read16(GetParam().segment,
                                static_cast<std::uint16_t>(GetParam().page_bytes + (cols() + 1) * 2)),
              0x0750);
    EXPECT_EQ(char_at(0, 1, 1), 0);
    EXPECT_EQ(int10(0x0800, 0x0100).ax, 0x0750);
}

TEST_P(BiosVideoTest, ColumnOnePastTheLastIsTheNextRowsFirstCell) {
    // Stores 'A' (41h) with attribute 4Fh. The cursor is then set to column 80 or 40, one too far,
    // and the read must find this cell, so the column is neither refused nor cut back.
    m.memory().write16(GetParam().segment, cell(0, 5, 0), 0x4F41);
    set_cursor(0, 4, static_cast<std::uint8_t>(cols()));
    EXPECT_EQ(int10(0x0800).ax, 0x4F41);
    int10(0x0900 | 'Z', 0x0017, 1);
    EXPECT_EQ(char_at(0, 5, 0), 'Z');
    EXPECT_EQ(attr_at(0, 5, 0), 0x17);
}

TEST_P(BiosVideoTest, ScrollUpMovesTheRectangleAndBlanksWithTheFill) {
    fill_rows(0);
    set_cursor(0, 7, 7);
    int10(0x0602, 0x7000, 0x0201, 0x0603);  // 2 lines, rows 2-6, columns 1-3, fill 70h
    // Rows 2 and 3 (c, d) drop out, e, f and g move up to rows 2-4, and rows 5 and 6 become blank.
    // Columns 0 and 4, checked below, lie just outside the rectangle.
    EXPECT_EQ(row_letters(0, 1), "abefg  hijklmnopqrstuvwxy");
    EXPECT_EQ(row_letters(0, 3), "abefg  hijklmnopqrstuvwxy");
    EXPECT_EQ(row_letters(0, 0), "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(row_letters(0, 4), "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(attr_at(0, 2, 1), 5);  // moved cells keep their attribute
    EXPECT_EQ(attr_at(0, 5, 2), 0x70);
    EXPECT_EQ(attr_at(0, 6, 3), 0x70);
    EXPECT_EQ(attr_at(0, 7, 3), 8);
    EXPECT_EQ(int10(0x0300).dx, 0x0707);  // the cursor stays
}

TEST_P(BiosVideoTest, ScrollDownMovesTheRectangleDown) {
    fill_rows(0);
    int10(0x0701, 0x1F00, 0x0000, 0x0300);  // 1 line, rows 0-3, column 0
    // Row 3's letter d is pushed out of the rectangle, a, b and c move down to rows 1-3, and row 0
    // is blank.
    EXPECT_EQ(row_letters(0, 0), " abcefghijklmnopqrstuvwxy");
    EXPECT_EQ(row_letters(0, 1), "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(attr_at(0, 0, 0), 0x1F);
    EXPECT_EQ(attr_at(0, 1, 0), 1);
}

TEST_P(BiosVideoTest, ScrollCountZeroOrPastTheHeightBlanks) {
    const auto last = static_cast<std::uint16_t>(cols() - 1);
    // The rectangle is 5 rows high: 0 asks for a full clear, 5 equals the height, and 6 and 200
    // exceed it. All of them must blank exactly those rows in both directions.
    for (const int lines : {0, 5, 6, 200}) {
        for (const int function : {0x0600, 0x0700}) {
            SCOPED_TRACE(testing::Message() << "function " << function << " lines " << lines);
            fill_rows(0);
            int10(static_cast<std::uint16_t>(function | lines), 0x4E00, 0x0A00,
                  static_cast<std::uint16_t>(0x0E00 | last));  // rows 10-14, all columns
            EXPECT_EQ(row_letters(0, 0), "abcdefghij     pqrstuvwxy");
            EXPECT_EQ(row_letters(0, last), "abcdefghij     pqrstuvwxy");
            EXPECT_EQ(attr_at(0, 14, last), 0x4E);
        }
    }
}

// Whole-width scrolls move the rows as one block and blank the rows left
// behind as one run: every cell of them, and nothing past them.
TEST_P(BiosVideoTest, WholeWidthScrollBlanksEveryCellLeftBehind) {
    const auto last = static_cast<std::uint16_t>(cols() - 1);
    for (const int function : {0x0600, 0x0700}) {
        SCOPED_TRACE(testing::Message() << "function " << function);
        fill_rows(0);
        // Page 1 is filled as well, so that a move or a blank running past the end of page 0 would
        // show.
        fill_rows(1);
        int10(static_cast<std::uint16_t>(function | 3), 0x4E00, 0x0000,
              static_cast<std::uint16_t>(0x1800 | last));
        const bool up = function == 0x0600;
        EXPECT_EQ(row_letters(0, 0), up ? "defghijklmnopqrstuvwxy   " : "   abcdefghijklmnopqrstuv");
        for (unsigned r = 0; r < 25; ++r) {
            const bool blank = up ? r >= 22 : r < 3;
            for (unsigned c = 0; c < cols(); ++c) {
                // Up, row r now holds what was in row r + 3, hence attribute r + 4; down, it holds
                // row r - 3 and attribute r - 2. ASSERT ends the test at the first wrong cell,
                // which avoids thousands of failure messages.
                ASSERT_EQ(char_at(0, r, c), blank ? ' ' : (up ? 'a' + r + 3 : 'a' + r - 3)) << r << "," << c;
                ASSERT_EQ(attr_at(0, r, c), blank ? 0x4E : (up ? r + 4 : r - 2)) << r << "," << c;
            }
        }
        EXPECT_EQ(char_at(1, 0, 0), 'a');  // the next page is untouched
        EXPECT_EQ(attr_at(1, 0, 0), 1);
    }
}

TEST_P(BiosVideoTest, ScrollActsOnTheDisplayedPageAndStopsAtTheScreenEdge) {
    fill_rows(0);
    fill_rows(1);
    m.memory().write8(GetParam().segment, cell(1, 25, 0), '#');
    int10(0x0501);  // display page 1
    EXPECT_EQ(m.memory().read16(bda::segment, bda::page_start), GetParam().page_bytes);
    // The scroll call has no page argument; it works on the page selected just before. Row and
    // column 255 are cut to row 24 and the last column.
    int10(0x0601, 0x0700, 0x0000, 0xFFFF);  // a rectangle past the screen is cut at its edges
    EXPECT_EQ(row_letters(1, 0), "bcdefghijklmnopqrstuvwxy ");
    EXPECT_EQ(row_letters(1, cols() - 1u), "bcdefghijklmnopqrstuvwxy ");
    EXPECT_EQ(row_letters(0, 0), "abcdefghijklmnopqrstuvwxy");
    EXPECT_EQ(char_at(1, 25, 0), '#');  // the cell after the screen is not touched

    int10(0x0601, 0x0700, 0x0505, 0x0404);  // upside-down rectangle: nothing happens
    EXPECT_EQ(row_letters(1, 5), "bcdefghijklmnopqrstuvwxy ");
}

TEST_P(BiosVideoTest, TeletypeWritesKeepingTheAttributeAndWrapsAtTheLastColumn) {
    fill_rows(0);
    const auto last = static_cast<std::uint8_t>(cols() - 1);
    set_cursor(0, 3, static_cast<std::uint8_t>(last - 1));
    teletype(0, "XYZ");
    EXPECT_EQ(text(0, 3, last - 1u, cols()), "XY");
    // X and Y fill row 3, Z wraps to row 4, and the e beside it is that row's old letter.
    EXPECT_EQ(text(0, 4, 0, 2), "Ze");
    EXPECT_EQ(attr_at(0, 3, last), 4);
    EXPECT_EQ(attr_at(0, 4, 0), 5);
    EXPECT_EQ(int10(0x0300).dx, 0x0401);
}

TEST_P(BiosVideoTest, TeletypeScrollsTheWholeScreenFromTheBottom) {
    fill_rows(0);
    const auto last = static_cast<std::uint8_t>(cols() - 1);
    // Gives only the first cell of the bottom row attribute 3Ch; the others keep 25 (19h) from
    // fill_rows. Finding 3Ch in the last column afterwards shows which cell the blank row's
    // attribute was taken from.
    m.memory().write8(GetParam().segment, static_cast<std::uint16_t>(cell(0, 24, 0) + 1), 0x3C);
    set_cursor(0, 24, last);
    teletype(0, "!");
    // The screen moved up; the new bottom row is blank in the attribute of
    // the cell where the cursor now stands (row 24, column 0).
    EXPECT_EQ(row_letters(0, 0), "bcdefghijklmnopqrstuvwxy ");
    // The character is written in row 24 before the scroll, so it ends up in row 23.
    EXPECT_EQ(char_at(0, 23, last), '!');
    EXPECT_EQ(attr_at(0, 24, 0), 0x3C);
    EXPECT_EQ(attr_at(0, 24, last), 0x3C);
    EXPECT_EQ(int10(0x0300).dx, 0x1800);
}

TEST_P(BiosVideoTest, TeletypeControlCodes) {
    fill_rows(0);
    set_cursor(0, 2, 5);
    teletype(0, "\r");
    EXPECT_EQ(int10(0x0300).dx, 0x0200);
    teletype(0, "\b");  // column 0: stays
    EXPECT_EQ(int10(0x0300).dx, 0x0200);
    teletype(0, "AB\b");
    EXPECT_EQ(int10(0x0300).dx, 0x0201);
    // A and B go to columns 0 and 1, the backspace returns to column 1, and column 2 still holds
    // row 2's letter c.
    EXPECT_EQ(text(0, 2, 0, 3), "ABc");  // backspace moves without erasing
    teletype(0, "\n");
    EXPECT_EQ(int10(0x0300).dx, 0x0301);

    // The count is read beforehand so that the check is on the increase, not on a total.
    const auto bells = m.bios_video().bells();
    int bell_calls = 0;
    m.bios_video().on_bell([&] { ++bell_calls; });
    teletype(0, "\a");
    EXPECT_EQ(m.bios_video().bells(), bells + 1);
    EXPECT_EQ(bell_calls, 1);
    EXPECT_EQ(int10(0x0300).dx, 0x0301);
    EXPECT_EQ(char_at(0, 3, 1), 'd');

    // Other control codes are glyphs.
    teletype(0, std::string("\x01\t\x00\x1b", 4));
    // The length is given because the string contains a zero byte, which would otherwise end it.
    // The tab takes one cell like the others and is not expanded.
    EXPECT_EQ(text(0, 3, 1, 5), std::string("\x01\t\x00\x1b", 4));

    set_cursor(0, 24, 7);
    teletype(0, "\n");  // line feed on the last row scrolls, the column stays
    EXPECT_EQ(int10(0x0300).dx, 0x1807);
    EXPECT_EQ(row_letters(0, cols() - 1u), "bcdefghijklmnopqrstuvwxy ");
}

TEST_P(BiosVideoTest, TeletypeUsesThePageItIsGiven) {
    set_cursor(2, 1, 1);
    teletype(2, "Hi");
    EXPECT_EQ(text(2, 1, 1, 3), "Hi");
    EXPECT_EQ(int10(0x0300, 0x0200).dx, 0x0103);
    EXPECT_EQ(int10(0x0300, 0x0000).dx, 0x0000);
    // Page 0 keeps both its cursor and its memory while page 2 is written, although page 2 is not
    // the displayed one.
    EXPECT_EQ(char_at(0, 1, 1), 0);
}

TEST_P(BiosVideoTest, VideoModeReportsModeColumnsAndPage) {
    const std::uint16_t mode = GetParam().display == Display::monochrome ? 7 : (cols() == 40 ? 1 : 3);
    // BH goes in as 5 so that the expected 0 proves it is overwritten with the active page.
    auto r = int10(0x0F00, 0x0500);
    EXPECT_EQ(r.ax, cols() << 8 | mode);
    EXPECT_EQ(r.bx, 0x0000);
    int10(0x0503);
    r = int10(0x0F00);
    EXPECT_EQ(r.bh(), 3);
    EXPECT_EQ(m.memory().read8(bda::segment, bda::active_page), 3);
}

TEST_P(BiosVideoTest, UnknownFunctionLeavesTheRegisters) {
    const auto r = int10(0x5512, 0x1234, 0x5678, 0x9ABC);
    EXPECT_EQ(r.ax, 0x5512);
    EXPECT_EQ(r.bx, 0x1234);
    EXPECT_EQ(r.cx, 0x5678);
    EXPECT_EQ(r.dx, 0x9ABC);
}

TEST(BiosVideo, ModeAndRowsComeFromTheDataArea) {
    Machine m;
    m.memory().write8(bda::segment, bda::video_mode, 2);
    m.memory().write8(bda::segment, bda::rows_minus_one, 42);
    Registers r;
    r.ax = 0x0F00;
    m.interrupt(0x10, r);
    // 80 columns (50h) in AH and the mode byte stored above in AL.
    EXPECT_EQ(r.ax, 0x5002);
    EXPECT_EQ(m.bios_video().rows(), 43);
    // A 43-row screen scrolls from row 42.
    m.bios_video().set_cursor_position(0, 42, 0);
    // With 43 rows, a line feed in row 42 scrolls and leaves the cursor there, while one in row 41
    // just moves down. A limit fixed at 25 rows would fail both checks.
    m.bios_video().teletype(0, '\n');
    EXPECT_EQ(m.bios_video().cursor_position(0), (CursorPosition{42, 0}));
    m.bios_video().set_cursor_position(0, 41, 0);
    m.bios_video().teletype(0, '\n');
    EXPECT_EQ(m.bios_video().cursor_position(0), (CursorPosition{42, 0}));
}

TEST(BiosEquipment, EquipmentWordAndMemorySize) {
    Machine m(MachineConfig{Display::monochrome, 80, 25, VideoTiming::virtual_time, 512});
    Registers r;
    m.interrupt(0x11, r);
    EXPECT_EQ(r.ax, m.memory().read16(bda::segment, bda::equipment_word));
    // Bits 4 and 5 of the equipment word give the initial video mode; both set means monochrome.
    EXPECT_EQ(r.ax & 0x30, 0x30);
    m.interrupt(0x12, r);
    EXPECT_EQ(r.ax, 512);
}

}  // namespace
