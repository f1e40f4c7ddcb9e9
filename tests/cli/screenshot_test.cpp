// Pictures of the screen: the font, the cells, the colours and the cursor,
// and a whole picture against one made once and checked by eye.
#include "cli/screenshot.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "machine/bios_data_area.hpp"
#include "tests/cli/command_line.hpp"

using namespace qbcall;

namespace {

const cli::ConsoleFont& font() {
    static const auto f = [] {
        std::string error;
        auto loaded = cli::ConsoleFont::load_default(error);
        if (!loaded) ADD_FAILURE() << error;
        return loaded.value_or(cli::ConsoleFont{});
    }();
    return f;
}

std::string glyph_art(std::uint8_t code) {
    std::string out;
    for (const auto row : font().glyph(code)) {
        for (int x = 7; x >= 0; --x) out += ((row >> x) & 1) != 0 ? '#' : '.';
        out += '\n';
    }
    return out;
}

TEST(Screenshot, FontGlyphsAreTheCodePage437Ones) {
    // The VGA's A, found through the font's table of characters.
    EXPECT_EQ(glyph_art('A'),
              "........\n........\n...#....\n..###...\n.##.##..\n##...##.\n##...##.\n#######.\n"
              "##...##.\n##...##.\n##...##.\n##...##.\n........\n........\n........\n........\n");
    // Code 94h is o with diaeresis, CDh the double line, DBh the full block, 00h blank.
    EXPECT_EQ(glyph_art(0x94).substr(0, 9 * 6),
              "........\n........\n.##.##..\n.##.##..\n........\n.#####..\n");
    EXPECT_EQ(glyph_art(0xCD).substr(9 * 4, 9 * 6),
              "........\n........\n########\n........\n########\n........\n");
    for (const auto row : font().glyph(0xDB)) EXPECT_EQ(row, 0xFF);
    for (const auto row : font().glyph(0x00)) EXPECT_EQ(row, 0x00);
}

TEST(Screenshot, CellsColoursNinthColumnAndCursor) {
    machine::Machine m;
    auto& mem = m.memory();
    for (std::uint16_t i = 0; i < 2000; ++i) mem.write16(0xB800, static_cast<std::uint16_t>(2 * i), 0x0720);
    mem.write16(0xB800, 0, 0x1EDB);  // a full block, yellow on blue
    mem.write16(0xB800, 2, 0x9FCD);  // a double line, bright white on blue, blinking
    mem.write16(0xB800, 4, 0x4E41);  // A, yellow on red
    mem.write16(machine::bda::segment, machine::bda::cursor_positions, 0x0102);  // row 1, column 2
    mem.write16(machine::bda::segment, machine::bda::cursor_shape, 0x0607);
    const auto p = cli::picture_of(m, font());
    ASSERT_EQ(p.width, 720);
    ASSERT_EQ(p.height, 400);
    const cli::Rgb blue{0x00, 0x00, 0xAA}, yellow{0xFF, 0xFF, 0x55}, white{0xFF, 0xFF, 0xFF},
        red{0xAA, 0x00, 0x00}, grey{0xAA, 0xAA, 0xAA}, black{0, 0, 0};
    // The block fills its cell, the ninth column too (C0h-DFh repeat the
    // eighth); the A's ninth column is background.
    EXPECT_EQ(p.at(0, 0), yellow);
    EXPECT_EQ(p.at(7, 15), yellow);
    EXPECT_EQ(p.at(8, 8), yellow);
    EXPECT_EQ(p.at(18 + 8, 7), red);
    // The double line's ninth column repeats the eighth, so lines join;
    // blinking text is drawn visible.
    int lit = 0;
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(p.at(9 + 8, y), p.at(9 + 7, y)) << y;
        lit += p.at(9 + 7, y) == white ? 1 : 0;
    }
    EXPECT_EQ(lit, 2);
    EXPECT_EQ(p.at(9 + 8, 0), blue);
    // Red background, never bright: the background has 8 colours.
    EXPECT_EQ(p.at(18, 0), red);
    EXPECT_EQ(p.at(18 + 3, 3), yellow);  // the A's apex
    // The cursor, lines 6-7 of 8, is lines 12-15 of the cell, in the cell's
    // foreground; above it the cell is background.
    for (int y = 12; y < 16; ++y) EXPECT_EQ(p.at(18 + 4, 16 + y), grey) << y;
    EXPECT_EQ(p.at(18 + 4, 16 + 11), black);
    // Hidden (start line bit 5): no cursor.
    mem.write16(machine::bda::segment, machine::bda::cursor_shape, 0x2607);
    EXPECT_EQ(cli::picture_of(m, font()).at(18 + 4, 16 + 14), black);
}

TEST(Screenshot, MonochromeLook) {
    machine::MachineConfig config;
    config.display = machine::Display::monochrome;
    machine::Machine m(config);
    auto& mem = m.memory();
    mem.write16(0xB000, 0, 0x07DB);                // normal
    mem.write16(0xB000, 2, 0x0FDB);                // bright
    mem.write16(0xB000, 4, 0x7020);                // reverse blank
    mem.write16(0xB000, 6, 0x015F - 0x5F + 0x20);  // underlined blank
    mem.write16(0xB000, 8, 0x00DB);                // hidden
    mem.write16(machine::bda::segment, machine::bda::cursor_shape, 0x2000);
    const auto p = cli::picture_of(m, font());
    const cli::Rgb normal = p.at(0, 5), bright = p.at(9, 5);
    EXPECT_NE(normal, bright);
    EXPECT_GT(normal.g, normal.r);        // the monitor's green
    EXPECT_EQ(p.at(18 + 4, 5), normal);   // reverse: lit background
    EXPECT_EQ(p.at(27 + 4, 14), normal);  // the underline
    EXPECT_EQ(p.at(27 + 4, 13), (cli::Rgb{0, 0, 0}));
    EXPECT_EQ(p.at(36 + 4, 5), (cli::Rgb{0, 0, 0}));  // hidden
}

// The whole picture of a small program's screen, pixel for pixel, against
// the one checked in (made with this command once and looked at).
TEST(Screenshot, RunWritesThePictureOfTheFinalScreen) {
    const std::filesystem::path program = qbcall::test::test_file(
        "qbcall_screenshot_test", "pic.bas",
        "CLS\nCOLOR 14, 1\nPRINT \"Hi \"; CHR$(201); CHR$(205); CHR$(187); \" \"; CHR$(148)\n"
        "COLOR 12, 0\nPRINT CHR$(219); \"x\";\n");
    const auto png = program.parent_path() / "pic.png";
    std::filesystem::remove(png);
    const std::string command = std::string(QBCALL_CLI_PATH) + " run --text --png " + png.string() + " " +
                                program.string() + " >/dev/null";
    ASSERT_EQ(qbcall::test::shell(command).status, 0);
    std::string error;
    const auto got = cli::read_png(png.string(), error);
    ASSERT_TRUE(got) << error;
    const auto want =
        cli::read_png(std::string(QBCALL_SOURCE_DIR) + "/tests/cli/data/colour_cells.png", error);
    ASSERT_TRUE(want) << error;
    ASSERT_EQ(got->width, want->width);
    ASSERT_EQ(got->height, want->height);
    int differing = 0;
    for (int y = 0; y < want->height; ++y)
        for (int x = 0; x < want->width; ++x) differing += got->at(x, y) == want->at(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0);
}

}  // namespace
