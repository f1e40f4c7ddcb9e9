#include <gtest/gtest.h>

#include "cli/terminal_view.hpp"

using namespace qbcall;

namespace {

// The sequences of a terminal of 256 colours, from its terminfo entry.
const cli::Sgr& xterm() {
    static const cli::Sgr sgr = *cli::Sgr::for_terminal("xterm-256color");
    return sgr;
}
constexpr const char* reset = "\x1b(B\x1b[m";

// The start of text, as long as what it is compared with.
std::string start(const std::string& text, const std::string& expected) {
    return text.substr(0, expected.size());
}

}  // namespace

TEST(TerminalView, PlainTextShowsGlyphsAndTrimsRows) {
    machine::Machine m;
    auto& mem = m.memory();
    for (std::uint16_t i = 0; i < 2000; ++i) mem.write16(0xB800, static_cast<std::uint16_t>(2 * i), 0x0720);
    const std::uint8_t row[] = {'H', 0x01, 0x0D, 0xC9, 0xCD, 0xBB};
    for (std::uint16_t i = 0; i < sizeof row; ++i)
        mem.write8(0xB800, static_cast<std::uint16_t>(160 + 2 * i), row[i]);
    const std::string text = cli::render_text(m);
    const std::string second =
        text.substr(text.find('\n') + 1, text.find('\n', text.find('\n') + 1) - text.find('\n') - 1);
    EXPECT_EQ(second, "H☺♪╔═╗");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

TEST(TerminalView, AnsiColoursFollowTheAttribute) {
    machine::Machine m;
    m.memory().write16(0xB800, 0, 0x9E41);  // 'A', yellow on blue, blinking
    const std::string blinking = std::string(reset) + "\x1b[93m\x1b[44m\x1b[5mA";
    EXPECT_EQ(start(cli::render_ansi(m, xterm()), blinking), blinking);
    // A terminal of 8 colours shows the bright half as bold, in its own sequences.
    const auto ansi = cli::Sgr::for_terminal("ansi");
    ASSERT_TRUE(ansi.has_value());
    const std::string bright_on_8 = "\x1b[0;10m\x1b[1m\x1b[33m\x1b[44m\x1b[5mA";
    EXPECT_EQ(start(cli::render_ansi(m, *ansi), bright_on_8), bright_on_8);
    // A terminal without colours has no sequences for them.
    EXPECT_FALSE(cli::Sgr::for_terminal("dumb").has_value());
    EXPECT_FALSE(cli::Sgr::for_terminal("no-such-terminal").has_value());
}

TEST(TerminalView, MonochromeAttributes) {
    machine::MachineConfig config;
    config.display = machine::Display::monochrome;
    machine::Machine m(config);
    m.memory().write16(0xB000, 0, 0x0141);  // underline
    m.memory().write16(0xB000, 2, 0x7042);  // reverse
    const std::string underlined_then_reversed = std::string(reset) + "\x1b[4mA" + reset + "\x1b[7mB";
    EXPECT_EQ(start(cli::render_ansi(m, xterm()), underlined_then_reversed), underlined_then_reversed);
}

TEST(TerminalView, MouseCursorIsShownInvertedWhereItIs) {
    machine::Machine m;
    m.memory().write16(0xB800, 0, 0x1E41);  // 'A', yellow on blue
    m.memory().write16(0xB800, 2, 0x1E42);
    machine::Registers r;
    r.ax = 1;  // show the cursor
    m.interrupt(0x33, r);
    m.mouse().move_to_cell(1, 0);
    // 'B' is shown as 61h, blue on brown ((1Eh AND 77h) XOR 77h); the video
    // memory keeps 1Eh.
    const std::string under_the_mouse =
        std::string(reset) + "\x1b[93m\x1b[44mA" + reset + "\x1b[34m\x1b[43mB";
    EXPECT_EQ(start(cli::render_ansi(m, xterm()), under_the_mouse), under_the_mouse);
    EXPECT_EQ(m.memory().read8(0xB800, 3), 0x1E);
    r.ax = 2;
    m.interrupt(0x33, r);
    const std::string mouse_hidden = std::string(reset) + "\x1b[93m\x1b[44mAB";
    EXPECT_EQ(start(cli::render_ansi(m, xterm()), mouse_hidden), mouse_hidden);
}
