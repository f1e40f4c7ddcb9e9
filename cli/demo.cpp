// The demonstration: a screen written by the library's routines through the
// registry and the caller model, then shown in the terminal.
#include <fmt/core.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "cli/colour.hpp"
#include "cli/commands.hpp"
#include "cli/screenshot.hpp"
#include "cli/terminal.hpp"
#include "cli/terminal_view.hpp"
#include "host/caller.hpp"
#include "routines/registry.hpp"

namespace qbcall::cli {

namespace {

// The values of the demonstration's command-line options, with their defaults.
struct DemoOptions {
    bool text = false;
    bool mono = false;
    bool realtime = false;
    std::string png;
    std::string color = "auto";
};

// A function-local static, so that the references add_demo_options hands to CLI11 stay valid
// through the parse and run_demo reads the same object afterwards.
DemoOptions& options() {
    static DemoOptions o;
    return o;
}

// What a CLS leaves: blanks in light grey on black, on page 0.
void clear_screen(machine::Machine& m) {
    // The two adapters keep their text at different segments, so the one in use decides where the
    // blanks go.
    const std::uint16_t segment =
        m.display() == machine::Display::monochrome ? machine::mono_segment : machine::colour_segment;
    // 2000 cells are 80 columns by 25 rows, two bytes each. In 0720h the low byte 20h is the blank
    // and the high byte 07h its attribute.
    for (std::uint16_t cell = 0; cell < 2000; ++cell)
        m.memory().write16(segment, static_cast<std::uint16_t>(2 * cell), 0x0720);
}

// Fills the screen from top to bottom: title bar, attribute table, character table and the bar in
// row 23. clear_screen runs before it, since it writes just the cells its texts cover.
void draw_quick_print(host::Caller& c) {
    auto& m = c.machine();
    const bool mono = m.display() == machine::Display::monochrome;
    std::string title = " qbcall - routines that QuickBASIC programs CALL ";
    // Centres the title: its 49 characters get (80 - 49) / 2 = 15 blanks in front, and resize adds
    // 16 behind to fill the row. A title longer than 80 would make the unsigned subtraction wrap.
    title.insert(0, (80 - title.size()) / 2, ' ');
    title.resize(80, ' ');
    c.call("XQPRINT",
           {c.str(title), c.integer(1), c.integer(1), c.integer(mono ? 0x70 : 0x1F), c.integer(0)});

    c.call("XQPRINTD", {c.str("XQPRINTD: every colour pair, foreground across, background down"),
                        c.integer(3), c.integer(3), c.integer(0x0F), c.integer(0)});
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            // The background goes in the high four bits and the foreground in the low four. The
            // largest value is 7 * 16 + 15 = 7Fh, so bit 7, the blink bit, stays clear.
            const auto attribute = static_cast<std::int16_t>(bg * 16 + fg);
            // Two hex digits and a blank take three columns, so foreground 15 starts at column 3 +
            // 45 = 48; the backgrounds occupy rows 4 to 11.
            c.call("XQPRINTD",
                   {c.str(fmt::format("{:02X} ", attribute)), c.integer(static_cast<std::int16_t>(4 + bg)),
                    c.integer(static_cast<std::int16_t>(3 + 3 * fg)), c.integer(attribute), c.integer(0)});
        }
    }
    c.call("XQPRINTD", {c.str("Code page 437, every code shown as its glyph (CHR$(13) too)"), c.integer(13),
                        c.integer(3), c.integer(0x0F), c.integer(0)});
    for (int row = 0; row < 8; ++row) {
        std::string glyphs;
        for (int i = 0; i < 32; ++i) {
            // Row 7 with i = 31 gives code 255, the last one. Code 0 goes in as well: std::string
            // keeps its length apart from its contents, so a zero byte does not end it.
            glyphs += static_cast<char>(row * 32 + i);
            // The blank after each glyph makes a row 64 characters wide, columns 3 to 66.
            glyphs += ' ';
        }
        c.call("XQPRINTD", {c.str(glyphs), c.integer(static_cast<std::int16_t>(14 + row)), c.integer(3),
                            c.integer(mono ? 0x0F : 0x0E), c.integer(0)});
    }

