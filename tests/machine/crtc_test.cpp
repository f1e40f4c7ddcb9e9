// The CRT controller's registers and the BIOS text mode set (INT 10h 00h):
// what the display shows follows the controller's start address, and the
// BIOS keeps it, the data area and the buffer in step.
#include <gtest/gtest.h>

#include "host/basic/run/console.hpp"
#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

using namespace qbcall;
using namespace qbcall::machine;

namespace {

// Drives a Machine through INT 10h, direct BIOS video calls and CRT controller ports, then checks
// that the data area, the displayed start and the text buffer agree. The parameterized test takes
// one row of expected values per mode and first disturbs the page, a cursor and a buffer cell, so
// that a skipped reset shows up. The other tests cover a mode set that keeps the buffer, refused
// modes, a start address written through the ports, and the border colour. Each test builds its
// own machines, so no state passes between them.
struct ModeCase {
    const char* name;
    std::uint8_t mode;
    std::uint16_t columns;
    // In bytes, two per cell: 40 columns by 25 rows need 2000, and the page takes 0x800 (2048).
    std::uint16_t page_size;
    std::uint16_t segment;
    // Bit 0 is set in the 80-column rows and bit 2 in modes 0 and 2, hence 0x2C against mode 1's
    // 0x28.
    std::uint8_t mode_control;
};

class TextModeSet : public ::testing::TestWithParam<ModeCase> {};

TEST_P(TextModeSet, ResetsTheDataAreaControllerAndBuffer) {
    const ModeCase& c = GetParam();
    Machine m(MachineConfig{c.mode == 7 ? Display::monochrome : Display::colour, 80});
    auto& mem = m.memory();
    mem.write16(c.segment, 0x0100, 0x1F41);
    m.bios_video().select_active_page(1);
    // Page 3 is not the active page, so its word at cursor_positions + 6 shows that the reset
    // reaches beyond the page on display.
    m.bios_video().set_cursor_position(3, 4, 5);
    Registers regs;
    regs.ax = c.mode;
    m.interrupt(0x10, regs);
    EXPECT_EQ(mem.read8(bda::segment, bda::video_mode), c.mode);
    EXPECT_EQ(mem.read16(bda::segment, bda::columns), c.columns);
    EXPECT_EQ(mem.read16(bda::segment, bda::page_size), c.page_size);
    EXPECT_EQ(mem.read8(bda::segment, bda::active_page), 0);
    EXPECT_EQ(mem.read16(bda::segment, bda::page_start), 0);
    EXPECT_EQ(mem.read16(bda::segment, bda::cursor_positions + 6), 0);
    EXPECT_EQ(mem.read8(bda::segment, bda::mode_control), c.mode_control);
    EXPECT_EQ(m.displayed_start(), 0);
    EXPECT_EQ(mem.read16(c.segment, 0x0100), 0x0720);
    // The last cell of a 4 KB monochrome or 16 KB colour buffer: the clear must run past the first
    // page.
    EXPECT_EQ(mem.read16(c.segment, c.mode == 7 ? 0x0FFE : 0x3FFE), 0x0720);
}

INSTANTIATE_TEST_SUITE_P(Modes, TextModeSet,
                         ::testing::Values(ModeCase{"mode0", 0, 40, 0x800, colour_segment, 0x2C},
                                           ModeCase{"mode1", 1, 40, 0x800, colour_segment, 0x28},
                                           ModeCase{"mode2", 2, 80, 0x1000, colour_segment, 0x2D},
                                           ModeCase{"mode3", 3, 80, 0x1000, colour_segment, 0x29},
                                           ModeCase{"mode7", 7, 80, 0x1000, mono_segment, 0x29}),
                         [](const ::testing::TestParamInfo<ModeCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(TextModeSet, HighBitKeepsTheBufferAndModesTheAdapterLacksAreRefused) {
    Machine m;
    auto& mem = m.memory();
    mem.write16(colour_segment, 0, 0x1F41);
    Registers regs;
    // AL is 0x81: bit 7 keeps the buffer and the rest selects mode 1, so the data area records 1,
    // not 0x81.
    regs.ax = 0x0081;
    m.interrupt(0x10, regs);
    EXPECT_EQ(mem.read16(bda::segment, bda::columns), 40);
    EXPECT_EQ(mem.read16(colour_segment, 0), 0x1F41);
    EXPECT_FALSE(m.bios_video().set_mode(0x14));
    EXPECT_FALSE(m.bios_video().set_mode(0x08));
    EXPECT_EQ(mem.read8(bda::segment, bda::video_mode), 1);
    MachineConfig cga;
    cga.adapter = Adapter::cga;
    Machine c(cga);
    EXPECT_FALSE(c.bios_video().set_mode(0x0D));
    EXPECT_FALSE(c.bios_video().set_mode(0x13));
    EXPECT_EQ(c.memory().read8(bda::segment, bda::video_mode), 3);
    MachineConfig ega;
    ega.adapter = Adapter::ega;
    EXPECT_FALSE(Machine(ega).bios_video().set_mode(0x12));
}

TEST(CrtController, TheDisplayShowsFromTheStartAddress) {
    Machine m;
    auto& mem = m.memory();
    mem.write8(colour_segment, 0x2000, 'P');  // page 2's first cell
    // A program moving the start address itself: index 0Ch/0Dh, in cells.
    m.out(0x3D4, crtc_start_high);
    // High byte 0x10 with low byte 0x00 is cell 0x1000, which is byte 0x2000.
    m.out(0x3D5, 0x10);
    m.out(0x3D4, crtc_start_low);
    m.out(0x3D5, 0x00);
    EXPECT_EQ(m.displayed_start(), 0x2000);
    EXPECT_EQ(host::basic::screen_rows(m).front(), "P");
    // The index is selected again because 0x3D5 reaches whichever register 0x3D4 chose last, here
    // the low byte.
    m.out(0x3D4, crtc_start_high);
    EXPECT_EQ(m.in(0x3D5), 0x10);
    // The BIOS's page select writes the same registers.
    m.bios_video().select_active_page(1);
    EXPECT_EQ(m.displayed_start(), 0x1000);
    // Page 1 starts at byte 0x1000, which is cell 0x0800.
    EXPECT_EQ(m.crtc(Display::colour).reg(crtc_start_high), 0x08);
}

TEST(CrtController, BorderGoesToTheColourSelectRegister) {
    Machine m;
    Registers regs;
    regs.ax = 0x0B00;
    regs.bx = 0x0015;  // colour 5, bright
    m.interrupt(0x10, regs);
    EXPECT_EQ(m.in(0x3D9), 0x35);
    // The border is the low five bits of 0x35; bit 5 is not part of it.
    EXPECT_EQ(m.crtc(Display::colour).border(), 0x15);
    EXPECT_EQ(m.memory().read8(bda::segment, bda::palette), 0x35);
    // The monochrome adapter has no colour select register.
    EXPECT_EQ(m.in(0x3B9), 0xFF);
}

}  // namespace
