#include "cli/terminal_view.hpp"

#include <array>

#include "cli/cp437.hpp"
#include "machine/bios_data_area.hpp"

namespace qbcall::cli {

namespace {

// The adapter's colour number (IRGB) to the ANSI colour number (BGR).
constexpr std::array<int, 8> ansi_colour = {0, 4, 2, 6, 1, 5, 3, 7};

struct Screen {
    bool mono;
    std::uint16_t segment;
    std::uint16_t start;
    std::uint16_t columns;
    std::uint16_t rows;
};

Screen displayed_screen(const machine::Machine& m) {
    namespace bda = machine::bda;
    const auto& mem = m.memory();
    const bool mono = m.display() == machine::Display::monochrome;
    std::uint16_t rows = static_cast<std::uint16_t>(mem.read8(bda::segment, bda::rows_minus_one) + 1);
    if (rows < 25 || rows > 50) rows = 25;
    std::uint16_t columns = mem.read16(bda::segment, bda::columns);
    if (columns == 0 || columns > 132) columns = 80;
    return {mono, mono ? machine::mono_segment : machine::colour_segment,
            mem.read16(bda::segment, bda::page_start), columns, rows};
}

std::string sgr(const Screen& s, std::uint8_t attribute) {
    std::string out = "\x1b[0";
    if (s.mono) {
        // Monochrome attributes: 00h, 08h, 80h, 88h hidden; 70h (and F0h,
        // 78h, F8h) reverse; foreground 1 underlined; bit 3 bright; bit 7 blink.
        const std::uint8_t fg = attribute & 0x07;
        const std::uint8_t bg = (attribute >> 4) & 0x07;
        if (fg == 0 && bg == 0) return out + ";8m";
        if (bg == 7 && fg == 0) out += ";7";
        if (fg == 1) out += ";4";
        if ((attribute & 0x08) != 0) out += ";1";
        if ((attribute & 0x80) != 0) out += ";5";
        return out + "m";
    }
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    out += fg >= 8 ? ";" + std::to_string(90 + ansi_colour[static_cast<std::size_t>(fg - 8)])
                   : ";" + std::to_string(30 + ansi_colour[static_cast<std::size_t>(fg)]);
    out += ";" + std::to_string(40 + ansi_colour[static_cast<std::size_t>(bg)]);
    if ((attribute & 0x80) != 0) out += ";5";
    return out + "m";
}

}  // namespace

std::string render_text(const machine::Machine& m) {
    const Screen s = displayed_screen(m);
    std::string out;
    for (std::uint16_t r = 0; r < s.rows; ++r) {
        std::string line;
        std::size_t keep = 0;
        for (std::uint16_t c = 0; c < s.columns; ++c) {
            const auto offset = static_cast<std::uint16_t>(s.start + 2 * (r * s.columns + c));
            const std::uint8_t ch = m.memory().read8(s.segment, offset);
            line += cp437_glyph(ch);
            if (ch != 0x00 && ch != 0x20 && ch != 0xFF) keep = line.size();
        }
        line.resize(keep);
        out += line;
        out += '\n';
    }
    return out;
}

std::string render_ansi(const machine::Machine& m) {
    const Screen s = displayed_screen(m);
    // The mouse driver's text cursor is shown here, never written to the screen.
    const auto mouse = m.mouse().cursor_cell();
    std::string out;
    for (std::uint16_t r = 0; r < s.rows; ++r) {
        int current = -1;
        for (std::uint16_t c = 0; c < s.columns; ++c) {
            const auto offset = static_cast<std::uint16_t>(s.start + 2 * (r * s.columns + c));
            const std::uint8_t ch = m.memory().read8(s.segment, offset);
            std::uint8_t attribute = m.memory().read8(s.segment, static_cast<std::uint16_t>(offset + 1));
            if (mouse && mouse->row == r && mouse->column == c)
                attribute = machine::MouseDriver::cursor_attribute(attribute);
            if (attribute != current) {
                out += sgr(s, attribute);
                current = attribute;
            }
            out += cp437_glyph(ch);
        }
        out += "\x1b[0m\n";
    }
    return out;
}

}  // namespace qbcall::cli
