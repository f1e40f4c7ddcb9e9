// The black-box cases of the graphics hardware: one table of operations
// from which both a DOS .COM program (assembled with nasm and run on
// Debian's dosbox, scripts/video_oracle.sh) and the model's replay
// (tests/machine/video_oracle_test.cpp) are made. Each operation that reads
// appends what it read to a dump; the program writes its dump to OUT.BIN,
// and the dumps are checked in under tests/machine/data/video_oracle/.
//
// Where dosbox is known to differ from the real cards, the case says so in
// a `card` entry: the checked-in byte is replaced by what the card gives,
// with the reason, and the model must give the card's value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/video_card.hpp"

namespace qbcall::test::oracle {

enum class Op : std::uint8_t {
    int10,     // AX, BX, CX, DX: INT 10h
    int10_al,  // the same, then AL into the dump
    out,       // port, value
    in,        // port: the byte into the dump
    in_quiet,  // port: read, nothing dumped (3DAh, whose bits follow the clock)
    poke,      // segment, offset, value
    peek,      // segment, offset, count: the bytes into the dump (REP MOVSB)
    dac_dump,  // first, count: 3 x count bytes through 3C7h/3C9h
};

struct Step {
    Op op;
    std::uint16_t a = 0, b = 0, c = 0, d = 0;
};

// A byte where dosbox is not the card: at this offset of the dump the card
// gives `card_value`.
struct CardValue {
    std::size_t at;
    std::uint8_t card_value;
    const char* why;
};

struct Case {
    std::string name;
    machine::Adapter adapter;
    std::vector<Step> steps;
    std::vector<CardValue> card = {};
};

inline Step step(Op op, unsigned a, unsigned b = 0, unsigned c = 0, unsigned d = 0) {
    return {op, static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(c),
            static_cast<std::uint16_t>(d)};
}
inline Step mode(unsigned m) {
    return step(Op::int10, m);
}
inline Step int10(unsigned ax, unsigned bx = 0, unsigned cx = 0, unsigned dx = 0) {
    return step(Op::int10, ax, bx, cx, dx);
}
inline Step int10_al(unsigned ax, unsigned bx = 0, unsigned cx = 0, unsigned dx = 0) {
    return step(Op::int10_al, ax, bx, cx, dx);
}
inline Step out(unsigned port, unsigned value) {
    return step(Op::out, port, value);
}
inline Step in(unsigned port) {
    return step(Op::in, port);
}
inline Step in_quiet(unsigned port) {
    return step(Op::in_quiet, port);
}
inline Step poke(unsigned seg, unsigned off, unsigned value) {
    return step(Op::poke, seg, off, value);
}
inline Step peek(unsigned seg, unsigned off, unsigned count) {
    return step(Op::peek, seg, off, count);
}
inline Step dac_dump(unsigned first, unsigned count) {
    return step(Op::dac_dump, first, count);
}

// Register writes through an index port.
inline void indexed(std::vector<Step>& s, unsigned port, unsigned index, unsigned value) {
    s.push_back(out(port, index));
    s.push_back(out(port + 1, value));
}
// The four planes' bytes at A000:offset, through the read map select.
inline void planes_at(std::vector<Step>& s, unsigned offset, unsigned count) {
    for (unsigned p = 0; p < 4; ++p) {
        indexed(s, 0x3CE, 4, p);
        s.push_back(peek(0xA000, offset, count));
    }
}

// A mode number as the cases' names have it: two hex digits.
inline std::string mode_name(unsigned m) {
    const char* digits = "0123456789ABCDEF";
    return std::string{digits[(m >> 4) & 15], digits[m & 15]};
}

inline std::vector<Case> cases() {
    std::vector<Case> all;
    using machine::Adapter;

    // Mode 13h: chain-4 puts byte n in plane n & 3; unchained, each plane's
    // bytes show where they went.
    {
        std::vector<Step> s = {mode(0x13)};
        for (std::uint16_t i = 0; i < 12; ++i)
            s.push_back(poke(0xA000, i, static_cast<std::uint16_t>(0x40 + i)));
        s.push_back(peek(0xA000, 0, 12));
        indexed(s, 0x3C4, 4, 0x06);  // chain-4 off
        planes_at(s, 0, 12);
        all.push_back({"mode13_chain4", Adapter::vga, s});
    }
    // Mode 12h: the write modes, each after a read that loads the latches.
    {
        std::vector<Step> s = {mode(0x12)};
        // Address 0 holds the latch pattern: plane p = 0x0F << p-ish values.
        const std::uint8_t latch[4] = {0x3C, 0xF0, 0x55, 0x0F};
        for (std::uint8_t p = 0; p < 4; ++p) {
            indexed(s, 0x3C4, 2, static_cast<std::uint8_t>(1u << p));
            s.push_back(poke(0xA000, 0, latch[p]));
        }
        indexed(s, 0x3C4, 2, 0x0F);
        struct Combo {
            std::uint8_t mode, rotate, esr, sr, mask, map, data;
        };
        const Combo combos[] = {
            {0, 0x00, 0x0, 0x0, 0xFF, 0xF, 0xA5}, {0, 0x03, 0x0, 0x0, 0xFF, 0xF, 0xA5},
            {0, 0x08, 0x0, 0x0, 0xFF, 0xF, 0xA5}, {0, 0x10, 0x0, 0x0, 0x0F, 0xF, 0xA5},
            {0, 0x18, 0x0, 0x0, 0x81, 0xF, 0xA5}, {0, 0x00, 0xF, 0xA, 0xFF, 0xF, 0x00},
            {0, 0x00, 0x5, 0xF, 0x3C, 0x7, 0x5A}, {0, 0x1B, 0x6, 0x2, 0xF0, 0xF, 0x96},
            {1, 0x00, 0x0, 0x0, 0x00, 0xF, 0x00}, {1, 0x00, 0x0, 0x0, 0xFF, 0x9, 0x00},
            {2, 0x00, 0x0, 0x0, 0xFF, 0xF, 0x0B}, {2, 0x08, 0x0, 0x0, 0x3C, 0xF, 0x06},
            {2, 0x18, 0x0, 0x0, 0xC3, 0xF, 0x0D}, {3, 0x00, 0x0, 0x9, 0xFF, 0xF, 0xF0},
            {3, 0x02, 0x0, 0x6, 0x7E, 0xF, 0x3C}, {3, 0x10, 0xF, 0xC, 0xFF, 0xF, 0x81},
        };
        std::uint16_t at = 1;
        for (const auto& c : combos) {
            indexed(s, 0x3CE, 5, 0x00);
            s.push_back(peek(0xA000, 0, 1));  // the latches
            indexed(s, 0x3CE, 0, c.sr);
            indexed(s, 0x3CE, 1, c.esr);
            indexed(s, 0x3CE, 3, c.rotate);
            indexed(s, 0x3CE, 8, c.mask);
            indexed(s, 0x3C4, 2, c.map);
            indexed(s, 0x3CE, 5, c.mode);
            s.push_back(poke(0xA000, at, c.data));
            ++at;
        }
        for (const auto reg : {0, 1, 3, 8})
            indexed(s, 0x3CE, static_cast<std::uint8_t>(reg), reg == 8 ? 0xFF : 0);
        indexed(s, 0x3CE, 5, 0x00);
        indexed(s, 0x3C4, 2, 0x0F);
        planes_at(s, 0, at);
        all.push_back({"mode12_write_modes", Adapter::vga, s});
    }
    // Read mode 1, colour compare over colour don't care.
    {
        std::vector<Step> s = {mode(0x12)};
        const std::uint8_t bytes[4] = {0xCA, 0xA6, 0xF0, 0x0F};
        for (std::uint8_t p = 0; p < 4; ++p) {
            indexed(s, 0x3C4, 2, static_cast<std::uint8_t>(1u << p));
            s.push_back(poke(0xA000, 0x100, bytes[p]));
        }
        indexed(s, 0x3C4, 2, 0x0F);
        indexed(s, 0x3CE, 5, 0x08);
        for (const auto& [cc, cdc] : {std::pair{0x07, 0x0F}, std::pair{0x05, 0x0F}, std::pair{0x01, 0x01},
                                      std::pair{0x00, 0x00}, std::pair{0x08, 0x08}, std::pair{0x0A, 0x0E}}) {
            indexed(s, 0x3CE, 2, static_cast<std::uint8_t>(cc));
            indexed(s, 0x3CE, 7, static_cast<std::uint8_t>(cdc));
            s.push_back(peek(0xA000, 0x100, 1));
        }
        all.push_back({"mode12_read_mode1", Adapter::vga, s});
    }
    // The DAC: mode 13h's default table, the auto-increment, the pel mask.
    {
        std::vector<Step> s = {mode(0x13), dac_dump(0, 256)};
        s.push_back(out(0x3C8, 0xFE));
        for (const auto v : {1, 2, 3, 4, 5, 0x46, 7, 8, 9})
            s.push_back(out(0x3C9, static_cast<std::uint16_t>(v)));
        s.push_back(in(0x3C8));
        s.push_back(dac_dump(0xFE, 3));
        s.push_back(in(0x3C6));
        all.push_back({"dac_mode13", Adapter::vga, s});
    }
    for (const unsigned m : {0x03u, 0x04u, 0x06u, 0x0Du, 0x0Eu, 0x10u, 0x12u})
        all.push_back({"dac_mode" + mode_name(m), Adapter::vga, {mode(m), dac_dump(0, 64)}});
    // The BIOS data area of each mode.
    {
        std::vector<Step> s;
        for (const unsigned m :
             {0x04u, 0x05u, 0x06u, 0x0Du, 0x0Eu, 0x0Fu, 0x10u, 0x11u, 0x12u, 0x13u, 0x03u}) {
            s.push_back(mode(m));
            s.push_back(peek(0x0040, 0x49, 7));  // mode, columns, page size, page offset
            s.push_back(peek(0x0040, 0x62, 1));  // page
            s.push_back(peek(0x0040, 0x84, 2));  // rows - 1, character height
            s.push_back(int10_al(0x0F00));
        }
        all.push_back({"bda_modes", Adapter::vga, s});
    }
    // The registers each mode loads: sequencer 00h-04h (dump bytes 0-4),
    // graphics controller 00h-08h (5-13), attribute controller 00h-14h
    // (14-34), CRT controller 09h, 13h, 14h, 17h (35-38), miscellaneous
    // output (39).
    for (const unsigned m : {0x04u, 0x06u, 0x0Du, 0x0Eu, 0x10u, 0x11u, 0x12u, 0x13u}) {
        std::vector<Step> s = {mode(m)};
        for (std::uint8_t i = 0; i < 5; ++i) {
            s.push_back(out(0x3C4, i));
            s.push_back(in(0x3C5));
        }
        for (std::uint8_t i = 0; i < 9; ++i) {
            s.push_back(out(0x3CE, i));
            s.push_back(in(0x3CF));
        }
        for (std::uint8_t i = 0; i < 21; ++i) {
            s.push_back(in_quiet(0x3DA));
            s.push_back(out(0x3C0, i));
            s.push_back(in(0x3C1));
        }
        s.push_back(in_quiet(0x3DA));
        s.push_back(out(0x3C0, 0x20));
        for (const unsigned i : {0x09u, 0x13u, 0x14u, 0x17u}) {
            s.push_back(out(0x3D4, i));
            s.push_back(in(0x3D5));
        }
        s.push_back(in(0x3CC));
        std::vector<CardValue> card = {
            {0, 0x03,
             "dosbox reads the sequencer's reset register as 00h; the card has 03h, both resets off"}};
        if (m >= 0x0D && m <= 0x12)
            card.push_back({4, 0x06,
                            "dosbox reads the memory mode back without bit 2; the BIOS's planar modes set it "
                            "(odd/even off, the planes addressed in sequence)"});
        if (m == 0x04) {
            const char* why =
                "dosbox programs the CGA modes its own way; IBM's table for mode 04h has map mask "
                "03h, graphics mode 30h (odd/even, interleaved shift), colour don't care 00h and "
                "colour plane enable 03h";
            card.push_back({2, 0x03, why});
            card.push_back({10, 0x30, why});
            card.push_back({12, 0x00, why});
            card.push_back({14 + 0x12, 0x03, why});
        }
        if (m == 0x06) {
            const char* why =
                "dosbox programs mode 06h as its 320-pixel CGA modes; IBM's table has clocking 01h "
                "(the full dot clock for 640 pixels), map mask 01h, memory mode 06h, graphics "
                "miscellaneous 0Dh and colour don't care 00h";
            card.push_back({1, 0x01, why});
            card.push_back({2, 0x01, why});
            card.push_back({4, 0x06, why});
            card.push_back({11, 0x0D, why});
            card.push_back({12, 0x00, why});
        }
        all.push_back({"registers_mode" + mode_name(m), Adapter::vga, s, card});
    }
    // BIOS pixels: 0Dh in mode 0Dh, with XOR, and 0Dh reading them back.
    {
        std::vector<Step> s = {mode(0x0D)};
        for (std::uint16_t x = 0; x < 16; ++x) s.push_back(int10(0x0C00 | x, 0, x, 3));
        s.push_back(int10(0x0C8F, 0, 2, 3));
        s.push_back(int10(0x0C85, 0, 9, 3));
        for (std::uint16_t x = 0; x < 16; ++x) s.push_back(int10_al(0x0D00, 0, x, 3));
        planes_at(s, 3 * 40, 2);
        all.push_back({"pixels_mode0D", Adapter::vga, s});
    }
    {
        std::vector<Step> s = {mode(0x13)};
        for (std::uint16_t x = 0; x < 8; ++x) s.push_back(int10(0x0C00 | (0x80 + x), 0, x, 1));
        s.push_back(peek(0xA000, 320, 8));
        s.push_back(int10_al(0x0D00, 0, 3, 1));
        all.push_back({"pixels_mode13", Adapter::vga, s});
    }
    {
        std::vector<Step> s = {mode(0x04)};
        for (std::uint16_t x = 0; x < 8; ++x) s.push_back(int10(0x0C00 | (x & 3), 0, x, 0));
        for (std::uint16_t x = 0; x < 8; ++x) s.push_back(int10(0x0C00 | (3 - (x & 3)), 0, x, 1));
        s.push_back(int10(0x0C81, 0, 0, 1));
        s.push_back(peek(0xB800, 0, 2));
        s.push_back(peek(0xB800, 0x2000, 2));
        all.push_back({"pixels_mode04", Adapter::vga, s});
        // The same on the CGA and the EGA, and the CGA's palette register.
        s.push_back(int10(0x0B00, 0x0100));
        s.push_back(int10(0x0B00, 0x0014));
        s.push_back(peek(0x0040, 0x65, 2));
        all.push_back({"pixels_mode04_cga", Adapter::cga, s});
        all.push_back({"pixels_mode04_ega", Adapter::ega, s});
    }
    {
        std::vector<Step> s = {mode(0x10)};
        for (unsigned x = 0; x < 16; ++x) s.push_back(int10(0x0C00 | x, 0, x, 5));
        s.push_back(int10(0x0C8A, 0, 4, 5));
        planes_at(s, 5 * 80, 2);
        s.push_back(peek(0x0040, 0x49, 7));
        s.push_back(peek(0x0040, 0x84, 2));
        all.push_back({"pixels_mode10_ega", Adapter::ega, s});
    }
    // BIOS text in the graphics modes: the glyph in the colour, XOR with bit 7.
    // (The full block and the blank: glyphs every font draws alike.)
    {
        std::vector<Step> s = {mode(0x13), poke(0xA000, 8 + 3 * 320, 0x55), int10(0x0EDB, 0x000E),
                               int10(0x0E20, 0x000E)};
        for (unsigned row = 0; row < 8; ++row) s.push_back(peek(0xA000, row * 320, 16));
        all.push_back({"text_mode13", Adapter::vga, s});
    }
    {
        std::vector<Step> s = {mode(0x12), int10(0x0942, 0x000C, 1), int10(0x09DB, 0x0089, 1)};
        planes_at(s, 0, 1);
        for (std::uint16_t row = 1; row < 16; row += 3) planes_at(s, static_cast<std::uint16_t>(row * 80), 1);
        all.push_back({"text_mode12", Adapter::vga, s});
    }
    // The palette and DAC functions.
    {
        std::vector<Step> s = {mode(0x12), int10(0x1000, 0x3F01), int10(0x1001, 0x1500),
                               int10(0x1010, 0x0020, 0x0203, 0x0100)};
        s.push_back(in_quiet(0x3DA));
        for (const unsigned i : {0x01u, 0x11u}) {
            s.push_back(out(0x3C0, i));
            s.push_back(in(0x3C1));
        }
        s.push_back(in_quiet(0x3DA));
        s.push_back(out(0x3C0, 0x20));
        s.push_back(dac_dump(0x20, 1));
        all.push_back({"palette_functions", Adapter::vga, s});
    }
    // Page flipping in mode 0Dh: the start address and the data area.
    {
        std::vector<Step> s = {mode(0x0D), int10(0x0503)};
        for (const unsigned i : {0x0Cu, 0x0Du}) {
            s.push_back(out(0x3D4, i));
            s.push_back(in(0x3D5));
        }
        s.push_back(peek(0x0040, 0x4E, 2));
        s.push_back(peek(0x0040, 0x62, 1));
        all.push_back({"pages_mode0D", Adapter::vga, s});
    }
    return all;
}

}  // namespace qbcall::test::oracle
