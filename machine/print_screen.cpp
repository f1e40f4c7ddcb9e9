/*
 * Turns code page 437 text into UTF-8 for the attached printer, taking it from the displayed page
 * or from the caller. service() brackets the screen job with the status byte in the BIOS data
 * area, which turns away a request made meanwhile; print() neither checks nor sets that byte.
 */
#include "machine/print_screen.hpp"

#include "machine/bios_data_area.hpp"
#include "machine/code_page_437.hpp"
#include "machine/video.hpp"

namespace qbcall::machine {

void PrintScreen::service(Registers&) {
    const std::uint8_t status = memory_.read8(bda::segment, bda::print_screen_status);
    if (status == print_screen_status::in_progress) return;
    memory_.write8(bda::segment, bda::print_screen_status, print_screen_status::in_progress);
    // Without a printer the test stops here, before the page is read, and the status becomes
    // failed.
    const bool printed = printer_ && printer_(screen_text());
    memory_.write8(bda::segment, bda::print_screen_status,
                   printed ? print_screen_status::done : print_screen_status::failed);
}

bool PrintScreen::print(std::string_view cp437_text) {
    if (!printer_) return false;
    std::string text;
    for (const char ch : cp437_text) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == '\t' || c == '\n' || c == '\f')
            text += ch;
        else if (c >= 0x20)
            text += cp437_utf8(c);
    }
    // Text that held only dropped codes, such as a lone CR, succeeds without calling the printer.
    return text.empty() || printer_(text);
}

std::string PrintScreen::screen_text() const {
    // The geometry the video BIOS keeps: mode 7 is the monochrome buffer.
    const bool mono = memory_.read8(bda::segment, bda::video_mode) == 7;
    const std::uint16_t segment = mono ? mono_segment : colour_segment;
    const std::uint16_t columns = memory_.read16(bda::segment, bda::columns);
    const unsigned rows = memory_.read8(bda::segment, bda::rows_minus_one) + 1u;
    const std::uint16_t page = memory_.read16(bda::segment, bda::page_start);
    std::string text;
    for (unsigned row = 0; row < rows; ++row) {
        std::string line;
        std::size_t kept = 0;  // length without the trailing blanks
        for (unsigned col = 0; col < columns; ++col) {
            // Two bytes a cell: row 1, column 2 of 80 columns lies at page + 164.
            const auto cell = static_cast<std::uint16_t>(page + (row * columns + col) * 2);
            const std::uint8_t code = memory_.read8(segment, cell);
            line += cp437_utf8(code);
            // Counted in bytes after the glyph is added, so the cut never splits a UTF-8 sequence.
            if (code != ' ' && code != 0 && code != 0xFF) kept = line.size();
        }
        line.resize(kept);
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace qbcall::machine
