// The character sets of the video ROM: code page 437 in cells of 8 x 8,
// 8 x 14 and 8 x 16 pixels, one byte a row, bit 7 leftmost. They are made
// at build time from the VGA console fonts Debian packages
// (tools/make_rom_fonts.cpp; docs/fonts.md has their licence).
//
// Where the ROM keeps them in the 1 MiB (the EGA/VGA BIOS's segment C000h),
// and where the interrupt vectors point:
//   C000:0200  8 x 8, all 256 (the upper half, 80h-FFh, from C000:0600 is
//              where INT 1Fh points, the CGA graphics modes' upper half)
//   C000:0A00  8 x 14       C000:1800  8 x 16
//   F000:FA6E  8 x 8, 00h-7Fh, where the PC's system ROM has always had it
// INT 43h points at the set of the current graphics mode's cell height.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace qbcall::machine {

extern const std::array<std::uint8_t, 256 * 8> rom_font_8x8;
extern const std::array<std::uint8_t, 256 * 14> rom_font_8x14;
extern const std::array<std::uint8_t, 256 * 16> rom_font_8x16;

namespace rom_font {
inline constexpr std::uint16_t segment = 0xC000;
inline constexpr std::uint16_t offset_8x8 = 0x0200;
inline constexpr std::uint16_t offset_8x8_upper = 0x0600;
inline constexpr std::uint16_t offset_8x14 = 0x0A00;
inline constexpr std::uint16_t offset_8x16 = 0x1800;
inline constexpr std::uint16_t system_segment = 0xF000;
inline constexpr std::uint16_t system_offset_8x8 = 0xFA6E;
}  // namespace rom_font

// The glyph rows of `code` in the set of cell height 8, 14 or 16.
inline std::span<const std::uint8_t> rom_glyph(unsigned height, std::uint8_t code) {
    if (height >= 16) return std::span(rom_font_8x16).subspan(code * 16u, 16);
    if (height >= 14) return std::span(rom_font_8x14).subspan(code * 14u, 14);
    return std::span(rom_font_8x8).subspan(code * 8u, 8);
}

}  // namespace qbcall::machine
