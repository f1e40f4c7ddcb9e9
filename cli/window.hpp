// The modelled screen in a window of its own (`qbcall run --window`).
//
// The window shows the card's picture (cli::Picture: the text modes in
// their 9x16 cells, the graphics modes as the renderer makes them) in the
// shape the monitor shows it, scaled by the largest whole multiple that
// fits, centred on black; it opens at the largest multiple that fits the
// desktop and can be resized. The picture is repainted when it changes, at
// most at the card's frame rate, and whenever the window needs it.
//
// Keys reach the modelled keyboard as the PC's keyboard would give them:
// the window system's key and its shifts become the word the BIOS stores
// (machine/key_layout.hpp), characters come in the window system's layout
// and are turned into code page 437, and the shift keys show in the flag
// byte while they are held (a window, unlike a terminal, is told when a key
// goes up). The mouse moves the driver to the point under it and its
// buttons press the driver's. Ctrl+Shift+F12 writes a picture. Closing the
// window ends the run as a Break does.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/cp437.hpp"
#include "cli/screenshot.hpp"
#include "cli/sdl.hpp"
#include "machine/machine.hpp"

namespace qbcall::cli {

// No window can be opened: SDL2 is not there, or there is no display.
class WindowUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WindowSession {
public:
    struct Options {
        std::string title = "qbcall";
        // The picture of the card; the screen is drawn from it.
        std::function<Picture(const machine::Machine&)> picture;
        // Called with the machine when the screenshot key is pressed.
        std::function<void(const machine::Machine&)> screenshot;
    };

    // Loads SDL and opens the window; WindowUnavailable says why not.
    WindowSession(machine::Machine& machine, Options options);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Takes what the window system reports and draws the picture if it
    // changed, at most at the card's frame rate unless `now`.
    void draw(bool now = false);
    // Waits up to timeout_ms (-1: until something comes) for the window
    // system and handles what it reports; true if a key went in.
    bool read_input(int timeout_ms);
    bool poll();
    bool closed() const { return closed_; }

    std::unique_ptr<machine::KeySource> key_source();
    std::unique_ptr<machine::MouseSource> mouse_source();

    // For tests: the library, the window's size, the whole multiple the
    // picture is shown at, and the window's pixels as last drawn.
    const Sdl& sdl() const { return *sdl_; }
    void resize(int width, int height);
    int scale() const { return scale_; }
    Picture window_pixels();

private:
    void handle(const SDL_Event& event);
    void key_down(const SDL_KeyboardEvent& key);
    void text(const char* utf8);
    void mouse_at(int x, int y);
    void sync_shifts();
    bool press_typed();
    void render();

    machine::Machine& machine_;
    Options options_;
    std::unique_ptr<Sdl> sdl_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0, texture_height_ = 0;
    Picture picture_;
    bool dirty_ = true;
    bool closed_ = false;
    bool text_from_key_ = false;  // the key just pressed gave its keystroke; drop its text
    std::deque<machine::Keystroke> typed_;
    std::chrono::steady_clock::time_point last_draw_{};
    SDL_Rect shown_{};  // where the picture is, in the renderer's pixels
    int scale_ = 1;
    Cp437Input charset_{"UTF-8"};
};

}  // namespace qbcall::cli
