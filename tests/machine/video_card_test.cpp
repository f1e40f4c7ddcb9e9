// The EGA/VGA graphics hardware: the write and read modes against a
// pixel-by-pixel statement of what the cards do, chain-4 and odd/even
// addressing, the window reached by every path into memory, the DAC and
// attribute ports, and the BIOS data area of every mode.
#include "machine/video_card.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

using namespace qbcall::machine;

namespace {

Machine& vga_in(Machine& m, std::uint8_t mode) {
    EXPECT_TRUE(m.bios_video().set_mode(mode));
    return m;
}

void gc_out(Machine& m, std::uint8_t index, std::uint8_t value) {
    m.out(0x3CE, index);
    m.out(0x3CF, value);
}
void seq_out(Machine& m, std::uint8_t index, std::uint8_t value) {
    m.out(0x3C4, index);
    m.out(0x3C5, value);
}

// What one bit of one plane becomes, stated the way the cards' manuals
// state it: a bit at a time.
bool written_bit(unsigned write_mode, unsigned function, unsigned rotate, unsigned esr, unsigned sr,
                 unsigned bit_mask, unsigned plane, unsigned bit, std::uint8_t data, std::uint8_t latch) {
    const auto rotated = static_cast<std::uint8_t>((data >> rotate) | (data << ((8 - rotate) & 7)));
    const bool latch_bit = ((unsigned{latch} >> bit) & 1u) != 0;
    bool value = false;
    bool masked_in = ((bit_mask >> bit) & 1u) != 0;
    switch (write_mode) {
    case 0:
        value =
            ((esr >> plane) & 1u) != 0 ? ((sr >> plane) & 1u) != 0 : ((unsigned{rotated} >> bit) & 1u) != 0;
        break;
    case 1:
        return latch_bit;
    case 2:
        value = ((unsigned{data} >> plane) & 1u) != 0;
        break;
    default:
        value = ((sr >> plane) & 1u) != 0;
        masked_in = masked_in && ((rotated >> bit) & 1u) != 0;
        break;
    }
    switch (function) {
    case 1:
        value = value && latch_bit;
        break;
    case 2:
        value = value || latch_bit;
        break;
    case 3:
        value = value != latch_bit;
        break;
    default:
        break;
    }
    return masked_in ? value : latch_bit;
}

}  // namespace

// Every combination of the write registers, one byte written through the
// memory (as a program's POKE or MOV writes it) at processor offset
// `offset`, which reaches plane address `address` in the planes `reached`
// (before the map mask). The latches come from processor offset 0 (plane
// address 0); the written address holds other bytes: planes left out must
// keep those.
void check_write_modes(std::uint8_t video_mode, std::uint16_t offset, std::uint16_t address,
                       unsigned reached) {
    Machine m;
    vga_in(m, video_mode);
    auto& card = m.video_card();
    const std::array<std::uint8_t, 4> latch = {0x3C, 0xF0, 0x55, 0x0F};
    const std::array<std::uint8_t, 4> before = {0x99, 0x66, 0x00, 0xFF};
    int cases = 0;
    for (unsigned mode = 0; mode < 4; ++mode)
        for (unsigned function = 0; function < 4; ++function)
            for (const unsigned rotate : {0u, 3u})
                for (const unsigned esr : {0x0u, 0x5u, 0xFu})
                    for (const unsigned sr : {0x0u, 0xAu, 0xFu})
                        for (const unsigned bit_mask : {0xFFu, 0x0Fu, 0x81u})
                            for (const unsigned map_mask : {0xFu, 0x3u, 0xCu})
                                for (const std::uint8_t data : {std::uint8_t{0x00}, std::uint8_t{0xA5}}) {
                                    for (unsigned p = 0; p < 4; ++p) {
                                        card.set_plane_byte(p, 0, latch[p]);
                                        card.set_plane_byte(p, address, before[p]);
                                    }
                                    gc_out(m, gc::mode, 0);
                                    (void)m.memory().read8(0xA000, 0);  // loads the latches
                                    gc_out(m, gc::set_reset, static_cast<std::uint8_t>(sr));
                                    gc_out(m, gc::enable_set_reset, static_cast<std::uint8_t>(esr));
                                    gc_out(m, gc::rotate,
                                           static_cast<std::uint8_t>(rotate | (function << 3)));
                                    gc_out(m, gc::bit_mask, static_cast<std::uint8_t>(bit_mask));
                                    gc_out(m, gc::mode, static_cast<std::uint8_t>(mode));
                                    seq_out(m, seq::map_mask, static_cast<std::uint8_t>(map_mask));
                                    m.memory().write8(0xA000, offset, data);
                                    for (unsigned p = 0; p < 4; ++p) {
                                        std::uint8_t want = before[p];
                                        if ((map_mask & reached) >> p & 1u) {
                                            want = 0;
                                            for (unsigned b = 0; b < 8; ++b)
                                                if (written_bit(mode, function, rotate, esr, sr, bit_mask, p,
                                                                b, data, latch[p]))
                                                    want = static_cast<std::uint8_t>(want | (1u << b));
                                        }
                                        ASSERT_EQ(card.plane_byte(p, address), want)
                                            << "video mode " << int{video_mode} << " write mode " << mode
                                            << " function " << function << " rotate " << rotate << " esr "
                                            << esr << " sr " << sr << " mask " << bit_mask << " map "
                                            << map_mask << " data " << int{data} << " plane " << p;
                                    }
                                    ++cases;
                                }
    EXPECT_EQ(cases, 4 * 4 * 2 * 3 * 3 * 3 * 3 * 2);
}

