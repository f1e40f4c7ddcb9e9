// The pieces of the graphics views: where a picture sits in a terminal, how
// its pixels become half blocks and colours, and the sixel image.
#include "cli/graphics_view.hpp"

#include <gtest/gtest.h>

#include "machine/bios_data_area.hpp"

using namespace qbcall;
using cli::Picture;
using cli::Rgb;

namespace {

constexpr Rgb red{0xAA, 0, 0}, green{0, 0xAA, 0}, blue{0, 0, 0xAA}, white{0xFF, 0xFF, 0xFF};

// Mode 13h's shape: 320x200 shown as 640x400. Above the middle red on the
// left and blue on the right, below it green.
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

TEST(GraphicsView, GraphicsModesAreTheCgaEgaAndVgaOnes) {
    for (int mode = 0; mode < 0x20; ++mode) {
        const bool want = (mode >= 4 && mode <= 6) || (mode >= 0x0D && mode <= 0x13);
        EXPECT_EQ(cli::graphics_mode(static_cast<std::uint8_t>(mode)), want) << mode;
    }
    machine::Machine m;
    EXPECT_FALSE(cli::graphics_mode(m));
    EXPECT_EQ(cli::frame_rate(m), 70);
    m.memory().write8(machine::bda::segment, machine::bda::video_mode, 0x12);
    EXPECT_TRUE(cli::graphics_mode(m));
    EXPECT_EQ(cli::frame_rate(m), 60);
    for (const auto adapter : {machine::Adapter::ega, machine::Adapter::cga}) {
        machine::MachineConfig config;
        config.adapter = adapter;
        machine::Machine card(config);
        card.memory().write8(machine::bda::segment, machine::bda::video_mode, 0x04);
        EXPECT_EQ(cli::frame_rate(card), 60);
    }
    machine::MachineConfig mono;
    mono.display = machine::Display::monochrome;
    EXPECT_EQ(cli::frame_rate(machine::Machine(mono)), 50);
}

struct FitCase {
    const char* name;
    int width, height, display_width, display_height;
    int columns, rows;
    cli::HalfBlockLayout want;
};

class HalfBlockFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(HalfBlockFit, KeepsTheShapeScalesDownAndCentres) {
    const auto& c = GetParam();
    Picture p;
    p.width = c.width;
    p.height = c.height;
    p.display_width = c.display_width;
    p.display_height = c.display_height;
    const auto l = cli::fit_half_blocks(p, c.columns, c.rows);
    EXPECT_EQ(l.left, c.want.left);
    EXPECT_EQ(l.top, c.want.top);
    EXPECT_EQ(l.columns, c.want.columns);
    EXPECT_EQ(l.rows, c.want.rows);
}

INSTANTIATE_TEST_SUITE_P(Layouts, HalfBlockFit,
                         ::testing::Values(
                             // 640x400's shape fills 80x25 cells (80x50 pixels).
                             FitCase{"mode13_80x25", 320, 200, 640, 400, 80, 25, {0, 0, 80, 25}},
                             // Wider than the shape: the height decides, centred across.
                             FitCase{"mode13_120x30", 320, 200, 640, 400, 120, 30, {12, 0, 96, 30}},
                             // Higher than the shape: the width decides, centred down.
                             FitCase{"mode13_80x40", 320, 200, 640, 400, 80, 40, {0, 7, 80, 25}},
                             // Never larger than the picture's own pixels.
                             FitCase{"mode13_400x150", 320, 200, 640, 400, 400, 150, {40, 25, 320, 100}},
                             // 640x350 shown as 4:3.
                             FitCase{"mode10_80x25", 640, 350, 640, 480, 80, 25, {7, 0, 66, 25}},
                             // A text picture has its own shape.
                             FitCase{"text_100x30", 720, 400, 0, 0, 100, 30, {0, 1, 100, 28}},
                             FitCase{"tiny_1x1", 320, 200, 640, 400, 1, 1, {0, 0, 1, 1}}),
                         [](const ::testing::TestParamInfo<FitCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(GraphicsView, XtermPaletteIsTheNearestCubeOrGrey) {
    EXPECT_EQ(cli::xterm_colour(red), 124);    // 175,0,0
    EXPECT_EQ(cli::xterm_colour(green), 34);   // 0,175,0
    EXPECT_EQ(cli::xterm_colour(blue), 19);    // 0,0,175
    EXPECT_EQ(cli::xterm_colour(white), 231);  // 255,255,255
    EXPECT_EQ(cli::xterm_colour({0, 0, 0}), 16);
    EXPECT_EQ(cli::xterm_colour({0x55, 0x55, 0x55}), 240);  // the grey ramp's 88 is nearer than the cube's 95
    EXPECT_EQ(cli::xterm_colour({0xAA, 0x55, 0x00}), 130);  // brown: 175,95,0
    for (int i = 16; i < 256; ++i) {
        const auto c = cli::xterm_rgb(static_cast<std::uint8_t>(i));
        EXPECT_EQ(cli::xterm_colour(c), i) << i;
    }
}

TEST(GraphicsView, HalfBlocksCarryTheUpperAndLowerPixel) {
    cli::HalfBlockScreen screen;
    const Picture p = quarters();
    const std::string out(screen.update(p, 80, 25, cli::ColourDepth::direct));
    // Rows 0-11 are one colour a cell; row 12 has red or blue above green
    // (the picture's line 100 is the 25th of the 50 shown).
    EXPECT_EQ(screen.shown(0, 0).top, red);
    EXPECT_EQ(screen.shown(0, 0).bottom, red);
    EXPECT_EQ(screen.shown(79, 11).top, blue);
    EXPECT_EQ(screen.shown(0, 12).top, red);
    EXPECT_EQ(screen.shown(0, 12).bottom, green);
    EXPECT_EQ(screen.shown(40, 12).top, blue);
    EXPECT_EQ(screen.shown(40, 24).bottom, green);
    // The sequences: the first cell a blank on red, row 12 starts with the
    // upper half block, red on green.
    EXPECT_EQ(out.substr(0, 22), "\x1b[1;1H\x1b[48;2;170;0;0m ");
    EXPECT_NE(out.find("\x1b[13;1H\x1b[38;2;170;0;0;48;2;0;170;0m\u2580"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m");

    // The same picture again: nothing to send but nothing at all.
    EXPECT_TRUE(screen.update(p, 80, 25, cli::ColourDepth::direct).empty());
    // One pixel changed: one cell is sent, at its place.
    Picture q = p;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) q.pixels[static_cast<std::size_t>((16 + y) * 320 + 8 + x)] = white;
    const std::string changed(screen.update(q, 80, 25, cli::ColourDepth::direct));
    EXPECT_EQ(changed, "\x1b[3;3H\x1b[48;2;255;255;255m \x1b[0m");
    // After forget() every cell again.
    screen.forget();
    EXPECT_EQ(screen.update(q, 80, 25, cli::ColourDepth::direct).size(),
              out.size() + 34);  // a white cell between red ones
}

TEST(GraphicsView, HalfBlocksIn256Colours) {
    cli::HalfBlockScreen screen;
    const std::string out(screen.update(quarters(), 80, 25, cli::ColourDepth::palette256));
    EXPECT_EQ(out.substr(0, 18), "\x1b[1;1H\x1b[48;5;124m ");
    EXPECT_NE(out.find("\x1b[13;1H\x1b[38;5;124;48;5;34m\u2580"), std::string::npos);
    EXPECT_EQ(out.find("38;2"), std::string::npos);
    // What the terminal shows is the palette's colour.
    EXPECT_EQ(screen.shown(0, 0).top, (Rgb{175, 0, 0}));
}

// Without colour: the terminal's two tones, no colour sequence, each cell
// a blank or a half or full block by which of its pixels are lit.
TEST(GraphicsView, HalfBlocksInTwoTonesWithoutColour) {
    auto plain = [](int size, auto colour_of_row) {
        Picture p;
        p.width = size;
        p.height = size;
        p.pixels.resize(static_cast<std::size_t>(size * size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                p.pixels[static_cast<std::size_t>(y * size + x)] = colour_of_row(y);
        return p;
    };
    // Rows 0-2 white, 3-4 black, 5 white, 6-7 black: cells of two rows each.
    const Picture bands = plain(8, [](int y) { return y < 3 || y == 5 ? white : Rgb{0, 0, 0}; });
    cli::HalfBlockScreen screen;
    const std::string out(screen.update(bands, 80, 25, cli::ColourDepth::none));
    ASSERT_EQ(screen.layout().rows, 4);
    EXPECT_EQ(out.find("38;"), std::string::npos);
    EXPECT_EQ(out.find("48;"), std::string::npos);
    EXPECT_EQ(out.rfind("\x1b[0m"), 0u) << "one reset first, no other SGR";
    const int left = screen.layout().left + 1;
    auto row = [&](int r, const char* glyph) {
        std::string s =
            "\x1b[" + std::to_string(screen.layout().top + r + 1) + ";" + std::to_string(left) + "H";
        for (int i = 0; i < 8; ++i) s += glyph;
        return s;
    };
    EXPECT_NE(out.find(row(0, "\u2588")), std::string::npos);
    EXPECT_NE(out.find(row(1, "\u2580")), std::string::npos);
    EXPECT_NE(out.find(row(2, "\u2584")), std::string::npos);
    EXPECT_NE(out.find(row(3, " ")), std::string::npos);
    EXPECT_EQ(screen.shown(0, 1).top, white);
    EXPECT_EQ(screen.shown(0, 1).bottom, (Rgb{0, 0, 0}));

    // Brightness decides how many pixels are lit: black none, a mid grey
    // half, white all, and the darker colours fewer than the lighter ones.
    auto lit = [&](Rgb c) {
        cli::HalfBlockScreen s;
        (void)s.update(plain(16, [c](int) { return c; }), 80, 25, cli::ColourDepth::none);
        int n = 0;
        for (int r = 0; r < 8; ++r)
            for (int col = 0; col < 16; ++col)
                n += (s.shown(col, r).top == white) + (s.shown(col, r).bottom == white);
        return n;
    };
    EXPECT_EQ(lit({0, 0, 0}), 0);
    EXPECT_EQ(lit({128, 128, 128}), 128);
    EXPECT_EQ(lit(white), 256);
    EXPECT_LT(lit(blue), lit(red));
    EXPECT_LT(lit(red), lit(green));
    EXPECT_GT(lit(blue), 0);
}

TEST(GraphicsView, ShownPixelsAverageWhatTheyCover) {
    // A picture of 1-pixel stripes, black and white, halved across: each
    // shown pixel covers one of each and is their mean.
    Picture p;
    p.width = 160;
    p.height = 20;
    p.pixels.resize(160 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 160; ++x)
            p.pixels[static_cast<std::size_t>(y * 160 + x)] = x % 2 ? white : Rgb{0, 0, 0};
    cli::HalfBlockScreen screen;
    (void)screen.update(p, 80, 40, cli::ColourDepth::direct);
    ASSERT_EQ(screen.layout().columns, 80);
    ASSERT_EQ(screen.layout().rows, 5);
    EXPECT_EQ(screen.shown(10, 2).top, (Rgb{128, 128, 128}));
}

TEST(GraphicsView, MouseGoesToTheModesVirtualScreen) {
    machine::Machine m;
    machine::Registers r;
    m.interrupt(0x33, r);  // reset
    m.memory().write8(machine::bda::segment, machine::bda::video_mode, 0x13);
    Picture p;
    p.width = 320;
    p.height = 200;
    cli::move_mouse_to_pixel(m, p, 100, 50);
    EXPECT_EQ(m.mouse().x(), 200);  // even x: 640 points across 320 pixels
    EXPECT_EQ(m.mouse().y(), 50);
    m.memory().write8(machine::bda::segment, machine::bda::video_mode, 0x12);
    r.ax = 8;  // the vertical range of mode 12h, as a program sets it
    r.cx = 0;
    r.dx = 479;
    m.interrupt(0x33, r);
    p.width = 640;
    p.height = 480;
    cli::move_mouse_to_pixel(m, p, 639, 479);
    EXPECT_EQ(m.mouse().x(), 639);
    EXPECT_EQ(m.mouse().y(), 479);
}

TEST(GraphicsView, SixelImageHasThePaletteAndTheBands) {
    Picture p;
    p.width = 4;
    p.height = 7;
    p.pixels.assign(28, red);
    for (int x = 0; x < 4; ++x) p.pixels[static_cast<std::size_t>(6 * 4 + x)] = white;
    const std::string s = cli::sixel_image(p, 4, 7);
    // Size 4x7, two colours (sorted: red, then white), one full band of
    // red, then the seventh line in white.
    EXPECT_EQ(s, "\x1bP0;1;0q\"1;1;4;7#0;2;66;0;0#1;2;100;100;100#0!4~-#1!4@-\x1b\\");
    // Scaled to twice the size: each pixel twice across and down.
    const std::string big = cli::sixel_image(p, 8, 14);
    EXPECT_NE(big.find("\"1;1;8;14"), std::string::npos);
    EXPECT_NE(big.find("#0!8~-#0!8~-#1!8B-"), std::string::npos) << big;
}

}  // namespace
