// The MOUSE module: MMCHECK ... MMCLICK against the driver model and a spy.
#include <gtest/gtest.h>

#include "host/caller.hpp"
#include "machine/bios_data_area.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

// Calls the mouse routines by name through a host caller, then compares what they wrote to their
// BASIC variables, or what they left in the machine's driver model, with known values. The fixture
// builds the library on the machine and the caller on the library, so the members must stay
// declared in that order. Both variables start at 99, which no test expects, so a result that was
// never written fails. Tests that need another driver setting build their own machine.
class MouseRoutines : public ::testing::Test {
protected:
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
    host::IntegerVar a = caller.integer_variable(99);
    host::IntegerVar b = caller.integer_variable(99);
    machine::MouseDriver& mouse = m.mouse();
};

TEST(MouseCheck, GivesTheButtonsOrZeroWithoutADriver) {
    const std::pair<machine::MouseSettings, int> cases[] = {
        {{true, 2}, 2}, {{true, 3}, 3}, {{false, 2}, 0}, {{false, 3}, 0}};
    for (const auto& [settings, buttons] : cases) {
        machine::MachineConfig config;
        config.mouse = settings;
        machine::Machine m(config);
        frame::Library lib(m, routines::registry());
        host::Caller caller(lib);
        // Starting at -5 means that the 0 for a missing driver has to be written by the routine.
        auto count = caller.integer_variable(-5);
        caller.call("MMCHECK", {count});
        EXPECT_EQ(count.get(), buttons) << settings.installed << " " << settings.buttons;
    }
}

TEST_F(MouseRoutines, SetrangePassesLeftAndRightThenTopAndBottom) {
    std::vector<std::array<std::uint16_t, 3>> seen;
    // The spy takes over interrupt 33h and keeps the function number from AX with the two limits
    // from CX and DX.
    m.set_service(0x33, [&](machine::Registers& r) { seen.push_back({r.ax, r.cx, r.dx}); });
    caller.call("MMSETRANGE",
                {caller.integer(0), caller.integer(0), caller.integer(639), caller.integer(199)});
    caller.call("MMSETRANGE",
                {caller.integer(8), caller.integer(16), caller.integer(-1), caller.integer(32)});
    // The arguments come as left, top, right, bottom, but function 7 takes the first and third and
    // function 8 the second and fourth. The -1 arrives as FFFFh, so the routine passes it on
    // without clamping.
    const std::vector<std::array<std::uint16_t, 3>> expected = {
        {7, 0, 639}, {8, 0, 199}, {7, 8, 0xFFFF}, {8, 16, 32}};
    EXPECT_EQ(seen, expected);
}

TEST_F(MouseRoutines, SetrangeClampsThePosition) {
    caller.call("MMSETLOC", {caller.integer(600), caller.integer(150)});
    // Nothing moves the mouse between this call and the reading, so setting the range must itself
    // pull 600, 150 back to 320, 96.
    caller.call("MMSETRANGE",
                {caller.integer(80), caller.integer(16), caller.integer(320), caller.integer(96)});
    caller.call("MMGETLOC", {a, b});
    EXPECT_EQ(a.get(), 320);
    EXPECT_EQ(b.get(), 96);
    // A negative position has to compare as signed: -100 taken as 65436 would end at the right
    // limit, 320, instead of the left, 80.
    caller.call("MMSETLOC", {caller.integer(-100), caller.integer(0)});
    caller.call("MMGETLOC", {a, b});
    EXPECT_EQ(a.get(), 80);
    EXPECT_EQ(b.get(), 16);
    mouse.move_to(400, 199);  // the host's moves are held in too
    caller.call("MMGETLOC", {a, b});
    EXPECT_EQ(a.get(), 320);
    EXPECT_EQ(b.get(), 96);
    // MMCHECK resets the driver, and with it the ranges.
    caller.call("MMCHECK", {a});
    caller.call("MMSETLOC", {caller.integer(639), caller.integer(199)});
    caller.call("MMGETLOC", {a, b});
    EXPECT_EQ(a.get(), 639);
    EXPECT_EQ(b.get(), 199);
}

TEST_F(MouseRoutines, GetlocWritesHorizontalThenVertical) {
    caller.call("MMSETLOC", {caller.integer(24), caller.integer(40)});
    // The same variable twice makes the order visible: 24 is stored first and then overwritten by
    // 40.
    caller.call("MMGETLOC", {a, a});
    EXPECT_EQ(a.get(), 40);
}

