#include <gtest/gtest.h>

#include <string>

#include "host/caller.hpp"
#include "routines/registry.hpp"
#include "screen/text_screen.hpp"

using namespace qbcall;
using machine::Display;

namespace {

class QuickPrint : public ::testing::Test {
protected:
    void use(Display display, std::uint16_t columns = 80) { m.configure_display(display, columns); }
    std::uint16_t segment() const {
        return m.display() == Display::monochrome ? machine::mono_segment : machine::colour_segment;
    }
    std::uint8_t ch(std::uint16_t offset) { return m.memory().read8(segment(), offset); }
    std::uint8_t attr(std::uint16_t offset) {
        return m.memory().read8(segment(), static_cast<std::uint16_t>(offset + 1));
    }
    std::uint64_t retraces() { return m.crt_status(m.display()).retraces_seen(); }
    void paint(std::uint16_t from, std::uint16_t cells, std::uint16_t word) {
        for (std::uint16_t i = 0; i < cells; ++i)
            m.memory().write16(segment(), static_cast<std::uint16_t>(from + 2 * i), word);
    }
    void print(const char* routine, const std::string& text, std::int16_t row, std::int16_t col,
               std::int16_t attribute = 0x07, std::int16_t page = 0) {
        if (std::string(routine) == "QPRINT")
            caller.call(routine, {caller.str(text), caller.integer(row), caller.integer(col)});
        else
            caller.call(routine, {caller.str(text), caller.integer(row), caller.integer(col),
                                  caller.integer(attribute), caller.integer(page)});
    }

    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
};

}  // namespace

TEST(TextScreen, CellAndPageOffsetsWrapAt64K) {
    using screen::cell_offset;
    using screen::page_offset;
    EXPECT_EQ(cell_offset(1, 1, 80), 0);
    EXPECT_EQ(cell_offset(2, 1, 80), 0x00A0);
    EXPECT_EQ(cell_offset(25, 80, 80), 0x0F9E);
    EXPECT_EQ(cell_offset(2, 1, 40), 0x0050);
    EXPECT_EQ(cell_offset(0, 1, 80), static_cast<std::uint16_t>(-160));
    EXPECT_EQ(page_offset(1), 0x1000);
    EXPECT_EQ(page_offset(16), 0x0000);
    EXPECT_EQ(page_offset(0xFFFF), 0xF000);
}

// Which routine synchronises how often, and whether it writes attributes.
struct TimingCase {
    const char* routine;
    Display display;
    std::uint64_t waits_for_three_characters;
    bool writes_attribute;
};

class QuickPrintTiming : public QuickPrint, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(QuickPrintTiming, WaitsOncePerAccessOnlyWhereItShould) {
    const auto c = GetParam();
    use(c.display);
    paint(0, 80, 0x1E20);
    const auto before = m.interrupt_flag_counts();
    print(c.routine, "abc", 1, 1, 0x4F);
    EXPECT_EQ(retraces(), c.waits_for_three_characters);
    EXPECT_EQ(m.interrupt_flag_counts().disables - before.disables, c.waits_for_three_characters);
    EXPECT_EQ(m.interrupt_flag_counts().enables - before.enables, c.waits_for_three_characters);
    EXPECT_TRUE(m.interrupts_enabled());
    EXPECT_EQ(ch(0), 'a');
    EXPECT_EQ(ch(4), 'c');
    EXPECT_EQ(attr(2), c.writes_attribute ? 0x4F : 0x1E);
    EXPECT_EQ(ch(6), ' ');  // nothing past the text
}

INSTANTIATE_TEST_SUITE_P(Adapters, QuickPrintTiming,
                         ::testing::Values(TimingCase{"QPRINT", Display::monochrome, 3, false},
                                           TimingCase{"QPRINT", Display::colour, 0, false},
                                           TimingCase{"XQPRINT", Display::monochrome, 0, true},
                                           TimingCase{"XQPRINT", Display::colour, 3, true},
                                           TimingCase{"XQPRINTD", Display::monochrome, 0, true},
                                           TimingCase{"XQPRINTD", Display::colour, 0, true}),
                         [](const ::testing::TestParamInfo<TimingCase>& p) {
                             return std::string(p.param.routine) + "_" +
                                    (p.param.display == Display::colour ? "colour" : "mono");
                         });

