// The demonstration: a screen written by the library's routines through the
// registry and the caller model, then shown in the terminal.
#include <fmt/core.h>

#include <iostream>
#include <string>

#include "cli/commands.hpp"
#include "cli/terminal_view.hpp"
#include "host/caller.hpp"

namespace qbcall::cli {

namespace {

struct DemoOptions {
    bool text = false;
    bool mono = false;
};

DemoOptions& options() {
    static DemoOptions o;
    return o;
}

// What a CLS leaves: blanks in light grey on black, on page 0.
void clear_screen(machine::Machine& m) {
    const std::uint16_t segment = m.display() == machine::Display::monochrome ? machine::mono_segment
                                                                              : machine::colour_segment;
    for (std::uint16_t cell = 0; cell < 2000; ++cell)
        m.memory().write16(segment, static_cast<std::uint16_t>(2 * cell), 0x0720);
}

void draw_quick_print(host::Caller& c) {
    auto& m = c.machine();
    const bool mono = m.display() == machine::Display::monochrome;
    std::string title = " qbcall - routines that QuickBASIC programs CALL ";
    title.insert(0, (80 - title.size()) / 2, ' ');
    title.resize(80, ' ');
    c.call("XQPRINT", {c.str(title), c.integer(1), c.integer(1), c.integer(mono ? 0x70 : 0x1F), c.integer(0)});

    c.call("XQPRINTD", {c.str("XQPRINTD: every colour pair, foreground across, background down"),
                        c.integer(3), c.integer(3), c.integer(0x0F), c.integer(0)});
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            const auto attribute = static_cast<std::int16_t>(bg * 16 + fg);
            c.call("XQPRINTD", {c.str(fmt::format("{:02X} ", attribute)), c.integer(static_cast<std::int16_t>(4 + bg)),
                                c.integer(static_cast<std::int16_t>(3 + 3 * fg)), c.integer(attribute),
                                c.integer(0)});
        }
    }
    c.call("XQPRINTD", {c.str("Code page 437, every code shown as its glyph (CHR$(13) too)"), c.integer(13),
                        c.integer(3), c.integer(0x0F), c.integer(0)});
    for (int row = 0; row < 8; ++row) {
        std::string glyphs;
        for (int i = 0; i < 32; ++i) {
            glyphs += static_cast<char>(row * 32 + i);
            glyphs += ' ';
        }
        c.call("XQPRINTD", {c.str(glyphs), c.integer(static_cast<std::int16_t>(14 + row)), c.integer(3),
                            c.integer(mono ? 0x0F : 0x0E), c.integer(0)});
    }

    // QPRINT keeps the attributes it finds: paint a bar, then print over it.
    c.call("XQPRINT", {c.str(std::string(60, ' ')), c.integer(23), c.integer(3), c.integer(mono ? 0x70 : 0x4F),
                       c.integer(0)});
    c.call("QPRINT", {c.str(" QPRINT writes characters only: the bar keeps its colour"), c.integer(23),
                      c.integer(3)});

    const auto& status = m.crt_status(m.display());
    c.call("QPRINT", {c.str(fmt::format("Retrace intervals waited for so far: {}   interrupt flag cleared {} times",
                                        status.retraces_seen(), m.interrupt_flag_counts().disables)),
                      c.integer(25), c.integer(3)});
}

}  // namespace

void add_demo_options(CLI::App& app) {
    app.add_flag("--text", options().text, "show the screen as plain text instead of in colour");
    app.add_flag("--mono", options().mono, "use the monochrome display adapter");
}

int run_demo() {
    machine::MachineConfig config;
    config.display = options().mono ? machine::Display::monochrome : machine::Display::colour;
    machine::Machine m(config);
    frame::Library library(m);
    host::Caller caller(library);
    clear_screen(m);
    draw_quick_print(caller);
    std::cout << (options().text ? render_text(m) : render_ansi(m));
    return 0;
}

}  // namespace qbcall::cli
