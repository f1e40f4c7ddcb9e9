// The window (--window) under SDL's offscreen video driver: what it shows
// and at what scale, the keys and the mouse it passes to the machine; and
// the command, which loads SDL only when a window is asked for.
#include "cli/window.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "machine/bios_data_area.hpp"
#include "tests/cli/command_line.hpp"

using namespace qbcall;
using cli::Picture;
using cli::Rgb;

namespace {

constexpr Rgb red{0xAA, 0, 0}, green{0, 0xAA, 0}, blue{0, 0, 0xAA}, black{0, 0, 0};

// Mode 13h's shape: above the middle red on the left and blue on the
// right, below it green.
Picture quarters() {
    Picture p;
    p.width = 320;
    p.height = 200;
    p.display_width = 640;
    p.display_height = 400;
    p.pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            p.pixels[static_cast<std::size_t>(y * 320 + x)] = y >= 100 ? green : x < 160 ? red : blue;
    return p;
}

// A text screen's picture: 80x25 cells of 9x16, grey.
Picture text_screen() {
    Picture p;
    p.width = 720;
    p.height = 400;
    p.pixels.assign(720 * 400, Rgb{0xAA, 0xAA, 0xAA});
    return p;
}

class Window : public ::testing::Test {
protected:
    Window() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // No OpenGL in a test, neither to draw nor to show the window's
        // surface: the GL drivers SDL would load leave allocations behind
        // when it unloads them, which the sanitizer builds report.
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        machine::Registers r;
        m.interrupt(0x33, r);  // the mouse driver reset
        set_mode(0x13);
    }
    void set_mode(std::uint8_t mode) {
        m.memory().write8(machine::bda::segment, machine::bda::video_mode, mode);
    }
    cli::WindowSession::Options options() {
        cli::WindowSession::Options o;
        o.picture = [this](const machine::Machine&) { return picture; };
        o.screenshot = [this](const machine::Machine&) { ++shots; };
        return o;
    }
    void push(SDL_Event e, cli::WindowSession& w) {
        w.sdl().SDL_PushEvent(&e);
        w.draw(true);
    }
    static SDL_Event key(SDL_Scancode code, Uint16 mod = KMOD_NONE, SDL_Keycode sym = SDLK_UNKNOWN) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    static SDL_Event text(const char* s) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, s, sizeof e.text.text - 1);
        return e;
    }
    static SDL_Event button(bool down, int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // The key the program reads next (INT 16h function 00h).
    std::uint16_t read_key() {
        machine::Registers r;
        r.ax = 0x0000;
        m.interrupt(0x16, r);
        return r.ax;
    }

    machine::Machine m;
    Picture picture = quarters();
    int shots = 0;
};

