// The register state that goes with an interrupt call.
//
// The library asks for a BIOS, DOS or driver service as real code does: it
// loads registers, raises an interrupt and reads the registers back. This is
// that register file. The 8-bit halves are views of the 16-bit registers:
//
//   AX = AH:AL   BX = BH:BL   CX = CH:CL   DX = DH:DL
//
// Flags kept: carry (errors of DOS functions 39h-57h), zero (DOS 06h input,
// BIOS 16h/01h) and interrupt enable.
#pragma once

#include <cstdint>

namespace qbcall::machine {

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, bp = 0, sp = 0;
    std::uint16_t cs = 0, ds = 0, es = 0, ss = 0;
    bool carry = false;
    bool zero = false;
    bool interrupt = true;

    static constexpr std::uint8_t low(std::uint16_t r) { return static_cast<std::uint8_t>(r); }
    static constexpr std::uint8_t high(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
    static constexpr void set_low(std::uint16_t& r, std::uint8_t v) {
        r = static_cast<std::uint16_t>((r & 0xFF00u) | v);
    }
    static constexpr void set_high(std::uint16_t& r, std::uint8_t v) {
        r = static_cast<std::uint16_t>((r & 0x00FFu) | (static_cast<unsigned>(v) << 8));
    }

    constexpr std::uint8_t al() const { return low(ax); }
    constexpr std::uint8_t ah() const { return high(ax); }
    constexpr std::uint8_t bl() const { return low(bx); }
    constexpr std::uint8_t bh() const { return high(bx); }
    constexpr std::uint8_t cl() const { return low(cx); }
    constexpr std::uint8_t ch() const { return high(cx); }
    constexpr std::uint8_t dl() const { return low(dx); }
    constexpr std::uint8_t dh() const { return high(dx); }
    constexpr void set_al(std::uint8_t v) { set_low(ax, v); }
    constexpr void set_ah(std::uint8_t v) { set_high(ax, v); }
    constexpr void set_bl(std::uint8_t v) { set_low(bx, v); }
    constexpr void set_bh(std::uint8_t v) { set_high(bx, v); }
    constexpr void set_cl(std::uint8_t v) { set_low(cx, v); }
    constexpr void set_ch(std::uint8_t v) { set_high(cx, v); }
    constexpr void set_dl(std::uint8_t v) { set_low(dx, v); }
    constexpr void set_dh(std::uint8_t v) { set_high(dx, v); }
};

}  // namespace qbcall::machine
