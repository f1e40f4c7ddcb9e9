// GETSCREEN and PUTSCREEN.
#include <gtest/gtest.h>

#include <string>

#include "tests/screen/screen_fixture.hpp"

using namespace qbcall;
using qbcall::testing::Bytes;
using qbcall::testing::ScreenRig;
using qbcall::testing::timed;
using qbcall::testing::Timing;

namespace {

// One run of the parameterised tests. The display, page and no_wait pick where the cells lie and
// whether the copy waits, while the rectangle itself is the same in every case.
struct BlockCase {
    machine::Display display;
    std::uint16_t columns;
    std::int16_t page;
    std::int16_t no_wait;
    bool synchronised;  // the copy waits before every cell
};

// GoogleTest accepts only letters, digits and underscores in a parameter name, so a negative
// no_wait is spelled out: -1 gives "nowaitminus1". Names must also be unique within the suite.
std::string case_name(const BlockCase& c) {
    return qbcall::testing::display_name(c.display) + std::to_string(c.columns) + "_page" +
           std::to_string(c.page) + "_nowait" + (c.no_wait < 0 ? "minus" : "") +
           std::to_string(c.no_wait < 0 ? -c.no_wait : c.no_wait);
}

// Tied to the rectangle passed in both calls and to the 660 and the 10 in screen_offset_of_word;
// change them together.
constexpr std::uint16_t words = 30;  // rows 5-7 by columns 11-20

// Where word k of the block lies on the screen: rows 160 bytes apart.
std::uint16_t screen_offset_of_word(const BlockCase& c, std::uint16_t k) {
    // Pages are 0x1000 bytes apart and the product keeps 16 bits: page 3 starts at 0x3000, while
    // page 16 gives 0x10000 and lands on page 0 again.
    const auto page = static_cast<std::uint16_t>(static_cast<std::uint16_t>(c.page) * 0x1000u);
    // 660 is row 5, column 11: 4 * 160 + 10 * 2. The last word, k = 29, gives 660 + 320 + 18 =
    // 998, which is row 7, column 20.
    return static_cast<std::uint16_t>(page + 660 + 160 * (k / 10) + 2 * (k % 10));
}

Timing expected(const BlockCase& c) {
    // A synchronised copy costs one retrace, one disable and one enable per word, so 30 of each
    // here.
    return c.synchronised ? Timing{words, words, words} : Timing{0, 0, 0};  // open first phase: one stretch
}

}  // namespace

class BlockTransfer : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTransfer, GetscreenLaysTheRectangleOutRowAfterRow) {
    const auto& c = GetParam();
    ScreenRig rig(c.display, c.columns);
    rig.fill_video();
    const auto video_before = rig.video();
    // The words past the block hold a marker, so a copy running one word too far is caught below.
    auto block = rig.caller.integer_array(words + 2, 0x5A5A);

    const auto t = timed(rig, [&] {
        rig.caller.call("GETSCREEN",
                        {block[0], rig.caller.integer(5), rig.caller.integer(11), rig.caller.integer(7),
                         rig.caller.integer(20), rig.caller.integer(c.page), rig.caller.integer(c.no_wait)});
    });
    // The block is packed with no gap between rows: word 10 is row 6, column 11, at offset 820.
    for (std::uint16_t k = 0; k < words; ++k)
        EXPECT_EQ(block[k].get_unsigned(), rig.word_at(screen_offset_of_word(c, k))) << "word " << k;
    EXPECT_EQ(block[words].get(), 0x5A5A);
    EXPECT_EQ(rig.video(), video_before);
    EXPECT_EQ(t, expected(c));
}

TEST_P(BlockTransfer, PutscreenWritesOnlyTheRectangle) {
    const auto& c = GetParam();
    ScreenRig rig(c.display, c.columns);
    rig.fill_video();
    auto block = rig.caller.integer_array(words);
    // The low byte differs for each cell and the high byte is a fixed attribute, so a swapped or
    // misplaced cell shows.
    for (std::uint16_t k = 0; k < words; ++k) block[k].set(static_cast<std::int16_t>(0x7100 + k));
    // Starting from the whole segment makes the comparison cover the bytes outside the rectangle
    // too.
    Bytes expected_video = rig.video();
    for (std::uint16_t k = 0; k < words; ++k) {
        const auto at = screen_offset_of_word(c, k);
        // Words are little-endian: word 5, 0x7105, puts 0x05 at the even offset and 0x71 after it.
        expected_video[at] = static_cast<std::uint8_t>(k);
        expected_video[at + 1u] = 0x71;
    }

    const auto t = timed(rig, [&] {
        rig.caller.call("PUTSCREEN",
                        {block[0], rig.caller.integer(5), rig.caller.integer(11), rig.caller.integer(7),
                         rig.caller.integer(20), rig.caller.integer(c.page), rig.caller.integer(c.no_wait)});
    });
    EXPECT_EQ(rig.video(), expected_video);
    EXPECT_EQ(t, expected(c));
}