TEST_F(Window, ShowsThePictureInItsShapeByWholeMultiples) {
    cli::WindowSession w(m, options());
    // 1300x820 holds 640x400 twice: 1280x800 from (10, 10), on black.
    w.resize(1300, 820);
    Picture p = w.window_pixels();
    ASSERT_EQ(p.width, 1300);
    ASSERT_EQ(p.height, 820);
    EXPECT_EQ(w.scale(), 2);
    EXPECT_EQ(p.at(9, 9), black);
    EXPECT_EQ(p.at(10, 10), red);
    // Each of the 320 pixels across is 4 wide, each of the 200 down 4 high.
    EXPECT_EQ(p.at(649, 409), red);
    EXPECT_EQ(p.at(650, 409), blue);
    EXPECT_EQ(p.at(650, 410), green);
    EXPECT_EQ(p.at(1289, 809), green);
    EXPECT_EQ(p.at(1290, 809), black);
    EXPECT_EQ(p.at(1289, 810), black);

    // 1000x700 holds it once, centred.
    w.resize(1000, 700);
    p = w.window_pixels();
    EXPECT_EQ(w.scale(), 1);
    EXPECT_EQ(p.at(179, 150), black);
    EXPECT_EQ(p.at(180, 150), red);
    EXPECT_EQ(p.at(180 + 320, 150), blue);
    EXPECT_EQ(p.at(180 + 639, 150 + 399), green);
    EXPECT_EQ(p.at(180 + 640, 150 + 399), black);

    // A text screen keeps its own size: 720x400 twice in 1500x900.
    set_mode(0x03);
    picture = text_screen();
    w.resize(1500, 900);
    p = w.window_pixels();
    EXPECT_EQ(w.scale(), 2);
    EXPECT_EQ(p.at(29, 49), black);
    EXPECT_EQ(p.at(30, 50), (Rgb{0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(p.at(1469, 849), (Rgb{0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(p.at(1470, 849), black);
}

TEST_F(Window, KeysReachTheKeyboardWithTheirScanCodes) {
    cli::WindowSession w(m, options());
    m.keyboard().set_source(w.key_source());
    push(key(SDL_SCANCODE_F1), w);
    push(key(SDL_SCANCODE_A, KMOD_NONE, SDLK_a), w);  // a character key: its text tells it
    push(text("a"), w);
    push(key(SDL_SCANCODE_LEFT, KMOD_LCTRL), w);               // Ctrl+Left
    push(key(SDL_SCANCODE_X, KMOD_LALT, SDLK_x), w);           // Alt+X: no text, the key's character
    push(key(SDL_SCANCODE_KP_1, KMOD_NUM), w);                 // the keypad's 1 with the Num Lock off
    push(text("1"), w);                                        // ... whose text is the same key
    push(key(SDL_SCANCODE_SEMICOLON, KMOD_NONE, 0xF6), w);     // ö on a German layout
    push(text("\xC3\xB6"), w);                                 // ... code page 437's 94h
    push(key(SDL_SCANCODE_F12, KMOD_LCTRL | KMOD_LSHIFT), w);  // the screenshot key
    push(key(SDL_SCANCODE_RETURN), w);
    EXPECT_EQ(read_key(), 0x3B00);
    EXPECT_EQ(read_key(), 0x1E61);
    EXPECT_EQ(read_key(), 0x7300);
    EXPECT_EQ(read_key(), 0x2D00);
    EXPECT_EQ(read_key(), 0x4F00);  // End
    EXPECT_EQ(read_key(), 0x0094);
    EXPECT_EQ(read_key(), 0x1C0D);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(m.keyboard().pending(), 0u);
    m.keyboard().set_source(nullptr);
}

TEST_F(Window, MouseMovesAndPressesTheDriver) {
    cli::WindowSession w(m, options());
    w.resize(1000, 700);  // 640x400 from (180, 150)
    // The middle of the picture, a quarter down: mode 13h's point 320,50.
    push(button(true, 180 + 320, 150 + 100), w);
    EXPECT_EQ(m.mouse().x(), 320);
    EXPECT_EQ(m.mouse().y(), 50);
    EXPECT_EQ(m.mouse().button_state(), 1);
    push(button(false, 180 + 320, 150 + 100), w);
    EXPECT_EQ(m.mouse().button_state(), 0);
    machine::Registers r;
    r.ax = 5;  // press data of the left button
    r.bx = 0;
    m.interrupt(0x33, r);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 50);
    push(button(true, 180 + 639, 150 + 399, SDL_BUTTON_RIGHT), w);
    EXPECT_EQ(m.mouse().button_state(), 2);

    // In a text mode the mouse goes to the cell under it: column 10, row 5
    // (8 points a cell).
    set_mode(0x03);
    picture = text_screen();
    w.resize(720, 400);
    push(button(true, 9 * 10 + 4, 16 * 5 + 8), w);
    EXPECT_EQ(m.mouse().x(), 80);
    EXPECT_EQ(m.mouse().y(), 40);
}

TEST_F(Window, ClosingItEndsTheRunAsABreak) {
    cli::WindowSession w(m, options());
    SDL_Event e{};
    e.type = SDL_QUIT;
    w.sdl().SDL_PushEvent(&e);
    EXPECT_THROW(w.draw(), machine::BreakRequested);
}

const std::string cli_path = QBCALL_CLI_PATH;
const std::string offscreen =
    "SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ";

TEST(WindowCommand, LoadsSdlOnlyWhenAWindowIsAskedFor) {
    const std::string program =
        test::test_file("qbcall_window_test", "hello.bas", "PRINT \"HELLO WINDOW\"\n");
    // The command does not link SDL ...
    const auto linked = test::shell("ldd " + cli_path + " 2>&1");
    EXPECT_EQ(linked.text.find("SDL"), std::string::npos) << linked.text;
    // ... and a run without --window never loads it.
    const auto plain =
        test::shell("LD_DEBUG=files " + cli_path + " run --text " + program + " 2>&1 </dev/null");
    EXPECT_NE(plain.text.find("HELLO WINDOW"), std::string::npos);
    EXPECT_NE(plain.text.find("file="), std::string::npos) << "LD_DEBUG shows the libraries loaded";
    EXPECT_EQ(plain.text.find("libSDL2"), std::string::npos) << plain.text;
    // With --window it is loaded, the run goes as usual and the final
    // screen is printed.
    const auto windowed = test::shell("LD_DEBUG=files " + offscreen + cli_path + " run --window " + program +
                                      " 2>&1 </dev/null");
    EXPECT_EQ(windowed.status, 0) << windowed.text;
    EXPECT_NE(windowed.text.find("libSDL2-2.0.so.0"), std::string::npos);
    EXPECT_NE(windowed.text.find("HELLO WINDOW"), std::string::npos);
}

TEST(WindowCommand, ClearMessagesWhenNoWindowCanBeOpened) {
    const std::string program =
        test::test_file("qbcall_window_test", "hello.bas", "PRINT \"HELLO WINDOW\"\n");
    const auto no_display = test::shell("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + cli_path +
                                        " run --window " + program + " 2>&1 </dev/null");
    EXPECT_EQ(no_display.status, 2);
    EXPECT_EQ(
        no_display.text,
        "qbcall run: --window: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)\n");
    // A display SDL cannot reach.
    // (SDL unloads the X client library it loaded, which leaves allocations
    // behind that a sanitizer build would report as the command's.)
    const auto unreachable = test::shell(
        "env -u WAYLAND_DISPLAY DISPLAY=:97 SDL_VIDEODRIVER=x11 "
        "ASAN_OPTIONS=detect_leaks=0 " +
        cli_path + " run --window " + program + " 2>&1 </dev/null");
    EXPECT_EQ(unreachable.status, 2);
    EXPECT_NE(unreachable.text.find("qbcall run: --window: no display to open a window on (SDL: "),
              std::string::npos)
        << unreachable.text;
    const auto with_keys = test::qbcall("run --window --keys x " + program);
    EXPECT_EQ(with_keys.status, 2);
    EXPECT_NE(
        with_keys.text.find("--window takes its keys and mouse from the window; it does not go with --keys"),
        std::string::npos);
}

}  // namespace
