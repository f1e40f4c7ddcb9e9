// Module XMPRINT: one character, translated through the caller's table,
// printed at the BIOS cursor of page 0 on the fixed area of rows 1 to 24 and
// columns 1 to 80, which scrolls when printing runs onto row 25.
#include "frame/call_context.hpp"
#include "window/cursor_services.hpp"

namespace qbcall::routines {

namespace {
using window::CursorServices;
using window::print_page;

constexpr window::ScreenRect print_area{0, 0, 23, 79};
constexpr std::uint8_t not_printed = 0x00;

// Row (argument 4) before column (argument 3).
void report(frame::CallContext& call, CursorServices& bios) {
    const auto at = bios.cursor(print_page);
    call.result(4, at.row + 1);
    call.result(3, at.column + 1);
}
}  // namespace

// XMPRINT char$, table$, column%, row%
// The translation goes back into the first character of char$ before
// anything else happens, whether or not it prints.
void XMPRINT(frame::CallContext& call) {
    CursorServices bios(call);
    const auto character = call.dos_name(1);  // offset of the first character
    const auto code = call.byte(character);
    const auto translated = call.byte(static_cast<std::uint16_t>(call.translation_table(2) + code));
    call.set_byte(character, translated);

    switch (translated) {
    // 00h is the table's "print nothing", and FFh is not output for DOS
    // function 06h. Neither prints, but both still pass the check below:
    // the routine never leaves the cursor on row 25, whatever put it there.
    case not_printed:
    case window::codes::console_input_request:
        break;
    case window::codes::tab:
        window::tab_in(bios, print_area);
        return report(call, bios);
    case window::codes::backspace:
        window::backspace_in(bios, print_area);
        return report(call, bios);
    case window::codes::form_feed:
        window::clear_area(bios, print_area);
        return report(call, bios);
    default:
        bios.console_output(translated);
        break;
    }
    // A cursor on row 25, where printing took it or where it already stood,
    // comes back to row 24 and the area scrolls up under it.
    auto at = bios.cursor(print_page);
    if (at.row == print_area.bottom + 1) {
        at.row = print_area.bottom;
        window::scroll_area_up(bios, print_area, at);
    }
    report(call, bios);
}

}  // namespace qbcall::routines
