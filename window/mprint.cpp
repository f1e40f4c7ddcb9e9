// Module MPRINT: printing through the BIOS cursor of page 0 inside the print
// window, which the module keeps in the library instance (frame::PrintWindow,
// 0-based: columns 0 to 79 and rows 0 to 23 until MWINDOW changes it).
//
// A character goes to DOS direct console output, which writes it at the
// cursor and advances the cursor as a terminal does; the routine then reads
// the cursor back and pulls it into the window: past the right column it goes
// to the left column of the next row, left of the window to the left column,
// and below the bottom row it comes up one row while the window scrolls.
// Tab, backspace and form feed are the routine's own and act on the window.
#include "frame/call_context.hpp"
#include "window/cursor_services.hpp"

namespace qbcall::routines {

namespace {

using window::CharAttr;
using window::CursorServices;
using window::print_page;
using window::ScreenRect;

ScreenRect area_of(const frame::PrintWindow& w) {
    return {w.top, w.left, w.bottom, w.right};
}

void print_char(CursorServices& bios, const frame::PrintWindow& w, std::uint8_t ch) {
    switch (ch) {
    case window::codes::tab:
        window::tab_in(bios, area_of(w));
        return;
    case window::codes::backspace:
        window::backspace_in(bios, area_of(w));
        return;
    case window::codes::form_feed:
        window::clear_area(bios, area_of(w));
        return;
    case window::codes::console_input_request:
        ch = window::blank;
        break;
    default:
        break;
    }
    bios.console_output(ch);
    auto at = bios.cursor(print_page);
    if (at.column > w.right) {
        at.column = w.left;
        ++at.row;
    }
    if (at.column < w.left) at.column = w.left;
    if (at.row > w.bottom) {
        --at.row;
        window::scroll_area_up(bios, area_of(w), at);
    }
    bios.set_cursor(print_page, at);
}

// Row (argument 3) first, then column (argument 2): one variable given for
// both ends up holding the column.
void report_cursor(frame::CallContext& call, CursorServices& bios) {
    const auto at = bios.cursor(print_page);
    call.result(3, at.row + 1);
    call.result(2, at.column + 1);
}

// One cell of a row, read (08h) or written (09h, a count of 1) by moving the
// cursor onto it.
CharAttr read_at(CursorServices& bios, std::uint8_t row, std::uint8_t column) {
    bios.set_cursor(print_page, {row, column});
    return bios.read_cell(print_page);
}
void write_at(CursorServices& bios, std::uint8_t row, std::uint8_t column, CharAttr cell) {
    bios.set_cursor(print_page, {row, column});
    bios.write_cells(print_page, cell, 1);
}

}  // namespace

// MWINDOW left%, top%, right%, bottom%
// Each edge is the argument's low byte less one, unchecked.
void MWINDOW(frame::CallContext& call) {
    auto edge = [&](unsigned k) { return static_cast<std::uint8_t>(call.low_byte(k) - 1); };
    call.data().print_window = {edge(1), edge(2), edge(3), edge(4)};
}

// MPRINT text$, column%, row%
void MPRINT(frame::CallContext& call) {
    CursorServices bios(call);
    const auto w = call.data().print_window;
    const auto text = call.string(1);
    for (std::uint16_t i = 0; i < text.length(); ++i) print_char(bios, w, text[i]);
    report_cursor(call, bios);
}

// MPRINTC char$, column%, row%
// Only the first character, whatever the string's length.
void MPRINTC(frame::CallContext& call) {
    CursorServices bios(call);
    print_char(bios, call.data().print_window, call.first_char(1));
    report_cursor(call, bios);
}

// MINSCHR: a blank opens at the cursor; the cells from it to the window's
// right column move one to the right and the one in the right column is lost.
void MINSCHR(frame::CallContext& call) {
    CursorServices bios(call);
    const auto right = call.data().print_window.right;
    const auto at = bios.cursor(print_page);
    if (at.column > right) return;
    for (auto column = right; column > at.column; --column)
        write_at(bios, at.row, column, read_at(bios, at.row, static_cast<std::uint8_t>(column - 1)));
    auto cell = read_at(bios, at.row, at.column);
    cell.character = window::blank;
    bios.write_cells(print_page, cell, 1);
    bios.set_cursor(print_page, at);
}

// MDELCHR: the cell at the cursor goes; the cells up to the window's right
// column move one to the left, the right column taking the cell that follows
// it in the buffer (the next row's first cell when it is the screen's last
// column), which is then blanked in its own attribute.
void MDELCHR(frame::CallContext& call) {
    CursorServices bios(call);
    const auto right = call.data().print_window.right;
    const auto at = bios.cursor(print_page);
    if (at.column > right) return;
    CharAttr cell{};
    for (auto column = at.column;; ++column) {
        cell = read_at(bios, at.row, static_cast<std::uint8_t>(column + 1));
        write_at(bios, at.row, column, cell);
        if (column == right) break;
    }
    cell.character = window::blank;
    bios.write_cells(print_page, cell, 1);
    bios.set_cursor(print_page, at);
}

}  // namespace qbcall::routines