    // QPRINT keeps the attributes it finds: paint a bar, then print over it.
    c.call("XQPRINT", {c.str(std::string(60, ' ')), c.integer(23), c.integer(3),
                       c.integer(mono ? 0x70 : 0x4F), c.integer(0)});
    c.call("QPRINT",
           {c.str(" QPRINT writes characters only: the bar keeps its colour"), c.integer(23), c.integer(3)});
}

// Pop-up windows of several styles with titles and shadows, then a save of
// the screen, a change to it, and the restore that takes the change back.
void draw_windows(host::Caller& c, const std::function<void()>& pause) {
    const bool mono = c.machine().display() == machine::Display::monochrome;
    // The monochrome adapter shows black on black as nothing: a window with
    // a black foreground is drawn in reverse video there instead.
    auto mono_back = [](int fore) { return fore == 0 ? 7 : 0; };
    // Takes columns and rows as int and narrows them to the 16-bit integers of the call. On the
    // monochrome adapter `back` is ignored and mono_back chooses: the "Help" window, with
    // foreground 0, gets background 7, which matches the 70h its text is printed with.
    auto window = [&](int left, int top, int right, int bottom, const char* title, int style, int mode,
                      int fore, int back) {
        c.call("MAKEWINDOW",
               {c.integer(static_cast<std::int16_t>(left)), c.integer(static_cast<std::int16_t>(top)),
                c.integer(static_cast<std::int16_t>(right)), c.integer(static_cast<std::int16_t>(bottom)),
                c.str(title), c.integer(static_cast<std::int16_t>(style)),
                c.integer(static_cast<std::int16_t>(mode)), c.integer(static_cast<std::int16_t>(fore)),
                c.integer(static_cast<std::int16_t>(mono ? mono_back(fore) : back)), c.integer(0)});
    };
    // The row comes before the column here, while window takes left before top.
    auto say = [&](const std::string& text, int row, int col, int attribute) {
        c.call("XQPRINT", {c.str(text), c.integer(static_cast<std::int16_t>(row)),
                           c.integer(static_cast<std::int16_t>(col)),
                           c.integer(static_cast<std::int16_t>(attribute)), c.integer(0)});
    };
    // Mode 3: exploding, with a shadow; 2: shadow only; 1: exploding only.
    window(6, 4, 36, 11, "Files", 2, 3, 15, 1);
    // The text attribute repeats the window's colours: 1Fh is foreground 15 on background 1.
    // XQPRINT sets attributes, so another value would show as a patch in the window.
    say("MAKEWINDOW style 2, exploded", 6, 8, mono ? 0x0F : 0x1F);
    say("with a title and a shadow", 7, 8, mono ? 0x07 : 0x1E);
    pause();
    window(46, 6, 74, 13, "Help", 1, 2, 0, 3);
    say("Style 1 over cyan, shadow", 8, 48, mono ? 0x70 : 0x30);
    pause();
    window(10, 15, 32, 21, "Notes", 3, 1, 14, 4);
    say("Style 3, no shadow", 17, 12, mono ? 0x0F : 0x4E);
    window(50, 16, 72, 21, "Style 0", 0, 2, 0, 7);
    say("A bare box", 18, 52, 0x70);
    pause();

    // SCRSAVE takes the offset of a 4000-byte buffer: a 2000-element array.
    auto image = c.integer_array(2000);
    // The variable holds the buffer's offset as a signed INTEGER; an offset above 32767 turns
    // negative but keeps its 16 bits.
    auto image_at = c.integer_variable(static_cast<std::int16_t>(image.offset()));
    // Taken with the four windows already drawn, so the restore brings those back and removes just
    // the message window and the recolouring.
    c.call("SCRSAVE", {image_at});
    window(20, 9, 60, 15, "Message", 4, 3, 30, 4);
    say("The screen was saved; this will go.", 11, 23, mono ? 0x8F : 0x4F);
    c.call("RECOLOR", {c.integer(mono ? 0x0F : 0x1F), c.integer(mono ? 0x70 : 0x4E)});
    pause();
    // Uses the same variable as SCRSAVE, so it reads from the buffer that was filled there.
    c.call("SCRREST", {image_at});

    // Comes after the restore, which would otherwise wipe the line out. The numbers cover the
    // calls made so far, not the QPRINT that shows them.
    auto& m = c.machine();
    const auto& status = m.crt_status(m.display());
    c.call("QPRINT", {c.str(fmt::format("Retrace intervals waited for: {}   interrupt flag cleared {} times",
                                        status.retraces_seen(), m.interrupt_flag_counts().disables)),
                      c.integer(25), c.integer(3)});
}

}  // namespace

