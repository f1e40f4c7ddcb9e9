#include <gtest/gtest.h>

#include "cli/terminal_view.hpp"

using namespace qbcall;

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
    const std::string ansi = cli::render_ansi(m);
    EXPECT_EQ(ansi.substr(0, 13), "\x1b[0;93;44;5mA");
}

TEST(TerminalView, MonochromeAttributes) {
    machine::MachineConfig config;
    config.display = machine::Display::monochrome;
    machine::Machine m(config);
    m.memory().write16(0xB000, 0, 0x0141);  // underline
    m.memory().write16(0xB000, 2, 0x7042);  // reverse
    const std::string ansi = cli::render_ansi(m);
    EXPECT_EQ(ansi.substr(0, 14), "\x1b[0;4mA\x1b[0;7mB");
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
    EXPECT_EQ(cli::render_ansi(m).substr(0, 22), "\x1b[0;93;44mA\x1b[0;34;43mB");
    EXPECT_EQ(m.memory().read8(0xB800, 3), 0x1E);
    r.ax = 2;
    m.interrupt(0x33, r);
    EXPECT_EQ(cli::render_ansi(m).substr(0, 12), "\x1b[0;93;44mAB");
}
