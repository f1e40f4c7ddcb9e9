// The mouse driver model behind INT 33h, its host feed and its scripts.
#include <gtest/gtest.h>

#include "machine/machine.hpp"

using namespace qbcall::machine;

namespace {

// Each test gets a new machine. The call helper is the program's side, through INT 33h, and the
// mouse reference is the host's side. The reference is bound from m, so m has to be declared
// first.
class MouseDriverTest : public ::testing::Test {
protected:
    Machine m;
    MouseDriver& mouse = m.mouse();

    // AX selects the function: 0 resets, 1 shows and 2 hides the cursor, 3 reads position and
    // buttons, 4 sets the position, 5 and 6 read press and release data, 7 and 8 set the
    // horizontal and vertical range. The registers come back as the driver left them.
    Registers call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
        Registers r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        m.interrupt(0x33, r);
        return r;
    }
};

TEST_F(MouseDriverTest, ResetReportsTheDriverAndStartsAfresh) {
    // Shows the cursor, narrows the range and holds a button, so that the reset has something to
    // undo.
    call(1);
    call(7, 0, 100, 200);
    mouse.press(MouseButton::left);
    const auto r = call(0);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(mouse.show_counter(), -1);
    const auto pos = call(3);
    // The middle of the 640 by 200 screen, which also lies outside the range of 100 to 200 set
    // before.
    EXPECT_EQ(pos.cx, 320);
    EXPECT_EQ(pos.dx, 100);
    EXPECT_EQ(pos.bx, 1);         // the button is still held: reset does not lift a finger
    EXPECT_EQ(call(5, 0).bx, 0);  // but its press count is gone
    // The full-screen ranges are back.
    mouse.move_to(1000, 1000);
    EXPECT_EQ(mouse.x(), 639);
    EXPECT_EQ(mouse.y(), 199);
}

TEST(MouseDriverConfig, ButtonsAndAbsenceAreConfigurable) {
    MachineConfig three;
    three.mouse.buttons = 3;
    Machine m3(three);
    Registers r;
    m3.interrupt(0x33, r);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 3);

    MachineConfig none;
    none.mouse.installed = false;
    Machine m0(none);
    Registers r0;
    // A marker that shows BX comes back untouched. With no service on the vector, AX is still the
    // 0 of the call, which a program takes to mean there is no driver.
    r0.bx = 0x1234;
    m0.interrupt(0x33, r0);
    EXPECT_EQ(r0.ax, 0);
    EXPECT_EQ(r0.bx, 0x1234);
    EXPECT_FALSE(m0.has_service(0x33));
}

// The counter starts at -1 and the cursor shows only at 0. The hide makes it -2 and two shows
// bring it to 0; further shows leave it there, so the last hide gives -1.
TEST_F(MouseDriverTest, ShowCounterNeverRisesAboveZero) {
    EXPECT_FALSE(mouse.cursor_visible());
    call(2);
    call(1);
    EXPECT_FALSE(mouse.cursor_visible());  // two hides need two shows
    call(1);
    EXPECT_TRUE(mouse.cursor_visible());
    call(1);
    call(1);
    EXPECT_EQ(mouse.show_counter(), 0);
    call(2);  // one hide after many shows hides it
    EXPECT_FALSE(mouse.cursor_visible());
}

TEST_F(MouseDriverTest, RangesClampEveryMoveAndAcceptEitherOrder) {
    call(4, 0, 600, 150);
    call(7, 0, 300, 100);  // given high first
    call(8, 0, 20, 80);
    // The pointer was at 600,150 and nothing moved it since: setting a range pulls it to the
    // nearest edge, here 300,80.
    auto r = call(3);
    EXPECT_EQ(r.cx, 300);
    EXPECT_EQ(r.dx, 80);
    // Read as unsigned, -5 would be 65531 and clamp to the high edge, 300; as a signed value it
    // clamps to 100.
    call(4, 0, static_cast<std::uint16_t>(-5), 0);  // negative positions are signed
    r = call(3);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 20);
    mouse.move_to(200, 50);
    EXPECT_EQ(mouse.x(), 200);
    EXPECT_EQ(mouse.y(), 50);
    // The bounds are signed too. The pointer was at 200, so it lands on the higher bound, -10.
    call(7, 0, static_cast<std::uint16_t>(-50), static_cast<std::uint16_t>(-10));
    EXPECT_EQ(mouse.x(), -10);
}

