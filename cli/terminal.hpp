// The interactive front end: the modelled screen drawn live on the host's
// terminal through terminfo (ncurses), and the terminal's keys and mouse
// fed to the modelled keyboard and mouse driver.
//
// The screen is drawn whole, centred, in a terminal of at least its size
// (80x25, or 40x25 drawn two terminal cells to a character where it fits).
// A smaller terminal shows the part that fits and, on its last line, a
// message naming the size and what is cut. A resize is repainted at once.
// The terminal's cursor follows the BIOS cursor of the displayed page and
// its shape (a block, a line, or hidden when the program hides it).
//
// Whatever way the run ends (the program's end, an error, Ctrl-C, a
// termination signal, a crash) the terminal is left as it was found; Ctrl-Z
// gives it back to the shell, and `fg` takes it again and repaints.
#pragma once

#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "cli/graphics_view.hpp"
#include "cli/screenshot.hpp"
#include "cli/terminal_keys.hpp"
#include "machine/machine.hpp"

namespace qbcall::cli {

// How the PC's colours are shown on this terminal: 256 (the adapter's own
// colours, nearly), 16 or 8 (the ANSI colours, bright as bold), or 0 (none:
// light on dark, reversed for light backgrounds).
struct TerminalColours {
    int colours = 0;
    int fg_count = 16;        // foregrounds with colour pairs of their own
    std::bitset<128> made{};  // pairs set up so far
};

// Sends the graphics pictures to the terminal from a thread of its own, one
// at a time, so that a slow terminal never holds up the program: a picture
// made while the last is still being written is not made at all.
class FrameWriter {
public:
    FrameWriter();
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    bool busy();
    // Hands bytes over to be written; only when not busy.
    void send(std::string bytes);
    // Waits until what was handed over is written (before anything else
    // writes to the terminal).
    void wait_idle();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::string bytes_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;
};

class TerminalSession {
public:
    struct Options {
        // Called with the machine when the screenshot key is pressed.
        std::function<void(const machine::Machine&)> screenshot;
        // False: no colours, whatever the terminal has (NO_COLOR, --color=never).
        bool colour = true;
        // Called with each key as it goes into the modelled keyboard (what
        // `qbcall record` keeps).
        std::function<void(const machine::Keystroke&)> typed;
        // The picture of the card, for the graphics modes; without it they
        // are drawn as the text screen the BIOS data area describes.
        std::function<Picture(const machine::Machine&)> picture;
    };

    // Takes over the terminal on standard input and output.
    TerminalSession(machine::Machine& machine, Options options);
    // Gives it back as it was.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Draws the screen if it changed, at most 30 times a second in the
    // text modes and at the card's frame rate in the graphics modes, unless
    // `now`; handles a resize or a resume that came meanwhile. A graphics
    // picture is not drawn while the terminal has not yet taken the last
    // one: that frame is skipped, and the newest is drawn when it has.
    void draw(bool now = false);

    // Waits until the terminal has been sent the newest picture, drawing
    // the one skipped while it was busy.
    void finish_drawing();

    // How the graphics modes are shown (for tests and the documentation).
    ColourDepth colour_depth() const { return depth_; }
    bool sixel() const { return sixel_; }

    // Reads what the terminal sends, waiting up to timeout_ms (-1: until
    // something comes), and feeds the keys to the keyboard (one at a time,
    // as the program takes them) and the mouse reports to the mouse driver.
    // Returns true if a key went in.
    bool read_input(int timeout_ms);
    bool closed() const { return closed_; }
    // A program polls the keyboard or the mouse: draw if due, take what was
    // typed. False once the terminal is gone.
    bool poll();

    // The key and mouse sources that read this terminal.
    std::unique_ptr<machine::KeySource> key_source();
    std::unique_ptr<machine::MouseSource> mouse_source();

private:
    void dispatch(const TerminalEvent& event);
    bool press_typed();
    void release_shifts_when_due();
    void paint(bool repaint_all);
    void paint_graphics(bool repaint_all);
    bool paint_sixel(const Picture& picture);
    void mouse_in_graphics(const MouseReport& report);
    // The terminal attributes and colour pair for an attribute byte.
    unsigned int cell_look(std::uint8_t attribute, bool mono, short& pair);

    machine::Machine& machine_;
    Options options_;
    TerminalDecoder decoder_;
    bool closed_ = false;
    std::deque<machine::Keystroke> typed_;  // keys read, not yet given to the keyboard
    std::chrono::steady_clock::time_point last_draw_{};
    std::chrono::steady_clock::time_point shifts_since_{};
    bool shifts_held_ = false;
    int left_ = 0, top_ = 0, scale_ = 1;  // where the PC screen sits on the terminal
    int cursor_visibility_ = -1;
    TerminalColours scheme_;
    // The graphics view.
    ColourDepth depth_ = ColourDepth::palette256;
    HalfBlockScreen half_blocks_;
    bool graphics_shown_ = false;
    bool paint_pending_ = false;  // a frame skipped while the terminal was busy
    Picture last_picture_;
    bool asked_attributes_ = false;
    bool sixel_ = false;
    struct {
        int left = 0, top = 0, width = 0, height = 0;  // in cells and in pixels
        int cell_width = 0, cell_height = 0;
    } sixel_place_;
    FrameWriter writer_;  // last: it goes first, before the terminal is given back
};

}  // namespace qbcall::cli
