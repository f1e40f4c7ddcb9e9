// SCREEN 0's text pages, PCOPY, WIDTH, VIEW PRINT, COLOR's border, LOCATE's
// cursor shape and the SCREEN function: each program's pages (video memory
// of each page) and the BIOS data area fields it leaves.
#include <gtest/gtest.h>

#include <map>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "machine/bios_data_area.hpp"
#include "routines/registry.hpp"

using namespace qbcall;
using host::basic::RunStatus;
namespace bda = machine::bda;

namespace {

// The rows of a page down to the last one that is not blank, joined by \n.
std::string page_text(const machine::Machine& m, std::uint8_t page) {
    auto rows = host::basic::page_rows(m, page);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string out;
    // The separator goes in front of each row but the first, so the text has no closing \n and a
    // blank page gives "". Blank rows above a written one stay: "\n\n\n\n      x" is an x in row
    // 5, column 7.
    for (std::size_t i = 0; i < rows.size(); ++i) out += (i ? "\n" : "") + rows[i];
    return out;
}

struct Field {
    // The cursor positions take two bytes a page, so the entry of page n is at cursor_positions +
    // 2 * n, which is + 4 for page 2.
    std::uint16_t offset;  // in the BIOS data area
    std::uint16_t value;
    // With true two bytes are read, low byte first; without it one byte is. A cursor word has the
    // row in its high byte and the column in its low one, both counted from 0: LOCATE 5, 7 and one
    // printed character leave row 5, column 8, which is 0x0407.
    bool word = false;
};

struct Case {
    const char* name;
    const char* source;
    // Pages that are not listed are not compared. To demand that a page stayed blank, list it with
    // "".
    std::map<int, std::string> pages;  // page number -> its text
    std::vector<Field> fields;
};

class Pages : public ::testing::TestWithParam<Case> {};

// Every case gets a fresh machine, so no page, mode or cursor carries over from the case before.
// The library refers to the machine and the caller to the library, hence the order in which they
// are made.
TEST_P(Pages, VideoMemoryAndDataArea) {
    const Case& c = GetParam();
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    const auto result = host::basic::run_source(caller, c.source, "T.BAS", {});
    // A program that stopped early leaves half-made pages, so the test ends here with the report
    // instead of listing their differences.
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    for (const auto& [page, text] : c.pages)
        EXPECT_EQ(page_text(m, static_cast<std::uint8_t>(page)), text) << "page " << page;
    for (const auto& f : c.fields) {
        const std::uint16_t got =
            f.word ? m.memory().read16(bda::segment, f.offset) : m.memory().read8(bda::segment, f.offset);
        EXPECT_EQ(got, f.value) << "0040:" << std::hex << f.offset;
    }
    // Whatever the program did, the display shows the BIOS's displayed page.
    const auto shown = m.memory().read8(bda::segment, bda::active_page);
    // The start is a byte offset, page times page size: page 3 of 80 columns starts at 3 * 0x1000
    // = 0x3000, page 1 of 40 columns at 0x0800.
    const auto start = m.memory().read16(bda::segment, bda::page_start);
    EXPECT_EQ(start, shown * m.memory().read16(bda::segment, bda::page_size));
    // The data area is only the BIOS's record. This catches a page change that updates the record
    // without moving the start the card displays from, or the other way round.
    EXPECT_EQ(m.displayed_start(), start);
}

const Case page_cases[] = {
    {"active_page_is_written_behind_the_display",
     "PRINT \"front\"\nSCREEN 0, , 1, 0\nPRINT \"back\": PRINT \"more\"\nSCREEN 0, , 0\nPRINT \"again\"",
     {{0, "front\nagain"}, {1, "back\nmore"}},
     {{bda::active_page, 0}, {bda::cursor_positions + 2, 0x0200, true}}},
    {"visible_page_follows_a_given_active_page",
     "SCREEN 0, , 2\nPRINT \"two\"",
     {{0, ""}, {2, "two"}},
     {{bda::active_page, 2}, {bda::page_start, 0x2000, true}, {bda::cursor_positions + 4, 0x0100, true}}},
    {"visible_page_alone_keeps_the_active_one",
     "SCREEN 0, , , 3\nPRINT \"zero\"",
     {{0, "zero"}, {3, ""}},
     {{bda::active_page, 3}, {bda::page_start, 0x3000, true}}},
    {"each_page_keeps_its_cursor",
     "SCREEN 0, , 1, 0: LOCATE 5, 7: PRINT \"x\";\nSCREEN 0, , 0, 0: PRINT CSRLIN; POS(0)",
     {{0, " 1  4"}, {1, "\n\n\n\n      x"}},
     {{bda::cursor_positions + 2, 0x0407, true}, {bda::cursor_positions, 0x0100, true}}},
    {"page_behind_the_display_scrolls_by_itself",
     "SCREEN 0, , 1, 0\nFOR i = 1 TO 26: PRINT i: NEXT",
     {{0, ""},
      {1,
       " 4\n 5\n 6\n 7\n 8\n 9\n 10\n 11\n 12\n 13\n 14\n 15\n 16\n 17\n 18\n 19\n 20\n 21\n 22\n "
       "23\n 24\n 25\n 26"}},
     {{bda::active_page, 0}}},
    {"pcopy_copies_characters_and_attributes",
     "COLOR 14, 1: PRINT \"hello\": PCOPY 0, 5\nSCREEN 0, , 5, 5: LOCATE 3, 1: PRINT SCREEN(1, 1); SCREEN(1, "
     "1, 1)",
     {{0, "hello"}, {5, "hello\n\n 104  30"}},
     {{bda::active_page, 5}}},
    {"width_40_sets_the_mode_through_the_bios_and_clears",
     "PRINT \"eighty\"\nWIDTH 40\nPRINT \"forty\"; POS(0)\nSCREEN 0, , 1, 1: PRINT \"p1\"",
     {{0, "forty 6"}, {1, "p1"}},
     {{bda::video_mode, 1},
      {bda::columns, 40, true},
      {bda::page_size, 0x0800, true},
      {bda::page_start, 0x0800, true}}},
    {"width_80_again_returns_to_mode_3",
     "WIDTH 40: PRINT \"a\": WIDTH 80: PRINT \"b\": WIDTH 80: PRINT \"c\"",
     {{0, "b\nc"}},
     {{bda::video_mode, 3}, {bda::columns, 80, true}, {bda::page_size, 0x1000, true}}},
    {"view_print_scrolls_only_the_viewport",
     "PRINT \"top\": LOCATE 25, 1: PRINT \"bottom\";\nVIEW PRINT 5 TO 8\nFOR i = 1 TO 6: PRINT i: NEXT",
     {{0, "top\n\n\n\n 4\n 5\n 6\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nbottom"}},
     {{bda::cursor_positions, 0x0700, true}}},
    {"cls_2_clears_the_viewport_and_plain_cls_too",
     "PRINT \"a\": LOCATE 25, 1: PRINT \"z\";\nVIEW PRINT 3 TO 4: PRINT \"v\": CLS 2: PRINT CSRLIN\n"
     "VIEW PRINT 6 TO 6: PRINT \"w\": CLS: PRINT \"x\";",
     {{0, "a\n\n 3\n\n\nx\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nz"}},
     {}},
    {"cls_0_and_cls_without_viewport_clear_the_whole_screen",
     "LOCATE 25, 1: PRINT \"z\";: VIEW PRINT 2 TO 3: CLS 0: PRINT CSRLIN\nVIEW PRINT: LOCATE 25, 1: PRINT "
     "\"y\";: "
     "CLS: PRINT CSRLIN",
     {{0, " 1"}},
     {}},
    {"screen_function_reads_the_active_page",
     "PRINT \"Q\";: COLOR 14, 1: PRINT \"R\"\nCOLOR 7, 0: a = SCREEN(1, 1): b = SCREEN(1, 2, 1): c = "
     "SCREEN(1, 1, 0)\n"
     "SCREEN 0, , 1, 0: PRINT a; b; c; SCREEN(1, 1)",
     {{0, "QR"}, {1, " 81  30  81  32"}},
     {}},
    {"color_border_goes_to_the_colour_select_register",
     "COLOR 15, 1, 4: PRINT \"x\"",
     {{0, "x"}},
     {{bda::palette, 0x24}}},
    {"locate_sets_the_cursor_shape",
     "LOCATE 3, 4, 1, 2, 5: LOCATE , , 0: LOCATE , , 1",
     {},
     {{bda::cursor_shape, 0x0205, true}, {bda::cursor_positions, 0x0203, true}}},
    {"locate_hides_the_cursor_and_keeps_its_lines",
     "LOCATE , , 1, 4: LOCATE , , 0",
     {},
     {{bda::cursor_shape, 0x2404, true}}},
};

// Each case's name becomes part of its test's name, so it must be unique and use letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Screen0, Pages, ::testing::ValuesIn(page_cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The cases above read memory; this one reads the display controller's own registers. The prefix
// Screen0 keeps their suite apart from this plain test, though both are called Pages.
TEST(Pages, ControllerFollowsTheDisplayedPageAndBorder) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    const auto result = host::basic::run_source(
        caller, "COLOR 7, 0, 9: SCREEN 0, , 3, 3: LOCATE 2, 5: PRINT \"\";", "T.BAS", {});
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    const auto& crtc = m.crtc(machine::Display::colour);
    EXPECT_EQ(crtc.border(), 9);
    // This offset counts bytes, while the cursor address below counts cells of two bytes, so the
    // same page start appears there as 3 * 0x800. LOCATE 2, 5 adds one row of 80 and 4 columns:
    // 6144 + 84 = 6228, or 18h in the high register and 54h in the low one.
    EXPECT_EQ(crtc.start_offset(), 3 * 0x1000);
    // The cursor address counts cells from the start of the buffer.
    EXPECT_EQ((crtc.reg(machine::crtc_cursor_high) << 8) | crtc.reg(machine::crtc_cursor_low),
              3 * 0x800 + 80 + 4);
}