TEST_F(MouseDriverTest, PressAndReleaseDataPerButtonStartAgainAtEachInquiry) {
    // The two positions differ so that the driver must remember where each event happened, not
    // where the pointer is when asked.
    mouse.move_to(16, 24);
    mouse.press(MouseButton::left);
    mouse.press(MouseButton::left);  // already down: not a second press
    mouse.release(MouseButton::left);
    mouse.move_to(40, 8);
    mouse.press(MouseButton::left);
    mouse.press(MouseButton::right);
    mouse.press(MouseButton::middle);  // a two-button mouse has none

    auto r = call(5, 0);
    EXPECT_EQ(r.ax, 3);  // left and right down now
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 40);  // where the last press was
    EXPECT_EQ(r.dx, 8);
    EXPECT_EQ(call(5, 0).bx, 0);  // counted from the previous inquiry
    r = call(5, 1);
    EXPECT_EQ(r.bx, 1);  // the right count was not touched by the left inquiries
    // The only release so far came before the move to 40,8, so it reports 16,24.
    r = call(6, 0);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 16);
    EXPECT_EQ(r.dx, 24);
    EXPECT_EQ(call(6, 0).bx, 0);
    // AX still gives the buttons held, but the ignored middle press added no count.
    r = call(5, 2);
    EXPECT_EQ(r.ax, 3);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(call(3).bx, 3);
}

TEST_F(MouseDriverTest, CursorCellFollowsTheTextCellsAndTheColumns) {
    // A cell is 8 points each way at 80 columns: 327 / 8 is column 40 and 103 / 8 is row 12.
    // ScreenCell has the row first, while move_to_cell takes the column first.
    mouse.move_to(327, 103);
    EXPECT_EQ(mouse.cursor_cell(), std::nullopt);  // hidden after start-up
    call(1);
    EXPECT_EQ(mouse.cursor_cell(), (ScreenCell{12, 40}));
    mouse.move_to_cell(79, 24);
    EXPECT_EQ(mouse.x(), 632);
    EXPECT_EQ(mouse.y(), 192);
    EXPECT_EQ(mouse.cursor_cell(), (ScreenCell{24, 79}));
    // A range reaching past the screen takes the cursor off it.
    call(8, 0, 0, 400);
    mouse.move_to(0, 300);
    // Y 300 is within the new range, but 300 / 8 is row 37, below the last row, 24.
    EXPECT_EQ(mouse.cursor_cell(), std::nullopt);
    // At 40 columns a cell is 16 points wide.
    m.configure_display(Display::colour, 40);
    mouse.move_to(327, 0);
    // 327 / 16 is column 20.
    EXPECT_EQ(mouse.cursor_cell(), (ScreenCell{0, 20}));
    mouse.move_to_cell(39, 1);
    EXPECT_EQ(mouse.x(), 624);
    // The text cursor keeps the character and inverts the colours.
    EXPECT_EQ(MouseDriver::cursor_attribute(0x07), 0x70);
    // Intensity and blink are dropped and the other colour bits flipped: 0x1F becomes 0x17, and
    // 0x17 xor 0x77 is 0x60.
    EXPECT_EQ(MouseDriver::cursor_attribute(0x1F), 0x60);
    EXPECT_EQ(MouseDriver::cursor_attribute(0xF0), 0x07);
}