TEST(VideoCard, WriteModesOverTheRegisterCombinations) {
    // Mode 12h: offset 1 is address 1 of every plane.
    check_write_modes(0x12, 1, 1, 0x0F);
}

TEST(VideoCard, WriteModesOverTheRegisterCombinationsInChainFour) {
    // Mode 13h: offset 5 is plane 1 at address 4; the write logic acts on
    // that plane alone.
    check_write_modes(0x13, 5, 4, 0x02);
}

TEST(VideoCard, ReadModesAndTheLatches) {
    Machine m;
    vga_in(m, 0x12);
    auto& card = m.video_card();
    const std::array<std::uint8_t, 4> bytes = {0b1100'1010, 0b1010'0110, 0b1111'0000, 0b0000'1111};
    for (unsigned p = 0; p < 4; ++p) card.set_plane_byte(p, 0x1234, bytes[p]);
    for (std::uint8_t plane = 0; plane < 4; ++plane) {
        gc_out(m, gc::read_map, plane);
        EXPECT_EQ(m.memory().read8(0xA000, 0x1234), bytes[plane]);
    }
    EXPECT_EQ(card.latches(), bytes);
    // Read mode 1: a 1 where the pixel's colour (in the planes that count)
    // is the compare colour. Pixel colours, left to right, planes 3..0:
    //   bit 7: 0,1,1,1 = 7  bit 6: 0,1,0,1 = 5  bit 5: 0,1,1,0 = 6 ...
    gc_out(m, gc::mode, 0x08);
    struct Case {
        std::uint8_t compare, dont_care, expected;
    };
    for (const Case c :
         {Case{0x07, 0x0F, 0b1000'0000}, Case{0x05, 0x0F, 0b0100'0000}, Case{0x01, 0x01, 0b1100'1010},
          Case{0x00, 0x00, 0xFF}, Case{0x08, 0x08, 0b0000'1111}}) {
        gc_out(m, gc::colour_compare, c.compare);
        gc_out(m, gc::colour_dont_care, c.dont_care);
        EXPECT_EQ(m.memory().read8(0xA000, 0x1234), c.expected)
            << "compare " << int{c.compare} << " care " << int{c.dont_care};
    }
}

TEST(VideoCard, ChainFourAndOddEvenAddressing) {
    Machine m;
    vga_in(m, 0x13);
    auto& card = m.video_card();
    // Mode 13h: pixel n is in plane n & 3 at address n & ~3.
    for (std::uint16_t n = 0; n < 8; ++n) m.memory().write8(0xA000, n, static_cast<std::uint8_t>(0x10 + n));
    EXPECT_EQ(card.plane_byte(0, 0), 0x10);
    EXPECT_EQ(card.plane_byte(3, 0), 0x13);
    EXPECT_EQ(card.plane_byte(1, 4), 0x15);
    EXPECT_EQ(card.plane_byte(1, 1), 0x00);
    EXPECT_EQ(m.memory().read8(0xA000, 6), 0x16);
    // The map mask still decides: plane 2 left out.
    seq_out(m, seq::map_mask, 0x0B);
    m.memory().write8(0xA000, 2, 0xEE);
    m.memory().write8(0xA000, 3, 0xDD);
    EXPECT_EQ(card.plane_byte(2, 0), 0x12);
    EXPECT_EQ(card.plane_byte(3, 0), 0xDD);
    // Unchained (the programs' "mode X"): every enabled plane at the address.
    seq_out(m, seq::memory_mode, 0x06);
    seq_out(m, seq::map_mask, 0x05);
    m.memory().write8(0xA000, 9, 0x77);
    EXPECT_EQ(card.plane_byte(0, 9), 0x77);
    EXPECT_EQ(card.plane_byte(1, 9), 0x00);
    EXPECT_EQ(card.plane_byte(2, 9), 0x77);
    // Odd/even: address bit 0 picks planes 0/2 or 1/3.
    seq_out(m, seq::memory_mode, 0x02);
    seq_out(m, seq::map_mask, 0x0F);
    m.memory().write8(0xA000, 0x21, 0x42);
    EXPECT_EQ(card.plane_byte(1, 0x20), 0x42);
    EXPECT_EQ(card.plane_byte(3, 0x20), 0x42);
    EXPECT_EQ(card.plane_byte(0, 0x20), 0x00);
}

TEST(VideoCard, EveryPathIntoMemoryGoesThroughThePlanes) {
    Machine m;
    vga_in(m, 0x12);
    auto& mem = m.memory();
    auto& card = m.video_card();
    // Set/reset colour 0Ch on every write, whatever the processor's byte.
    gc_out(m, gc::enable_set_reset, 0x0F);
    gc_out(m, gc::set_reset, 0x0C);
    const std::array<std::uint8_t, 3> bytes = {1, 2, 3};
    mem.write_block(0xA000, 0xFFFE, bytes);  // wraps within the segment
    mem.fill(0x9FFF, 0x0010, 2, 0x55);       // linear A0000h and A0001h
    mem.write16(0xA000, 0x0100, 0x1234);
    for (const std::uint16_t a : {std::uint16_t{0xFFFE}, std::uint16_t{0xFFFF}, std::uint16_t{0x0000},
                                  std::uint16_t{0x0001}, std::uint16_t{0x0100}, std::uint16_t{0x0101}}) {
        EXPECT_EQ(card.plane_byte(0, a), 0x00) << a;
        EXPECT_EQ(card.plane_byte(2, a), 0xFF) << a;
        EXPECT_EQ(card.plane_byte(3, a), 0xFF) << a;
    }
    // No host span reaches into the window, and views of a segment that
    // crosses it stop before it.
    EXPECT_EQ(mem.contiguous_run(0xA000, 0x10), 0u);
    EXPECT_EQ(mem.contiguous_run(0x9F00, 0x0000), 0x1000u);
    EXPECT_EQ(SegmentView(mem, 0x9F00).bytes_at(0x0FF0, 0x20), nullptr);
    // Reads come back through read map select.
    gc_out(m, gc::read_map, 2);
    std::array<std::uint8_t, 2> back{};
    mem.read_block(0xA000, 0x0100, back);
    EXPECT_EQ(back, (std::array<std::uint8_t, 2>{0xFF, 0xFF}));
    EXPECT_EQ(m.peek(0xA000, 0x0000), 0xFF);
    // In a text mode the window is plain memory again.
    vga_in(m, 0x03);
    mem.write8(0xA000, 0x0005, 0x99);
    EXPECT_EQ(mem.read8(0xA000, 0x0005), 0x99);
    EXPECT_EQ(card.plane_byte(0, 0x0005), 0x00);
    EXPECT_EQ(mem.contiguous_run(0xA000, 0x10), 0xFFF0u);
}

TEST(VideoCard, DacPortsStepThroughRedGreenBlue) {
    Machine m;
    vga_in(m, 0x13);
    m.out(0x3C8, 0xFE);
    for (const int v : {1, 2, 3, 4, 5, 0x46}) m.out(0x3C9, static_cast<std::uint8_t>(v));
    EXPECT_EQ(m.video_card().dac(0xFE), (Dac6{1, 2, 3}));
    EXPECT_EQ(m.video_card().dac(0xFF), (Dac6{4, 5, 6}));  // six bits kept
    EXPECT_EQ(m.in(0x3C8), 0x00);                          // the index moved on past FFh
    m.out(0x3C7, 0xFF);
    EXPECT_EQ(m.in(0x3C7), 0x03);
    EXPECT_EQ(m.in(0x3C9), 4);
    EXPECT_EQ(m.in(0x3C9), 5);
    EXPECT_EQ(m.in(0x3C9), 6);
    // The default table of mode 13h: colour 20h blue, 28h red, 1Fh white.
    EXPECT_EQ(m.in(0x3C9), 0);  // index 00h: black
    EXPECT_EQ(m.video_card().dac(0x20), (Dac6{0, 0, 63}));
    EXPECT_EQ(m.video_card().dac(0x28), (Dac6{63, 0, 0}));
    EXPECT_EQ(m.video_card().dac(0x1F), (Dac6{63, 63, 63}));
    EXPECT_EQ(m.video_card().dac(0x27), (Dac6{63, 0, 16}));
    EXPECT_EQ(m.video_card().dac(0x37), (Dac6{0, 16, 63}));
    EXPECT_EQ(m.video_card().dac(0x68), (Dac6{0, 0, 28}));
    EXPECT_EQ(m.video_card().dac(0x70), (Dac6{28, 0, 0}));
    // An EGA has no DAC: the ports are open bus.
    MachineConfig ega;
    ega.adapter = Adapter::ega;
    Machine e(ega);
    EXPECT_EQ(e.in(0x3C9), 0xFF);
}

TEST(VideoCard, AttributeFlipFlopIsResetByTheInputStatus) {
    Machine m;
    vga_in(m, 0x12);
    (void)m.in(0x3DA);
    m.out(0x3C0, 0x05);  // index 5, palette address source off: the screen blanks
    EXPECT_FALSE(m.video_card().screen_on());
    m.out(0x3C0, 0x3F);
    EXPECT_EQ(m.video_card().attribute(5), 0x3F);
    m.out(0x3C0, 0x06);  // the flip-flop is back at "index"
    (void)m.in(0x3DA);   // and a status read puts it there again
    m.out(0x3C0, 0x20);  // index 0 with the source on
    m.out(0x3C0, 0x11);  // data for 0
    EXPECT_EQ(m.video_card().attribute(0), 0x11);
    EXPECT_EQ(m.video_card().attribute(6), 0x14);
    EXPECT_TRUE(m.video_card().screen_on());
    m.out(0x3C0, 0x26);
    EXPECT_EQ(m.in(0x3C1), 0x14);
}

struct ModeCase {
    const char* name;
    Adapter adapter;
    std::uint8_t mode;
    std::uint16_t columns, page_size;
    std::uint8_t rows_minus_one, char_height, pages;
};

class ModeDataArea : public testing::TestWithParam<ModeCase> {};

TEST_P(ModeDataArea, FieldsOfTheMode) {
    const auto& c = GetParam();
    MachineConfig config;
    config.adapter = c.adapter;
    Machine m(config);
    auto& mem = m.memory();
    ASSERT_TRUE(m.bios_video().set_mode(c.mode));
    EXPECT_EQ(mem.read8(bda::segment, bda::video_mode), c.mode);
    EXPECT_EQ(mem.read16(bda::segment, bda::columns), c.columns);
    EXPECT_EQ(mem.read16(bda::segment, bda::page_size), c.page_size);
    EXPECT_EQ(mem.read16(bda::segment, bda::page_start), 0);
    EXPECT_EQ(mem.read8(bda::segment, bda::active_page), 0);
    EXPECT_EQ(mem.read8(bda::segment, bda::rows_minus_one), c.rows_minus_one);
    if (c.adapter != Adapter::cga) {
        EXPECT_EQ(mem.read8(bda::segment, bda::char_height), c.char_height);
    }
    EXPECT_EQ(m.video_card().mode().pages, c.pages);
    // The last page can be shown, and one past it cannot.
    Registers r;
    r.ax = static_cast<std::uint16_t>(0x0500 | (c.pages - 1));
    m.interrupt(0x10, r);
    EXPECT_EQ(mem.read8(bda::segment, bda::active_page), c.pages - 1);
    EXPECT_EQ(mem.read16(bda::segment, bda::page_start), (c.pages - 1) * c.page_size);
    r.ax = static_cast<std::uint16_t>(0x0500 | c.pages);
    m.interrupt(0x10, r);
    if (c.pages < 8) {
        EXPECT_EQ(mem.read8(bda::segment, bda::active_page), c.pages - 1);
    }
    r.ax = 0x0F00;
    m.interrupt(0x10, r);
    EXPECT_EQ(r.al(), c.mode);
    EXPECT_EQ(r.ah(), c.columns);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeDataArea,
                         testing::Values(ModeCase{"vga_04", Adapter::vga, 0x04, 40, 0x4000, 24, 8, 1},
                                         ModeCase{"vga_05", Adapter::vga, 0x05, 40, 0x4000, 24, 8, 1},
                                         ModeCase{"vga_06", Adapter::vga, 0x06, 80, 0x4000, 24, 8, 1},
                                         ModeCase{"vga_0D", Adapter::vga, 0x0D, 40, 0x2000, 24, 8, 8},
                                         ModeCase{"vga_0E", Adapter::vga, 0x0E, 80, 0x4000, 24, 8, 4},
                                         ModeCase{"vga_0F", Adapter::vga, 0x0F, 80, 0x8000, 24, 14, 2},
                                         ModeCase{"vga_10", Adapter::vga, 0x10, 80, 0x8000, 24, 14, 2},
                                         ModeCase{"vga_11", Adapter::vga, 0x11, 80, 0xA000, 29, 16, 1},
                                         ModeCase{"vga_12", Adapter::vga, 0x12, 80, 0xA000, 29, 16, 1},
                                         ModeCase{"vga_13", Adapter::vga, 0x13, 40, 0x2000, 24, 8, 1},
                                         ModeCase{"vga_03", Adapter::vga, 0x03, 80, 0x1000, 24, 16, 8},
                                         ModeCase{"ega_0D", Adapter::ega, 0x0D, 40, 0x2000, 24, 8, 8},
                                         ModeCase{"ega_10", Adapter::ega, 0x10, 80, 0x8000, 24, 14, 2},
                                         ModeCase{"ega_03", Adapter::ega, 0x03, 80, 0x1000, 24, 14, 8},
                                         ModeCase{"cga_04", Adapter::cga, 0x04, 40, 0x4000, 24, 8, 1},
                                         ModeCase{"cga_06", Adapter::cga, 0x06, 80, 0x4000, 24, 8, 1}),
                         [](const testing::TestParamInfo<ModeCase>& p) { return std::string(p.param.name); });

TEST(VideoCard, ModeSetClearsUnlessBitSevenAndProgramsTheWindow) {
    Machine m;
    vga_in(m, 0x0D);
    EXPECT_EQ(m.memory().window(), &m.video_card());
    m.memory().write8(0xA000, 0x10, 0xAA);
    vga_in(m, 0x8D);
    EXPECT_EQ(m.video_card().plane_byte(0, 0x10), 0xAA);
    vga_in(m, 0x0D);
    EXPECT_EQ(m.video_card().plane_byte(0, 0x10), 0x00);
    // The graphics controller's memory map attaches and detaches the window.
    gc_out(m, gc::misc, 0x0D);  // B8000h
    EXPECT_EQ(m.memory().window(), nullptr);
    gc_out(m, gc::misc, 0x05);
    EXPECT_EQ(m.memory().window(), &m.video_card());
    // The CGA modes keep their buffer at B8000h as plain memory.
    vga_in(m, 0x04);
    EXPECT_EQ(m.memory().window(), nullptr);
    m.memory().write8(0xB800, 0x2000, 0x1B);
    Registers r;
    r.ax = 0x0D00;
    r.cx = 0;
    r.dx = 1;  // row 1 is the first of the odd bank
    m.interrupt(0x10, r);
    EXPECT_EQ(r.al(), 0x00);
    r.ax = 0x0D00;
    r.cx = 3;
    m.interrupt(0x10, r);
    EXPECT_EQ(r.al(), 0x03);
}

TEST(VideoCard, StatusPortRunsAtTheCardsRateInRealTiming) {
    for (const auto& [mode, hz] :
         {std::pair{std::uint8_t{0x13}, 70.0}, std::pair{std::uint8_t{0x12}, 60.0}}) {
        Machine m;
        m.set_video_timing(VideoTiming::real_time);
        vga_in(m, mode);
        // Count the starts of vertical retrace over a second of machine time.
        int starts = 0;
        bool was = false;
        const auto second = MachineTime{315'000'000 / 22};
        while (m.clock().now() < second) {
            const bool now = (m.in(0x3DA) & 0x08) != 0;
            if (now && !was) ++starts;
            was = now;
        }
        EXPECT_NEAR(starts, hz, 1.0) << "mode " << int{mode};
    }
}
