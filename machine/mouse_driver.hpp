// The mouse driver behind interrupt 33h, and the host's side of the mouse.
//
// Positions are in the driver's virtual screen: 640 by 200 points in the
// 80-column text modes (8 points a cell each way; 16 across a cell at 40
// columns), signed 16-bit as the registers carry them. A position stays
// within the ranges functions 7 and 8 set, and every move, from the program
// or the host, is clamped into them. Positions are kept as given, not
// rounded to a cell.
//
// Functions (AX):
//   0  reset: AX = FFFFh, BX = buttons; cursor hidden (counter -1) at the
//      screen's centre, full-screen ranges, press and release data cleared
//   1  show cursor: the show counter goes up, but not above 0
//   2  hide cursor: the counter goes down; the cursor shows at 0 only
//   3  position and buttons: BX = buttons down (bit 0 left, 1 right,
//      2 middle), CX = x, DX = y
//   4  set position: CX = x, DX = y (clamped)
//   5  press data of button BX: AX = buttons down, BX = presses since the
//      last inquiry of that button, CX/DX = where it was last pressed;
//      the count starts again at 0
//   6  release data of button BX: as 5, for releases
//   7  horizontal range: CX and DX are the limits (either order)
//   8  vertical range: as 7
//   9  graphics cursor shape: BX, CX the hot spot, ES:DX 16 words of
//      screen mask then 16 of cursor mask
// Other functions return the registers unchanged. A machine without the
// driver answers nothing on 33h, so a reset leaves AX = 0.
//
// Graphics modes have virtual screens of their own: 640 x 200 in the
// 200-line modes, 640 x 350 in 0Fh and 10h, 640 x 480 in 11h and 12h. In
// the 320-pixel modes (04h, 05h, 0Dh, 13h) a pixel is two points across,
// and x is always even. The graphics cursor is a 16 x 16 pixel overlay of
// the picture (the screen mask ANDed, the cursor mask XORed, the hot spot
// at the position), which the host draws over the adapter's frame
// (cursor_pixel, cursor_masks); like the text cursor it is never written
// into video memory.
//
// The cursor. A visible cursor is the text-mode software cursor: the cell
// under it is shown with the screen mask 77FFh ANDed and the cursor mask
// 7700h XORed into its character and attribute, which keeps the character
// and inverts the colours (blink and intensity off). The driver never writes
// it into video memory, so a program reading the screen sees only what it
// wrote; the host applies cursor_cell() and cursor_attribute() when it shows
// the screen, and nothing needs restoring when the cursor moves or hides.
//
// Input. The host moves the mouse and presses buttons with the feed
// functions (interactive runs from the terminal's mouse reports, scaled by
// move_to_cell). When the program asks for the position or the buttons
// (functions 3, 5, 6) the driver first lets its MouseSource apply what is at
// hand; ScriptedMouse, the batch source, applies one step of its script per
// such poll. Polls that find the source used up (or no source) are counted,
// and past the idle poll limit the poll throws MouseExhausted, so that a
// batch program waiting for a click that will never come ends instead of
// spinning. Anything the host feeds starts the count again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/bios_keyboard.hpp"
#include "machine/registers.hpp"

namespace qbcall::machine {

class Machine;

// A program waits for the mouse, and its scripted input will never move it.
class MouseExhausted : public InputExhausted {
public:
    MouseExhausted() : InputExhausted("the program waits for the mouse, but its scripted input is used up") {}
};

enum class MouseButton : std::uint8_t { left = 0, right = 1, middle = 2 };

// Where mouse input comes from when the program polls the driver.
class MouseSource {
public:
    virtual ~MouseSource() = default;
    // Apply whatever input is at hand, without blocking. Returns false when
    // no more input will come.
    virtual bool poll(Machine& machine) = 0;
};

// One step of a mouse script.
struct MouseStep {
    enum class Action { move, press, release, wait };
    Action action = Action::move;
    std::int16_t x = 0, y = 0;               // move
    MouseButton button = MouseButton::left;  // press, release
    std::uint32_t polls = 0;                 // wait: polls that pass with nothing new
    friend bool operator==(const MouseStep&, const MouseStep&) = default;
};

// Parses "move 320,96; press left; release left". Steps are separated by
// semicolons: move X,Y (driver coordinates), press BUTTON, release BUTTON,
// click BUTTON (a press and then a release, two steps), wait N (N polls,
// at most 100000). Buttons are left, right and middle; words are
// case-insensitive. A bad step throws std::invalid_argument naming it.
std::vector<MouseStep> parse_mouse_script(std::string_view script);

// The batch source: one step of its script per poll.
class ScriptedMouse final : public MouseSource {
public:
    explicit ScriptedMouse(std::string_view script) : steps_(parse_mouse_script(script)) {}
    explicit ScriptedMouse(std::vector<MouseStep> steps) : steps_(std::move(steps)) {}