struct ScriptCase {
    const char* name;
    const char* script;
    std::vector<MouseStep> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScriptCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

// The three helpers fill the fields an action has no use for with 0 and the left button, the same
// values the parsed steps are expected to hold.
MouseStep move(std::int16_t x, std::int16_t y) {
    return {MouseStep::Action::move, x, y, MouseButton::left, 0};
}
MouseStep button(MouseStep::Action a, MouseButton b) {
    return {a, 0, 0, b, 0};
}
MouseStep wait(std::uint32_t n) {
    return {MouseStep::Action::wait, 0, 0, MouseButton::left, n};
}

class MouseScripts : public ::testing::TestWithParam<ScriptCase> {};

// Steps are split at semicolons. Blank steps and a wait of 0 yield nothing, a click yields a press
// and a release, and case and extra spaces do not matter.
TEST_P(MouseScripts, Parse) {
    EXPECT_EQ(parse_mouse_script(GetParam().script), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Good, MouseScripts,
    ::testing::Values(ScriptCase{"Empty", "", {}},
                      ScriptCase{"MovePressRelease",
                                 "move 320,96; press left; release left",
                                 {move(320, 96), button(MouseStep::Action::press, MouseButton::left),
                                  button(MouseStep::Action::release, MouseButton::left)}},
                      ScriptCase{"SpacesCaseAndEmptySteps",
                                 " MOVE  -8 , 0 ;; Press Right ;",
                                 {move(-8, 0), button(MouseStep::Action::press, MouseButton::right)}},
                      ScriptCase{"ClickIsTwoSteps",
                                 "click middle",
                                 {button(MouseStep::Action::press, MouseButton::middle),
                                  button(MouseStep::Action::release, MouseButton::middle)}},
                      ScriptCase{"WaitZeroIsNothing", "wait 3; wait 0", {wait(3)}}),
    [](const ::testing::TestParamInfo<ScriptCase>& p) { return std::string(p.param.name); });

TEST(MouseScriptErrors, NameTheStepAndWhatIsWrong) {
    // Each message is a fragment to look for, not the whole text. Steps are numbered from 1, and
    // 40000 is refused because it does not fit a signed 16-bit coordinate.
    const std::pair<const char*, const char*> cases[] = {
        {"move 1,2; prss left", "step 2 \"prss left\": unknown action"},
        {"move 320", "step 1 \"move 320\": move wants X,Y"},
        {"move 40000,0", "move wants X,Y"},
        {"move 1,2,3", "move wants X,Y"},
        {"press", "the button is left, right or middle"},
        {"release top", "step 1 \"release top\": the button"},
        {"wait -1", "wait wants a count"},
        {"wait 100001", "wait wants a count"},
    };
    for (const auto& [script, message] : cases) {
        SCOPED_TRACE(script);
        try {
            parse_mouse_script(script);
            // Reached only when a bad script parses without an exception.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// Functions 3, 5 and 6 are polls, and each takes one step before it answers. Wait 2 uses up two
// polls, so the script needs five: the move, the press, two waits and the release.
TEST_F(MouseDriverTest, ScriptAppliesOneStepPerPoll) {
    mouse.set_source(std::make_unique<ScriptedMouse>("move 100,50; press left; wait 2; release left"));
    auto r = call(3);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.bx, 0);
    r = call(6, 0);  // the press arrives before this poll is answered
    EXPECT_EQ(r.ax, 1);
    call(4, 0, 10, 10);  // setting the position is no poll
    EXPECT_EQ(call(3).bx, 1);
    EXPECT_EQ(call(3).bx, 1);
    r = call(5, 0);
    EXPECT_EQ(r.ax, 0);  // released
    EXPECT_EQ(r.bx, 1);
    // The press is reported at 100, where it happened, though function 4 has since moved the
    // pointer to 10.
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(static_cast<const ScriptedMouse*>(mouse.source())->remaining(), 0u);
}

TEST_F(MouseDriverTest, EndlessPollingWithNothingToComeStops) {
    mouse.set_source(std::make_unique<ScriptedMouse>("press left"));
    mouse.set_idle_poll_limit(5);
    EXPECT_EQ(call(3).bx, 1);
    // The poll above took the last step. These five find nothing new and use up the limit, so the
    // sixth throws.
    for (int i = 0; i < 5; ++i) call(5, 0);
    try {
        call(3);
        ADD_FAILURE() << "no end";
    } catch (const InputExhausted& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the program waits for the mouse, but its scripted input is used up");
    }
    // Input from the host starts the count again; a limit of 0 never ends.
    mouse.move_to(0, 0);
    EXPECT_NO_THROW(call(3));
    mouse.set_idle_poll_limit(0);
    // Twenty polls go well past the former limit of 5.
    for (int i = 0; i < 20; ++i) EXPECT_NO_THROW(call(3));
}

}  // namespace