TEST_F(MouseRoutines, ClickCountsPressesAndStartsThemAgain) {
    for (int i = 0; i < 3; ++i) {
        mouse.press(machine::MouseButton::left);
        mouse.release(machine::MouseButton::left);
    }
    mouse.press(machine::MouseButton::right);
    caller.call("MMCLICK", {a, b});
    EXPECT_EQ(a.get(), 3);
    EXPECT_EQ(b.get(), 1);
    // Reading the counts clears them, and the right button, still held from before, does not count
    // as a new press.
    caller.call("MMCLICK", {a, b});
    EXPECT_EQ(a.get(), 0);
    EXPECT_EQ(b.get(), 0);
    mouse.release(machine::MouseButton::right);
    mouse.press(machine::MouseButton::right);
    caller.call("MMCLICK", {a, a});  // one variable: the right count, written last
    EXPECT_EQ(a.get(), 1);
}

TEST_F(MouseRoutines, ButtonGivesWhatIsHeldNow) {
    struct Case {
        bool left, right, middle;
        int left_down, right_down;
    };
    machine::MachineConfig config;
    config.mouse.buttons = 3;
    machine::Machine m3(config);
    frame::Library lib3(m3, routines::registry());
    host::Caller c3(lib3);
    auto l = c3.integer_variable(5), r = c3.integer_variable(5);
    // Down is -1, BASIC's true value. The middle button is held in two of the cases and must not
    // show in either result.
    for (const auto& c : {Case{false, false, true, 0, 0}, Case{true, false, false, -1, 0},
                          Case{false, true, true, 0, -1}, Case{true, true, false, -1, -1}}) {
        auto set = [&](machine::MouseButton btn, bool down) {
            down ? m3.mouse().press(btn) : m3.mouse().release(btn);
        };
        set(machine::MouseButton::left, c.left);
        set(machine::MouseButton::right, c.right);
        set(machine::MouseButton::middle, c.middle);
        c3.call("MMBUTTON", {l, r});
        EXPECT_EQ(l.get(), c.left_down);
        EXPECT_EQ(r.get(), c.right_down);
    }
}

TEST_F(MouseRoutines, CursorOnAndOffMoveTheShowCounter) {
    caller.call("MMCURSORON", {});
    EXPECT_TRUE(mouse.cursor_visible());
    // The counter starts at -1 and shows the cursor at 0: the first on gives 0, two offs give -2,
    // one on gives -1 and still hidden, the next on gives 0.
    caller.call("MMCURSOROFF", {});
    caller.call("MMCURSOROFF", {});
    caller.call("MMCURSORON", {});
    EXPECT_FALSE(mouse.cursor_visible());
    caller.call("MMCURSORON", {});
    EXPECT_TRUE(mouse.cursor_visible());
}

TEST_F(MouseRoutines, SoftwareCursorIsNeverInVideoMemory) {
    // A screen of known cells; the cursor is shown, moved and hidden over it.
    for (std::uint16_t i = 0; i < 2000; ++i)
        m.memory().write16(machine::colour_segment, static_cast<std::uint16_t>(2 * i),
                           static_cast<std::uint16_t>(0x1E00 | ('A' + i % 26)));
    std::vector<std::uint8_t> before(4000);
    m.memory().read_block(machine::colour_segment, 0, before);
    auto unchanged = [&] {
        std::vector<std::uint8_t> now(4000);
        m.memory().read_block(machine::colour_segment, 0, now);
        return now == before;
    };
    caller.call("MMSETLOC", {caller.integer(80), caller.integer(16)});
    caller.call("MMCURSORON", {});
    EXPECT_TRUE(unchanged());
    // A text cell is 8 by 8 units, so 80, 16 is column 10 of row 2.
    ASSERT_EQ(mouse.cursor_cell(), (machine::ScreenCell{2, 10}));
    // What a program reads through the BIOS is the cell as written.
    machine::Registers r;
    r.set_ah(0x02);
    r.dx = 0x020A;
    m.interrupt(0x10, r);
    r = {};
    r.set_ah(0x08);
    m.interrupt(0x10, r);
    EXPECT_EQ(r.al(), 'A' + (2 * 80 + 10) % 26);
    EXPECT_EQ(r.ah(), 0x1E);
    caller.call("MMSETLOC", {caller.integer(400), caller.integer(180)});
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(mouse.cursor_cell(), (machine::ScreenCell{22, 50}));
    caller.call("MMCURSOROFF", {});
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(mouse.cursor_cell(), std::nullopt);
}

}  // namespace