TEST_F(QuickPrint, RunsOnPastTheEndOfTheRowKeepingAttributes) {
    paint(0, 200, 0x1E20);
    print("QPRINT", "AB", 1, 80);
    EXPECT_EQ(ch(158), 'A');
    EXPECT_EQ(ch(160), 'B');
    EXPECT_EQ(attr(158), 0x1E);
    EXPECT_EQ(attr(160), 0x1E);
}

TEST_F(QuickPrint, UsesTheBiosColumnCountAsRowStride) {
    use(Display::colour, 40);
    print("QPRINT", "X", 2, 1);
    EXPECT_EQ(ch(80), 'X');
    print("XQPRINTD", "Y", 3, 1);
    EXPECT_EQ(ch(160), 'Y');
}

TEST_F(QuickPrint, EmptyTextLeavesTheScreenAlone) {
    for (const char* routine : {"QPRINT", "XQPRINT", "XQPRINTD"}) {
        paint(0, 2000, 0x0720);
        print(routine, "", 1, 1, 0x70);
        EXPECT_EQ(ch(0), ' ') << routine;
        EXPECT_EQ(attr(0), 0x07) << routine;
    }
    EXPECT_EQ(retraces(), 0u);
}

struct PageCase {
    Display display;
    std::int16_t page;
    std::uint16_t expected_offset;
};

class QuickPrintPages : public QuickPrint, public ::testing::WithParamInterface<PageCase> {};