struct Refused {
    const char* name;
    const char* source;
    // A message that begins with T.BAS also fixes the line and column reported. That column is
    // where the statement's arguments begin, not the bad argument: SCREEN 0, , 8 is reported at
    // column 8, the 0.
    const char* message;  // part of the report
};

class PagesRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(PagesRefused, WithAClearMessage) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    const auto result = host::basic::run_source(caller, GetParam().source, "T.BAS", {});
    // Any status but ended will do, so a case may be refused before the program runs or while it
    // does.
    EXPECT_NE(result.status, RunStatus::ended);
    EXPECT_NE(result.describe().find(GetParam().message), std::string::npos) << result.describe();
}

const Refused refused_cases[] = {
    {"active_page_past_the_last", "SCREEN 0, , 8", "T.BAS:1:8: Illegal function call"},
    {"negative_visible_page", "SCREEN 0, , 0, -1", "Illegal function call"},
    {"mode_not_in_the_table", "m = 3: SCREEN m", "T.BAS:1:15: Illegal function call"},
    {"graphics_page_past_the_last", "SCREEN 7, , 8", "T.BAS:1:8: Illegal function call"},
    {"pcopy_to_a_page_that_is_not_there", "PCOPY 0, 8", "Illegal function call"},
    {"width_of_43_lines", "WIDTH 80, 43",
     "T.BAS:1:7: WIDTH with 43 lines: the screen has 25 lines only (error 5)"},
    {"width_of_50_lines", "WIDTH , 50", "WIDTH with 50 lines"},
    {"width_of_60_columns", "WIDTH 60", "Illegal function call"},
    {"view_print_upside_down", "VIEW PRINT 10 TO 5", "Illegal function call"},
    {"view_print_past_the_screen", "VIEW PRINT 1 TO 26", "Illegal function call"},
    {"locate_outside_the_viewport", "VIEW PRINT 5 TO 10: LOCATE 2, 1", "T.BAS:1:28: Illegal function call"},
    {"cursor_line_past_31", "LOCATE 1, 1, 1, 32", "Illegal function call"},
    {"border_past_15", "COLOR 7, 0, 16", "Illegal function call"},
    {"screen_function_off_the_screen", "PRINT SCREEN(26, 1)", "Illegal function call"},
    {"cls_3", "CLS 3", "Illegal function call"},
};

INSTANTIATE_TEST_SUITE_P(Screen0, PagesRefused, ::testing::ValuesIn(refused_cases),
                         [](const ::testing::TestParamInfo<Refused>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
