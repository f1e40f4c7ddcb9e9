// The graphics modes' pictures, made by the one renderer from the hardware
// alone, against small PNGs checked in (made once and looked at). With
// QBCALL_WRITE_GOLDENS=1 in the environment the test writes them instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "cli/screenshot.hpp"
#include "machine/machine.hpp"
#include "machine/video_frame.hpp"

using namespace qbcall;
using machine::Machine;
using machine::Registers;

namespace {

// BX, CX and DX go in as 0 unless given, and what the call returns is dropped. The function number
// is in AH, its argument in AL: 0x0C09 writes a pixel (0Ch) in colour 9.
void int10(Machine& m, unsigned ax, unsigned bx = 0, unsigned cx = 0, unsigned dx = 0) {
    Registers r;
    r.ax = static_cast<std::uint16_t>(ax);
    r.bx = static_cast<std::uint16_t>(bx);
    r.cx = static_cast<std::uint16_t>(cx);
    r.dx = static_cast<std::uint16_t>(dx);
    m.interrupt(0x10, r);
}

// Teletype output (0Eh) writes at the cursor and moves it on, so the caller places the cursor
// first. The cast keeps a char above 7Fh from sign-extending over the function number in AH.
void print(Machine& m, const std::string& text, std::uint8_t colour) {
    for (const char c : text) int10(m, 0x0E00u | static_cast<std::uint8_t>(c), colour);
}

// 09h, a character at a time, on any page.
void write_at(Machine& m, unsigned page, unsigned row, unsigned column, const std::string& text,
              unsigned colour) {
    for (const char c : text) {
        // 09h leaves the cursor where it is, so 02h sets it before each character: page in BH, row
        // in DH, column in DL. Row 1, column 2 is DX 0102h.
        int10(m, 0x0200, page << 8, 0, (row << 8) | column++);
        int10(m, 0x0900u | static_cast<std::uint8_t>(c), (page << 8) | colour, 1);
    }
}

void gc_out(Machine& m, std::uint8_t index, std::uint8_t value) {
    m.out(0x3CE, index);
    m.out(0x3CF, value);
}

// The name is both the PNG's file name and the end of the test's name, so it must be unique and
// made of letters, digits and underscores. Width and height are the picture's own pixels; the
// display size is the shape it is shown in.
struct Scene {
    const char* name;
    machine::Adapter adapter;
    std::function<void(Machine&)> draw;
    int width, height, display_width, display_height;
};

const Scene scenes[] = {
    {"mode13", machine::Adapter::vga,
     [](Machine& m) {
         int10(m, 0x0013);
         // All 256 colours in a 16 x 16 grid of 20 x 12 cells, byte by byte.
         for (unsigned y = 0; y < 192; ++y)
             for (unsigned x = 0; x < 320; ++x)
                 m.memory().write8(0xA000, static_cast<std::uint16_t>(y * 320 + x),
                                   static_cast<std::uint8_t>((y / 12) * 16 + x / 20));
         int10(m, 0x0200, 0, 0, 0x1800);  // row 24
         print(m, "Mode 13h", 15);
     },
     320, 200, 640, 400},
    {"mode12", machine::Adapter::vga,
     [](Machine& m) {
         int10(m, 0x0012);
         // Sixteen bars through set/reset, write mode 0, the whole byte.
         gc_out(m, 1, 0x0F);
         // With register 1 at 0Fh all four planes take their bits from register 0, so the 0
         // written by the CPU does not matter. A bar is 5 bytes, 40 pixels, and sixteen of them
         // fill the 80 bytes of a line.
         for (unsigned colour = 0; colour < 16; ++colour) {
             gc_out(m, 0, static_cast<std::uint8_t>(colour));
             for (unsigned y = 0; y < 440; ++y)
                 for (unsigned b = 0; b < 5; ++b)
                     m.memory().write8(0xA000, static_cast<std::uint16_t>(y * 80 + colour * 5 + b), 0);
         }
         // Gives the planes back to the CPU's data. Register 0 still holds 15 from the last bar,
         // and that colour would go on replacing what later mode 0 writes send.
         gc_out(m, 1, 0x00);
         int10(m, 0x0200, 0, 0, 0x1C02);
         print(m, "Mode 12h", 14);
         int10(m, 0x0200, 0, 0, 0x0502);
         print(m, "XOR", 0x8F);  // white XORed onto the bars
     },
     640, 480, 640, 480},
    {"mode04", machine::Adapter::vga,
     [](Machine& m) {
         int10(m, 0x0004);
         for (unsigned x = 0; x < 320; ++x)
             for (unsigned y = 0; y < 160; ++y)
                 int10(m, static_cast<std::uint16_t>(0x0C00 | (x / 80)), 0, x, y);
         int10(m, 0x0200, 0, 0, 0x1401);
         print(m, "Mode 4, palette 1", 3);
         int10(m, 0x0B00, 0x0001);  // blue background
     },
     320, 200, 640, 400},
    {"cga04", machine::Adapter::cga,
     [](Machine& m) {
         int10(m, 0x0004);
         int10(m, 0x0B00, 0x0100);  // palette 0: green, red, brown
         for (unsigned x = 0; x < 320; ++x)
             for (unsigned y = 0; y < 160; ++y)
                 int10(m, static_cast<std::uint16_t>(0x0C00 | (x / 80)), 0, x, y);
         int10(m, 0x0200, 0, 0, 0x1401);
         print(m, "CGA palette 0", 2);
     },
     320, 200, 640, 400},
    {"mode0D_pages", machine::Adapter::vga,
     [](Machine& m) {
         int10(m, 0x000D);
         // Page 1 drawn and shown; the rows below the line compare show page 0.
         int10(m, 0x0501);
         int10(m, 0x0200, 0x0100, 0, 0x0202);
         print(m, "Page 1 (teletype)", 12);
         for (unsigned y = 40; y < 200; ++y)
             for (unsigned x = 0; x < 320; x += 3) int10(m, 0x0C09, 0x0100, x, y);
         for (unsigned y = 0; y < 100; ++y)
             for (unsigned x = 0; x < 320; ++x) int10(m, 0x0C0E, 0, x, y);
         write_at(m, 0, 1, 2, "Page 0, XOR", 0x81);
         // Line compare at scan line 299 (row 150 of the doubled 400).
         m.out(0x3D4, 0x18);
         // 299 is 12Bh. Its low eight bits, 2Bh, go to register 18h, bit 8 to bit 4 of register
         // 07h, and bit 9, which is 0, to bit 6 of register 09h. Those last two hold other fields
         // too, so they are read and put back with one bit changed.
         m.out(0x3D5, 0x2B);
         m.out(0x3D4, 0x07);
         const auto overflow = m.in(0x3D5);
         m.out(0x3D5, static_cast<std::uint8_t>(overflow | 0x10));
         m.out(0x3D4, 0x09);
         const auto max_scan = m.in(0x3D5);
         m.out(0x3D5, static_cast<std::uint8_t>(max_scan & ~0x40));
     },
     320, 200, 640, 400},
    {"mode10_palette", machine::Adapter::ega,
     [](Machine& m) {
         int10(m, 0x0010);
         for (unsigned x = 0; x < 640; ++x)
             for (unsigned y = 0; y < 300; y += 2)
                 int10(m, static_cast<std::uint16_t>(0x0C00 | (x / 40)), 0, x, y);
         // 3Fh has all six bits of an EGA colour set. The bar already drawn in colour 1 changes
         // with the register, without being drawn again.
         int10(m, 0x1000, 0x3F01);  // colour 1 shown as white
         int10(m, 0x0200, 0, 0, 0x1702);
         print(m, "EGA mode 10h", 1);
     },
     640, 350, 640, 480},
};

class GraphicsPicture : public testing::TestWithParam<Scene> {};

TEST_P(GraphicsPicture, MatchesTheCheckedInPicture) {
    const Scene& s = GetParam();
    machine::MachineConfig config;
    config.adapter = s.adapter;
    Machine m(config);
    s.draw(m);
    std::string error;
    const auto font = cli::ConsoleFont::load_default(error);
    const cli::Picture p = cli::picture_of(m, *font);
    ASSERT_EQ(p.width, s.width);
    ASSERT_EQ(p.height, s.height);
    EXPECT_EQ(p.display_width, s.display_width);
    EXPECT_EQ(p.display_height, s.display_height);
    const std::string golden = std::string(QBCALL_SOURCE_DIR) + "/tests/cli/data/" + s.name + ".png";
    // Writing comes after the size checks, so a picture of the wrong pixel size is not saved, and
    // the test ends here without comparing.
    if (const char* write = std::getenv("QBCALL_WRITE_GOLDENS");
        write != nullptr && std::string(write) == "1") {
        ASSERT_TRUE(cli::write_png(golden, p, error)) << error;
        return;
    }
    const auto want = cli::read_png(golden, error);
    ASSERT_TRUE(want) << error;
    ASSERT_EQ(want->width, p.width);
    ASSERT_EQ(want->height, p.height);
    int differing = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) differing += p.at(x, y) == want->at(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, GraphicsPicture, testing::ValuesIn(scenes),
                         [](const testing::TestParamInfo<Scene>& p) { return std::string(p.param.name); });

TEST(GraphicsPicture, TextModesKeepTheirCellsAndTheMouseCursorIsAnOverlay) {
    Machine m;
    int10(m, 0x0013);
    Registers r;
    r.ax = 0;
    m.interrupt(0x33, r);
    r.ax = 1;
    m.interrupt(0x33, r);
    r.ax = 4;
    r.cx = 101;  // odd: the driver keeps x even in mode 13h
    r.dx = 50;
    m.interrupt(0x33, r);
    r.ax = 3;
    m.interrupt(0x33, r);
    EXPECT_EQ(r.cx, 100);
    std::string error;
    const auto font = cli::ConsoleFont::load_default(error);
    const auto p = cli::picture_of(m, *font);
    EXPECT_EQ(p.at(50, 50), (cli::Rgb{0, 0, 0}));                  // the arrow's outline at its tip
    EXPECT_EQ(p.at(51, 52), (cli::Rgb{255, 255, 255}));            // its inside
    for (const auto b : m.video_card().planes()) ASSERT_EQ(b, 0);  // nothing in video memory
    // Scaled to the monitor's shape for the PNG.
    const auto big = cli::at_display_size(p);
    EXPECT_EQ(big.width, 640);
    EXPECT_EQ(big.height, 400);
    // Each pixel is doubled both ways: 103 / 2 is 51 and 105 / 2 is 52.
    EXPECT_EQ(big.at(103, 105), p.at(51, 52));
    int10(m, 0x0003);
    EXPECT_EQ(cli::picture_of(m, *font).width, 720);
}

}  // namespace
