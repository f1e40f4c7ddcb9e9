// CALCATTR, RECOLOR and GETCRT.
#include <gtest/gtest.h>

#include "tests/screen/screen_fixture.hpp"

using namespace qbcall;
using qbcall::testing::ScreenRig;
using qbcall::testing::timed;
using qbcall::testing::Timing;

TEST(Calcattr, ComposesTheAttributeByte) {
    struct Case {
        std::int16_t foreground, background, attribute;
    };
    // The low four bits of the foreground stay in place, its bit 4 becomes the blink bit 7, and
    // the low three bits of the background go to bits 4-6. For 20 on 1, 14h gives 04h and 80h, the
    // background 10h: 94h. Higher bits drop out, so background 9 acts as 1 and foreground 32 as 0.
    const Case cases[] = {
        {14, 1, 0x1E}, {20, 1, 0x94}, {31, 7, 0xFF}, {15, 9, 0x1F},  {32, 0, 0x00},
        {7, 0, 0x07},  {16, 0, 0x80}, {0, 7, 0x70},  {-1, -1, 0xFF}, {0x7FF5, 0x7FF2, 0xA5},
    };
    ScreenRig rig;
    for (const auto& c : cases) {
        // The start value has both bytes set, so the comparison also fails if the routine leaves
        // the high byte of the result alone.
        auto result = rig.caller.integer_variable(0x5A5A);
        rig.caller.call("CALCATTR",
                        {rig.caller.integer(c.foreground), rig.caller.integer(c.background), result});
        EXPECT_EQ(result.get(), c.attribute)
            << "foreground " << c.foreground << " background " << c.background;
    }
}

namespace {

// Page 0 with cells of attribute 07h at every third cell, others varied but
// never 70h; characters and the bytes beyond the 2000 cells all distinct.
void paint_page_zero(ScreenRig& rig) {
    // The fill must come first, since the loop then replaces only the odd bytes. The varied
    // attributes run from 10h to 5Fh, so they can match neither 07h nor 70h; a 70h already there
    // would turn into 07h when the test swaps back. Cells 0, 3, ... 1998 hold 07h, which makes
    // 667.
    rig.fill_video();
    for (std::uint16_t cell = 0; cell < 2000; ++cell) {
        const auto attr = static_cast<std::uint8_t>(cell % 3 == 0 ? 0x07 : 0x10 + cell % 0x50);
        rig.mem().write8(rig.segment(), static_cast<std::uint16_t>(2 * cell + 1), attr);
    }
}

}  // namespace

class RecolorOn : public ::testing::TestWithParam<machine::Display> {};

TEST_P(RecolorOn, SwapsOneAttributeAndUndoesItself) {
    ScreenRig rig(GetParam());
    paint_page_zero(rig);
    const auto before = rig.video();

    const auto t = timed(rig, [&] {
        rig.caller.call("RECOLOR", {rig.caller.integer(0x07), rig.caller.integer(0x70)});
    });
    const auto after = rig.video();
    std::uint64_t changed = 0;
    // The whole 64K segment is compared, so a character byte that happens to be 07h, or an
    // attribute beyond the first 4000 bytes, must stay as it was.
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        const bool attribute_of_page_zero = i < 4000 && i % 2 == 1;
        if (attribute_of_page_zero && before[i] == 0x07) {
            EXPECT_EQ(after[i], 0x70) << "offset " << i;
            ++changed;
        } else {
            ASSERT_EQ(after[i], before[i]) << "offset " << i;
        }
    }
    EXPECT_EQ(changed, 667u);
    // One held wait per cell, a second for each changed one, all inside one
    // disabled stretch per cell.
    EXPECT_EQ(t, (Timing{2000 + changed, 2000, 2000}));
    EXPECT_TRUE(rig.m.interrupts_enabled());

    // Swapping back restores the exact picture only because paint_page_zero left no 70h of its
    // own.
    rig.caller.call("RECOLOR", {rig.caller.integer(0x70), rig.caller.integer(0x07)});
    EXPECT_EQ(rig.video(), before);
}

TEST_P(RecolorOn, UsesOnlyTheLowBytesAndRewritesEqualAttributes) {
    ScreenRig rig(GetParam());
    paint_page_zero(rig);
    const auto before = rig.video();
    // 0107h looks for 07h; FF07h puts 07h back: nothing changes on screen,
    // but each matching cell is still rewritten after its own wait.
    const auto t = timed(rig, [&] {
        // -249 is FF07h as a 16-bit word, so its low byte equals the one searched for.
        rig.caller.call("RECOLOR", {rig.caller.integer(0x0107), rig.caller.integer(-249)});
    });
    EXPECT_EQ(rig.video(), before);
    EXPECT_EQ(t, (Timing{2000 + 667, 2000, 2000}));

    // Now the low bytes differ, 07h to 70h. Cell 0 is one of the matching cells: its attribute at
    // offset 1 changes and its character at offset 0 does not.
    rig.caller.call("RECOLOR", {rig.caller.integer(0x0107), rig.caller.integer(0x0170)});
    EXPECT_EQ(rig.mem().read8(rig.segment(), 1), 0x70);
    EXPECT_EQ(rig.mem().read8(rig.segment(), 0), before[0]);
}

INSTANTIATE_TEST_SUITE_P(Adapters, RecolorOn,
                         ::testing::Values(machine::Display::colour, machine::Display::monochrome),
                         [](const auto& p) { return qbcall::testing::display_name(p.param); });

TEST(Getcrt, ReportsWhetherTheBiosModeIsMonochromeText) {
    ScreenRig rig;
    std::uint8_t mode = 0;
    std::uint8_t asked = 0;
    // Stands in for the BIOS video service so that any mode number can be reported. The lambda
    // holds mode and asked by reference: the loop below sets the one before each call and reads
    // the other after it.
    rig.m.set_service(0x10, [&](machine::Registers& r) {
        asked = r.ah();
        if (r.ah() == 0x0F) r.ax = static_cast<std::uint16_t>(0x5000 | mode);  // AH = 80 columns
    });
    // Only mode 7 gives 0; the rest give -1, BASIC's true. 87h is 7 with the top bit set and must
    // not pass for monochrome, so the whole byte counts.
    const std::pair<std::uint8_t, std::int16_t> cases[] = {{7, 0}, {3, -1}, {1, -1}, {0x13, -1}, {0x87, -1}};
    for (const auto& [m, expected] : cases) {
        mode = m;
        // 1234h is neither possible answer, so a result that was never stored shows up.
        auto colour = rig.caller.integer_variable(0x1234);
        rig.caller.call("GETCRT", {colour});
        EXPECT_EQ(colour.get(), expected) << "mode " << int{m};
        EXPECT_EQ(asked, 0x0F);
    }
}

// No service is replaced here: the answer has to come from the mode the machine itself reports for
// the configured display. The 40-column case shows that the width does not affect the result.
TEST(Getcrt, FollowsTheMachinesOwnBios) {
    struct Case {
        machine::Display display;
        std::uint16_t columns;
        std::int16_t expected;
    };
    for (const auto& c : {Case{machine::Display::monochrome, 80, 0}, Case{machine::Display::colour, 80, -1},
                          Case{machine::Display::colour, 40, -1}}) {
        ScreenRig rig(c.display, c.columns);
        auto colour = rig.caller.integer_variable(0x1234);
        rig.caller.call("GETCRT", {colour});
        EXPECT_EQ(colour.get(), c.expected) << qbcall::testing::display_name(c.display) << c.columns;
    }
}