// Binds each option to a field of options(), so the values are there once the application has
// parsed its command line.
void add_demo_options(CLI::App& app) {
    app.add_flag("--text", options().text, "show the screen as plain text instead of in colour");
    app.add_flag("--mono", options().mono, "use the monochrome display adapter");
    app.add_flag("--realtime", options().realtime,
                 "run the video adapter in real time and redraw the terminal as the screen changes");
    app.add_option("--png", options().png, "also write the final screen to FILE as a PNG picture")
        ->type_name("FILE");
    app.add_option("--color", options().color,
                   "colour in the live view and the screen: auto (a terminal with colours, NO_COLOR unset, "
                   "TERM not dumb), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
}

// Draws the same demonstration either live in the terminal or straight into video memory, then in
// both cases prints the final screen and, if asked, saves it as a picture.
int run_demo() {
    machine::MachineConfig config;
    config.display = options().mono ? machine::Display::monochrome : machine::Display::colour;
    // The live view needs a terminal on both sides, standard input as well as output.
    const bool live =
        options().realtime && !options().text && isatty(STDIN_FILENO) && terminal_can_draw(STDOUT_FILENO);
    const bool colour = !options().text && colour_wanted(options().color, STDOUT_FILENO);
    // Depends on --realtime alone: with the output piped, the adapter still runs in real time
    // although nothing is redrawn.
    if (options().realtime) {
        config.video_timing = machine::VideoTiming::real_time;
        config.clock = machine::ClockMode::host_time;
    }
    // The library is built on the machine and the caller on the library; leaving the function
    // destroys them in reverse order.
    machine::Machine m(config);
    frame::Library library(m, routines::registry());
    host::Caller caller(library);

    // The font is loaded before anything is drawn, so a failure here ends the run with its message
    // before a terminal session begins.
    if (!options().png.empty()) {
        std::string error;
        if (!ConsoleFont::load_default(error)) {
            std::cerr << "qbcall: --png: " << error << "\n";
            return exit_status::usage;
        }
    }
    if (live) {
        // Redraw at every frame the adapter shows, so the explosion is seen
        // at the speed the retrace waits give it; hold each step a moment.
        TerminalSession::Options session_options;
        session_options.colour = colour;
        TerminalSession session(m, session_options);
        // The callback refers to the session, a local of this block, so it has to be removed
        // before the block ends.
        m.crt_status(m.display()).on_frame([&session] { session.draw(); });
        // Redraws before it sleeps, so that each finished step stays in view for 900 ms.
        const std::function<void()> pause = [&session] {
            session.draw(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
        };
        clear_screen(m);
        draw_quick_print(caller);
        pause();
        draw_windows(caller, pause);
        pause();
        // An empty function takes the callback off while the session still exists; the session
        // then ends with the block, before the final screen is printed.
        m.crt_status(m.display()).on_frame({});
    } else {
        clear_screen(m);
        draw_quick_print(caller);
        // The pauses do nothing here, so the steps follow one another without delay.
        draw_windows(caller, [] {});
    }
    // for_output may find no usable entry even when colour is wanted; the screen is then printed
    // as plain text.
    const auto sgr = colour ? Sgr::for_output() : std::nullopt;
    std::cout << (sgr ? render_ansi(m, *sgr) : render_text(m));
    if (!options().png.empty()) {
        std::string error;
        // The screen has been printed by now, so a failed save changes the message and exit status
        // but not what was shown.
        if (!save_screen(m, options().png, error)) {
            std::cerr << "qbcall: --png: " << error << "\n";
            return exit_status::usage;
        }
    }
    return exit_status::ended;
}

}  // namespace qbcall::cli
