// Showing the modelled text screen on the host: what is displayed, in what
// colours, and where the cursor is.
//
// The screen shown is the one the BIOS data area names: the display adapter's
// buffer, the displayed page, the column count and the row count. Characters
// are code page 437 glyphs (control codes included) written as UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/colour.hpp"
#include "cli/cp437.hpp"
#include "machine/machine.hpp"

namespace qbcall::cli {

struct ScreenGeometry {
    bool mono;
    std::uint16_t segment;
    std::uint16_t start;  // offset of the displayed page
    std::uint16_t columns;
    std::uint16_t rows;
};
ScreenGeometry displayed_screen(const machine::Machine& machine);

struct Cell {
    std::uint8_t character;
    std::uint8_t attribute;
};
// A cell of the displayed page, row and column from 0, as the host shows
// it: with the mouse driver's software cursor applied where it is.
Cell shown_cell(const machine::Machine& machine, const ScreenGeometry& screen, std::uint16_t row,
                std::uint16_t column);

// The BIOS cursor of the displayed page: its cell and its scan lines within
// the character cell (8 lines on the colour adapter, 14 on the monochrome
// one); none when the program has switched it off (start line bit 5, or a
// start below the end).
struct CursorView {
    std::uint16_t row, column;
    std::uint8_t start_line, end_line;
    std::uint8_t cell_lines;
    bool block() const { return end_line - start_line + 1 >= cell_lines / 2; }
};
std::optional<CursorView> bios_cursor(const machine::Machine& machine);

// The colour adapter's 16 colours (IRGB order) as the monitor shows them.
struct Rgb {
    std::uint8_t r, g, b;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr std::array<Rgb, 16> cga_palette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The monochrome adapter's reading of an attribute byte.
struct MonoLook {
    bool hidden;     // 00h, 08h, 80h, 88h: nothing shows
    bool reverse;    // background 7, foreground 0 (70h, F0h, 78h, F8h)
    bool underline;  // foreground 1
    bool bright;     // bit 3
    bool blink;      // bit 7
};
MonoLook mono_look(std::uint8_t attribute);

// Plain text: one line per screen row, trailing blanks removed.
std::string render_text(const machine::Machine& machine);

// In colour, with the terminal's sequences: the 16 foreground colours, 8
// backgrounds and blink of the colour adapter; intensity, underline,
// reverse and hidden text of the monochrome adapter. Every row ends with a
// reset and a newline.
std::string render_ansi(const machine::Machine& machine, const Sgr& sgr);

}  // namespace qbcall::cli
