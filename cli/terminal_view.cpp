/*
 * Turns the text screen held in the modelled machine's memory into host output. displayed_screen()
 * reads the geometry from the BIOS data area, and the cell code turns a row and column into a byte
 * offset from its start, character first and attribute after it. render_text() writes characters
 * only, while render_ansi() adds the looks through sgr_for(). Nothing is kept between calls, so a
 * program's change of mode shows at the next rendering.
 */
#include "cli/terminal_view.hpp"

#include "cli/cp437.hpp"
#include "machine/bios_data_area.hpp"

namespace qbcall::cli {

namespace {

// Each result begins with a reset, so it sets the whole look and does not depend on the previous
// cell. For attribute 1Eh in colour that is the reset, foreground 14 and background 1, without
// blink.
std::string sgr_for(const Sgr& sgr, const ScreenGeometry& s, std::uint8_t attribute) {
    std::string out = sgr.reset;
    if (s.mono) {
        const MonoLook look = mono_look(attribute);
        // Returning here drops bright and blink, which 88h also carries.
        if (look.hidden) return out + sgr.hidden;
        if (look.reverse) out += sgr.reverse;
        if (look.underline) out += sgr.underline;
        if (look.bright) out += sgr.bold;
        if (look.blink) out += sgr.blink;
        return out;
    }
    out += sgr.foreground[attribute & 0x0F];
    out += sgr.background[(attribute >> 4) & 0x07];
    if ((attribute & 0x80) != 0) out += sgr.blink;
    return out;
}

}  // namespace

ScreenGeometry displayed_screen(const machine::Machine& m) {
    namespace bda = machine::bda;
    const auto& mem = m.memory();
    const bool mono = m.display() == machine::Display::monochrome;
    // The stored byte is one less than the row count: 24 gives 25. A zero byte gives 1, which is
    // out of range and falls back to 25 as well.
    std::uint16_t rows = static_cast<std::uint16_t>(mem.read8(bda::segment, bda::rows_minus_one) + 1);
    if (rows < 25 || rows > 50) rows = 25;
    std::uint16_t columns = mem.read16(bda::segment, bda::columns);
    if (columns == 0 || columns > 132) columns = 80;
    return {mono, mono ? machine::mono_segment : machine::colour_segment, m.displayed_start(), columns, rows};
}

Cell shown_cell(const machine::Machine& m, const ScreenGeometry& s, std::uint16_t row, std::uint16_t column) {
    // Row 1, column 2 on 80 columns is 2 * 82 = 164 bytes past the start. The cast wraps the
    // offset at 64K, so it stays within the segment.
    const auto offset = static_cast<std::uint16_t>(s.start + 2 * (row * s.columns + column));
    Cell cell{m.memory().read8(s.segment, offset),
              m.memory().read8(s.segment, static_cast<std::uint16_t>(offset + 1))};
    if (const auto mouse = m.mouse().cursor_cell(); mouse && mouse->row == row && mouse->column == column)
        cell.attribute = machine::MouseDriver::cursor_attribute(cell.attribute);
    return cell;
}

std::optional<CursorView> bios_cursor(const machine::Machine& m) {
    namespace bda = machine::bda;
    const auto& mem = m.memory();
    // The mask keeps the index within the eight two-byte cursor positions.
    const std::uint8_t page = mem.read8(bda::segment, bda::active_page) & 7;
    const std::uint16_t position =
        mem.read16(bda::segment, static_cast<std::uint16_t>(bda::cursor_positions + 2 * page));
    const std::uint16_t shape = mem.read16(bda::segment, bda::cursor_shape);
    const auto start = static_cast<std::uint8_t>(shape >> 8);
    const auto end = static_cast<std::uint8_t>(shape & 0x1F);
    if ((start & 0x20) != 0 || (start & 0x1F) > end) return std::nullopt;
    const std::uint8_t lines = m.display() == machine::Display::monochrome ? 14 : 8;
    return CursorView{static_cast<std::uint16_t>(position >> 8), static_cast<std::uint16_t>(position & 0xFF),
                      static_cast<std::uint8_t>(start & 0x1F), end, lines};
}

MonoLook mono_look(std::uint8_t attribute) {
    // Monochrome attributes: 00h, 08h, 80h, 88h hidden; 70h (and F0h, 78h,
    // F8h) reverse; foreground 1 underlined; bit 3 bright; bit 7 blink.
    const std::uint8_t fg = attribute & 0x07;
    const std::uint8_t bg = (attribute >> 4) & 0x07;
    return {fg == 0 && bg == 0, bg == 7 && fg == 0, fg == 1, (attribute & 0x08) != 0,
            (attribute & 0x80) != 0};
}

std::string render_text(const machine::Machine& m) {
    // Characters only: the mouse cursor changes a cell's attribute, never
    // its character.
    const ScreenGeometry s = displayed_screen(m);
    const auto& memory = m.memory();
    std::string out;
    // One byte per cell and a newline; glyphs that need more UTF-8 bytes make the string grow.
    out.reserve(static_cast<std::size_t>(s.rows) * (s.columns + 1U));
    const auto character = [&](std::uint16_t r, std::uint16_t c) {
        return memory.read8(s.segment, static_cast<std::uint16_t>(s.start + 2 * (r * s.columns + c)));
    };
    for (std::uint16_t r = 0; r < s.rows; ++r) {
        // Up to the last character that is not blank (NUL, space, FFh).
        std::uint16_t end = s.columns;
        while (end > 0) {
            const std::uint8_t ch = character(r, static_cast<std::uint16_t>(end - 1));
            if (ch != 0x00 && ch != 0x20 && ch != 0xFF) break;
            --end;
        }
        for (std::uint16_t c = 0; c < end; ++c) {
            const std::uint8_t ch = character(r, c);
            if (ch >= 0x20 && ch < 0x7F)
                out += static_cast<char>(ch);  // printable ASCII is its own glyph
            else
                out += cp437_glyph(ch);
        }
        out += '\n';
    }
    return out;
}

std::string render_ansi(const machine::Machine& m, const Sgr& sgr) {
    const ScreenGeometry s = displayed_screen(m);
    const auto& memory = m.memory();
    const auto mouse = m.mouse().cursor_cell();
    std::string out;
    for (std::uint16_t r = 0; r < s.rows; ++r) {
        // No attribute byte equals -1, so every row starts with its own sequence; it must, since
        // the row before ended with a reset.
        int current = -1;
        for (std::uint16_t c = 0; c < s.columns; ++c) {
            const auto offset = static_cast<std::uint16_t>(s.start + 2 * (r * s.columns + c));
            const std::uint8_t character = memory.read8(s.segment, offset);
            std::uint8_t attribute = memory.read8(s.segment, static_cast<std::uint16_t>(offset + 1));
            // The pointer's attribute goes in before the comparison, so the look changes at its
            // cell and back after it.
            if (mouse && mouse->row == r && mouse->column == c)
                attribute = machine::MouseDriver::cursor_attribute(attribute);
            if (attribute != current) {
                out += sgr_for(sgr, s, attribute);
                current = attribute;
            }
            out += cp437_glyph(character);
        }
        // Resetting before the newline keeps the last cell's background from running on past the
        // row.
        out += sgr.reset;
        out += '\n';
    }
    return out;
}

}  // namespace qbcall::cli