    bool poll(Machine& machine) override;
    std::size_t remaining() const { return steps_.size() - next_; }

private:
    std::vector<MouseStep> steps_;
    std::size_t next_ = 0;
    std::uint32_t waited_ = 0;
};

// A cell of the displayed page, counted from 0.
struct ScreenCell {
    std::uint16_t row = 0;
    std::uint16_t column = 0;
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// The virtual screen of a graphics mode, and how many of its points make a
// pixel across (1 or 2).
struct MouseScreen {
    std::int16_t width = 640;
    std::int16_t height = 200;
    std::int16_t points_per_pixel = 1;
};

// A pixel of the frame, counted from 0.
struct ScreenPixel {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPixel&, const ScreenPixel&) = default;
};

struct MouseSettings {
    bool installed = true;
    std::uint16_t buttons = 2;  // 2 or 3
};

class MouseDriver {
public:
    MouseDriver(Machine& machine, MouseSettings settings);

    bool installed() const { return settings_.installed; }
    std::uint16_t buttons() const { return settings_.buttons; }

    // INT 33h: dispatches on AX.
    void service(Registers& regs);
    void reset(Registers& regs);                 // 0
    void show_cursor(Registers& regs);           // 1
    void hide_cursor(Registers& regs);           // 2
    void get_position(Registers& regs);          // 3
    void set_position(Registers& regs);          // 4
    void press_data(Registers& regs);            // 5
    void release_data(Registers& regs);          // 6
    void set_horizontal_range(Registers& regs);  // 7
    void set_vertical_range(Registers& regs);    // 8

    // Host side. Moves are clamped to the ranges; a press of a button that
    // is down already, a release of one that is up, or a button the mouse
    // does not have changes nothing.
    void move_to(int x, int y);
    // A cell of the screen (from 0) as the driver's point at its top left.
    void move_to_cell(int column, int row);
    void press(MouseButton button);
    void release(MouseButton button);

    std::int16_t x() const { return x_; }
    std::int16_t y() const { return y_; }
    std::uint16_t button_state() const { return state_; }
    int show_counter() const { return show_counter_; }
    bool cursor_visible() const { return settings_.installed && show_counter_ == 0; }

    // The cell the host shows as the cursor, when it is visible and on the
    // screen, and the attribute the host shows there instead of the cell's.
    std::optional<ScreenCell> cursor_cell() const;
    static std::uint8_t cursor_attribute(std::uint8_t attribute) {
        return static_cast<std::uint8_t>((attribute & 0x77) ^ 0x77);
    }
    // In a graphics mode: the virtual screen, and the pixel of the frame
    // where the cursor's top left goes (the position less the hot spot),
    // when the cursor is visible.
    std::optional<MouseScreen> graphics_screen() const;
    std::optional<ScreenPixel> cursor_pixel() const;
    // The graphics cursor's masks, row by row, bit 15 leftmost: the screen
    // mask (16 words) then the cursor mask (16 words). At reset, an arrow.
    const std::array<std::uint16_t, 32>& cursor_masks() const { return masks_; }
    void set_graphics_cursor(Registers& regs);  // 9

    void set_source(std::unique_ptr<MouseSource> source) { source_ = std::move(source); }
    MouseSource* source() const { return source_.get(); }
    void set_idle_poll_limit(std::uint64_t polls) { idle_poll_limit_ = polls; }
    std::uint64_t idle_poll_limit() const { return idle_poll_limit_; }
    static constexpr std::uint64_t default_idle_poll_limit = 100'000;

private:
    struct Range {
        std::int16_t min, max;
    };
    // Presses or releases of one button since the last inquiry, and where the latest was.
    struct ButtonEvents {
        std::uint16_t count = 0;
        std::int16_t x = 0, y = 0;
    };
    struct ButtonData {
        ButtonEvents presses, releases;
    };

    void poll_source();
    void report(Registers& regs, ButtonEvents ButtonData::*events);
    void change(MouseButton button, bool down);
    void clamp();
    std::uint16_t cell_width() const;
    std::uint16_t screen_rows() const;
    static Range ordered(std::uint16_t a, std::uint16_t b);
    ButtonData* data_of(std::uint16_t button);

    Machine& machine_;
    MouseSettings settings_;
    std::int16_t x_ = 320, y_ = 100;
    Range horizontal_{0, 639}, vertical_{0, 199};
    int show_counter_ = -1;
    std::uint16_t state_ = 0;
    std::array<ButtonData, 3> data_{};
    std::unique_ptr<MouseSource> source_;
    std::uint64_t idle_poll_limit_ = default_idle_poll_limit;
    std::uint64_t idle_polls_ = 0;
    std::array<std::uint16_t, 32> masks_{};
    std::int16_t hot_x_ = 0, hot_y_ = 0;
};

}  // namespace qbcall::machine