TEST_P(QuickPrintPages, PageOffsetOnTheColourAdapterOnly) {
    const auto c = GetParam();
    use(c.display);
    for (const char* routine : {"XQPRINT", "XQPRINTD"}) {
        m.memory().fill(segment(), 0, 0x10000, 0);
        print(routine, "P", 1, 2, 0x0170, c.page);
        EXPECT_EQ(ch(static_cast<std::uint16_t>(c.expected_offset + 2)), 'P') << routine;
        // Only the low byte of the attribute counts: 0170h stores 70h.
        EXPECT_EQ(attr(static_cast<std::uint16_t>(c.expected_offset + 2)), 0x70) << routine;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, QuickPrintPages,
    ::testing::Values(PageCase{Display::colour, 0, 0x0000}, PageCase{Display::colour, 1, 0x1000},
                      PageCase{Display::colour, 16, 0x0000}, PageCase{Display::colour, -1, 0xF000},
                      PageCase{Display::monochrome, 3, 0x0000}, PageCase{Display::monochrome, -1, 0x0000}),
    [](const ::testing::TestParamInfo<PageCase>& p) {
        const int page = p.param.page;
        return std::string(p.param.display == Display::colour ? "colour" : "mono") + "_page" +
               (page < 0 ? "minus" + std::to_string(-page) : std::to_string(page));
    });

TEST_F(QuickPrint, ControlCharactersAreShownNotObeyed) {
    print("XQPRINT", std::string("A\rB\nC"), 5, 1, 0x07);
    const std::uint16_t row5 = 4 * 160;
    EXPECT_EQ(ch(row5 + 0), 'A');
    EXPECT_EQ(ch(row5 + 2), 13);
    EXPECT_EQ(ch(row5 + 4), 'B');
    EXPECT_EQ(ch(row5 + 6), 10);
    EXPECT_EQ(ch(row5 + 8), 'C');
}

TEST_F(QuickPrint, RunsWrapWithinTheVideoSegment) {
    // Row 410, column 48 starts at FFFEh on a colour page 0: the second cell
    // lands at 0000h of the same segment, never outside it.
    print("XQPRINTD", "XY", 410, 48, 0x07);
    EXPECT_EQ(m.memory().read8(machine::colour_segment, 0xFFFE), 'X');
    EXPECT_EQ(m.memory().read8(machine::colour_segment, 0x0000), 'Y');
    EXPECT_EQ(m.memory().read8(0xC800, 0x0000), 0);
}

// Every length from 1 to 100 lays its text out cell by cell with the
// attribute and leaves the cell after it alone, whichever pieces (sixteen,
// eight, four or one character at a time) the copy takes.
TEST_F(QuickPrint, EveryLengthIsLaidOutWholeAndNoFurther) {
    for (std::uint16_t n = 1; n <= 100; ++n) {
        paint(0, 120, 0x0720);
        std::string text;
        for (std::uint16_t i = 0; i < n; ++i) text += static_cast<char>('!' + (i * 7 + n) % 90);
        print("XQPRINTD", text, 1, 1, 0x1E);
        for (std::uint16_t i = 0; i < n; ++i) {
            ASSERT_EQ(ch(static_cast<std::uint16_t>(2 * i)), static_cast<std::uint8_t>(text[i]))
                << n << " cell " << i;
            ASSERT_EQ(attr(static_cast<std::uint16_t>(2 * i)), 0x1E) << n << " cell " << i;
        }
        ASSERT_EQ(m.memory().read16(segment(), static_cast<std::uint16_t>(2 * n)), 0x0720) << n;
    }
}

TEST_F(QuickPrint, TextThatWrapsInTheDataSegmentIsReadInOrder) {
    // A descriptor whose text starts at FFFFh: the second character is at 0000h.
    auto& ds = caller.data();
    const auto descriptor = ds.new_descriptor();
    m.memory().write16(caller.segment(), descriptor, 2);
    m.memory().write16(caller.segment(), static_cast<std::uint16_t>(descriptor + 2), 0xFFFF);
    m.memory().write8(caller.segment(), 0xFFFF, 'L');
    const auto saved = m.memory().read8(caller.segment(), 0x0000);
    m.memory().write8(caller.segment(), 0x0000, 'R');
    caller.call("XQPRINTD", {host::Arg::at(descriptor), caller.integer(1), caller.integer(1),
                             caller.integer(7), caller.integer(0)});
    EXPECT_EQ(ch(0), 'L');
    EXPECT_EQ(ch(2), 'R');
    m.memory().write8(caller.segment(), 0x0000, saved);
}

// The caller's data segment is the colour buffer itself and the text "ABCD"
// lies at 0000h, where its cells go: each character is read just before its
// store, so from the second store on the routine reads back what it has
// just written, as the machine's loop would.
struct OverlapCase {
    const char* name;
    const char* routine;
    unsigned arg_count;        // text, row, column[, attribute, page]
    std::uint8_t expected[8];  // bytes 0000h-0007h afterwards
};

class QuickPrintOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(QuickPrintOverlap, TextUnderItsOwnCellsIsReadAsEachCellIsStored) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    auto& mem = m.memory();
    const std::uint16_t video = machine::colour_segment;
    for (std::uint16_t i = 0; i < 4; ++i) mem.write8(video, i, static_cast<std::uint8_t>('A' + i));
    // The descriptor, then row 1, column 1, attribute 1Eh, page 0.
    const frame::ArgOffsets offsets{0x2000, 0x2004, 0x2006, 0x2008, 0x200A};
    mem.write16(video, 0x2000, 4);
    mem.write16(video, 0x2002, 0x0000);
    mem.write16(video, 0x2004, 1);
    mem.write16(video, 0x2006, 1);
    mem.write16(video, 0x2008, 0x1E);
    mem.write16(video, 0x200A, 0);
    machine::Registers cpu;
    cpu.ds = cpu.es = video;
    cpu.ss = 0x2000;
    cpu.sp = 0xFF00;
    const auto& routine = *routines::registry().find(GetParam().routine);
    ASSERT_EQ(routine.arg_count, GetParam().arg_count);
    lib.call(routine, cpu, offsets, 0x0100);
    for (std::uint16_t i = 0; i < 8; ++i)
        EXPECT_EQ(mem.read8(video, i), GetParam().expected[i]) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Routines, QuickPrintOverlap,
    ::testing::Values(
        // Whole cells: the second cell's character is the attribute the
        // first store put at 0001h, and so on.
        OverlapCase{"xqprintd_cells", "XQPRINTD", 5, {'A', 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E, 0x1E}},
        // Character bytes only: A, B (from 0001h) at 0000h and 0002h; the
        // third read finds that B at 0002h, the fourth D at 0003h.
        OverlapCase{"qprint_characters", "QPRINT", 3, {'A', 'B', 'B', 'D', 'B', 0, 'D', 0}}),
    [](const ::testing::TestParamInfo<OverlapCase>& c) { return std::string(c.param.name); });