// Only the low byte of no_wait counts: -1 skips the waiting as 1 does, but 256 waits like 0 on a
// colour display.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockTransfer,
    ::testing::Values(BlockCase{machine::Display::colour, 80, 0, 0, true},
                      BlockCase{machine::Display::colour, 80, 0, 1, false},
                      BlockCase{machine::Display::colour, 80, 0, -1, false},
                      BlockCase{machine::Display::colour, 80, 0, 256, true},  // low byte 0
                      BlockCase{machine::Display::colour, 80, 1, 0, true},
                      BlockCase{machine::Display::colour, 80, 3, 1, false},
                      BlockCase{machine::Display::colour, 80, 16, 1, false},
                      BlockCase{machine::Display::colour, 40, 0, 0, true},  // still 160-byte rows
                      BlockCase{machine::Display::colour, 40, 1, 1, false},
                      BlockCase{machine::Display::monochrome, 80, 0, 0, false},  // never waits there
                      BlockCase{machine::Display::monochrome, 80, 1, 256, false},
                      BlockCase{machine::Display::monochrome, 80, 2, 1, false}),
    [](const auto& p) { return case_name(p.param); });

// Plain tests may share the suite name, because the parameterised ones are registered under the
// "Cases/" prefix.
TEST(BlockTransfer, WholeScreenMatchesTheSavedImageAndGoesBack) {
    ScreenRig rig;
    rig.fill_video();
    const auto before = rig.video();
    auto block = rig.caller.integer_array(2000);
    auto image = rig.caller.integer_array(2000);
    // SCRSAVE takes a variable holding the image's offset, whereas GETSCREEN is given the first
    // array element itself. The cast keeps the bits of an offset above 0x7FFF.
    auto image_at = rig.caller.integer_variable(static_cast<std::int16_t>(image.offset()));
    const auto whole = [&](const char* routine) {
        rig.caller.call(routine,
                        {block[0], rig.caller.integer(1), rig.caller.integer(1), rig.caller.integer(25),
                         rig.caller.integer(80), rig.caller.integer(0), rig.caller.integer(1)});
    };
    whole("GETSCREEN");
    rig.caller.call("SCRSAVE", {image_at});
    EXPECT_EQ(rig.snapshot(rig.caller.segment(), block.offset(), 4000),
              rig.snapshot(rig.caller.segment(), image.offset(), 4000));

    // Wiping the 4000 visible bytes means only PUTSCREEN can bring them back; the rest of the
    // segment must stay as filled.
    rig.mem().fill(rig.segment(), 0, 4000, 0);
    whole("PUTSCREEN");
    EXPECT_EQ(rig.video(), before);
}

TEST(BlockTransfer, OneCellCopiesOneWordAndCopiesGoBetweenPages) {
    ScreenRig rig;
    rig.fill_video();
    const auto before = rig.video();
    auto block = rig.caller.integer_array(2, 0x1111);
    // Equal corners make a rectangle of one cell. Row 25, column 80 is at 24 * 160 + 79 * 2 =
    // 3998.
    const auto rect = [&](const char* routine, std::int16_t page) {
        rig.caller.call(routine,
                        {block[0], rig.caller.integer(25), rig.caller.integer(80), rig.caller.integer(25),
                         rig.caller.integer(80), rig.caller.integer(page), rig.caller.integer(0)});
    };
    rect("GETSCREEN", 0);
    EXPECT_EQ(block[0].get_unsigned(), rig.word_at(3998));
    EXPECT_EQ(block[1].get(), 0x1111);

    rect("PUTSCREEN", 1);
    Bytes expected = before;
    // The fill gives this cell different bytes on pages 0 and 1, so a PUTSCREEN that wrote nothing
    // would fail.
    expected[0x1000 + 3998] = before[3998];
    expected[0x1000 + 3999] = before[3999];
    EXPECT_EQ(rig.video(), expected);
}

TEST(BlockTransfer, RowNumbersAndCountsAreKeptInOneByte) {
    ScreenRig rig;
    rig.fill_video();
    auto block = rig.caller.integer_array(3, 0x1111);
    // Top 258 is row 2 (its 257 modulo 256, plus 1); bottom 514 gives
    // 514 - 257 = 257 rows, held as 1; right 259 gives 258 columns, held as 2.
    rig.caller.call("GETSCREEN",
                    {block[0], rig.caller.integer(258), rig.caller.integer(2), rig.caller.integer(514),
                     rig.caller.integer(259), rig.caller.integer(0), rig.caller.integer(1)});
    // Row 2, column 2 is at 160 + 2 = 162, and the second column held follows at 164.
    EXPECT_EQ(block[0].get_unsigned(), rig.word_at(162));
    EXPECT_EQ(block[1].get_unsigned(), rig.word_at(164));
    // One row of two cells fills two words, so the third keeps its marker.
    EXPECT_EQ(block[2].get(), 0x1111);
}
