// The BIOS and DOS services behind the cursor routines of window/, called
// register by register as the routines' own code calls them, and the few
// steps that the printing modules share.
//
// These routines never touch the video buffer themselves: every cell is read
// and written, and the cursor moved, through interrupt 10h, and characters are
// printed through DOS function 06h (direct console output), which hands them
// to the BIOS teletype on the displayed page. Rows and columns here count
// from 0, as the BIOS counts them.
#pragma once

#include <cstdint>

#include "frame/call_context.hpp"
#include "machine/bios_video.hpp"
#include "machine/dos/functions.hpp"

namespace qbcall::window {

using machine::CharAttr;
using machine::CursorPosition;
using machine::ScreenRect;
using machine::VideoModeInfo;

inline constexpr std::uint8_t blank = 0x20;

namespace codes {
inline constexpr std::uint8_t backspace = 0x08;
inline constexpr std::uint8_t tab = 0x09;
inline constexpr std::uint8_t form_feed = 0x0C;
// DOS function 06h takes DL = FFh as a request for a key, never as output.
inline constexpr std::uint8_t console_input_request = 0xFF;
}  // namespace codes

class CursorServices {
public:
    explicit CursorServices(frame::CallContext& call) : call_(&call) {}

    VideoModeInfo video_mode() {  // 0Fh
        auto r = video(0x0F);
        return {r.al(), r.ah(), r.bh()};
    }
    CursorPosition cursor(std::uint8_t page) {  // 03h
        auto r = video(0x03, [&](machine::Registers& in) { in.set_bh(page); });
        return {r.dh(), r.dl()};
    }
    void set_cursor(std::uint8_t page, CursorPosition at) {  // 02h
        video(0x02, [&](machine::Registers& in) {
            in.set_bh(page);
            in.set_dh(at.row);
            in.set_dl(at.column);
        });
    }
    CharAttr read_cell(std::uint8_t page) {  // 08h, at the page's cursor
        auto r = video(0x08, [&](machine::Registers& in) { in.set_bh(page); });
        return {r.al(), r.ah()};
    }
    void write_cells(std::uint8_t page, CharAttr cell, std::uint16_t count) {  // 09h
        video(0x09, [&](machine::Registers& in) {
            in.set_al(cell.character);
            in.set_bl(cell.attribute);
            in.set_bh(page);
            in.cx = count;
        });
    }
    void teletype(std::uint8_t page, std::uint8_t character) {  // 0Eh
        video(0x0E, [&](machine::Registers& in) {
            in.set_al(character);
            in.set_bh(page);
        });
    }
    // 06h and 07h act on the displayed page; a count of 0 blanks the rectangle.
    void scroll_up(std::uint8_t lines, std::uint8_t fill, ScreenRect rect) {
        scroll(0x06, lines, fill, rect);
    }
    void scroll_down(std::uint8_t lines, std::uint8_t fill, ScreenRect rect) {
        scroll(0x07, lines, fill, rect);
    }

    // DOS function 06h with a character to put out (never FFh).
    void console_output(std::uint8_t character) {
        auto r = call_->service_registers();
        r.set_ah(machine::dos::function::direct_console);
        r.set_dl(character);
        call_->interrupt(machine::dos::interrupt_vector, r);
    }

private:
    static constexpr std::uint8_t video_vector = 0x10;

    template <typename Load>
    machine::Registers video(std::uint8_t function, Load load) {
        auto r = call_->service_registers();
        load(r);
        r.set_ah(function);
        call_->interrupt(video_vector, r);
        return r;
    }
    machine::Registers video(std::uint8_t function) {
        return video(function, [](machine::Registers&) {});
    }
    void scroll(std::uint8_t function, std::uint8_t lines, std::uint8_t fill, ScreenRect rect) {
        video(function, [&](machine::Registers& in) {
            in.set_al(lines);
            in.set_bh(fill);
            in.set_ch(rect.top);
            in.set_cl(rect.left);
            in.set_dh(rect.bottom);
            in.set_dl(rect.right);
        });
    }

    frame::CallContext* call_;
};

// ---- Steps shared by the printing routines (page 0 throughout) ------------

inline constexpr std::uint8_t print_page = 0;

// Tab: the cursor goes to the next multiple of 8 counted from the screen's
// first column (not the area's), held at the area's right column; nothing is
// written. Worked in full width so that a column near 255 cannot wrap round
// to the left edge.
inline void tab_in(CursorServices& bios, ScreenRect area) {
    auto at = bios.cursor(print_page);
    const unsigned stop = (at.column & 0xF8u) + 8u;
    at.column = stop > area.right ? area.right : static_cast<std::uint8_t>(stop);
    bios.set_cursor(print_page, at);
}

// Backspace: the cell before the cursor within the area (from its left
// column, the right column of the row above; at its top-left corner, the
// cursor's own cell) is blanked by teletype, which keeps the attribute, and
// the cursor goes back onto it, since the teletype leaves it one cell on.
inline void backspace_in(CursorServices& bios, ScreenRect area) {
    auto at = bios.cursor(print_page);
    if (at.column != area.left) {
        --at.column;
    } else if (at.row != area.top) {
        --at.row;
        at.column = area.right;
    }
    bios.set_cursor(print_page, at);
    bios.teletype(print_page, blank);
    bios.set_cursor(print_page, at);
}

// Form feed: the area blanked in the attribute of the cell under the cursor,
// and the cursor to its top-left corner.
inline void clear_area(CursorServices& bios, ScreenRect area) {
    const auto fill = bios.read_cell(print_page).attribute;
    bios.scroll_up(0, fill, area);
    bios.set_cursor(print_page, {area.top, area.left});
}

// Printing ran below the area: the cursor comes back up to `at` on the
// area's bottom row and the area scrolls up one line, the new bottom line
// blank in the attribute of the cell the cursor is then on.
inline void scroll_area_up(CursorServices& bios, ScreenRect area, CursorPosition at) {
    bios.set_cursor(print_page, at);
    const auto fill = bios.read_cell(print_page).attribute;
    bios.scroll_up(1, fill, area);
}

// ---- SCROLL and BKSCROLL ---------------------------------------------------

enum class ScrollDirection { up, down };

// Arguments: left column, top row, right column, bottom row and the line
// count, each by its low byte, rows and columns from 1. The cursor of the
// displayed page goes to the rectangle's top-left cell and stays there; the
// lines that open take that cell's attribute. A count of 0 blanks it all.
inline void scroll_rectangle(frame::CallContext& call, ScrollDirection direction) {
    CursorServices bios(call);
    auto edge = [&](unsigned k) { return static_cast<std::uint8_t>(call.low_byte(k) - 1); };
    const ScreenRect rect{edge(2), edge(1), edge(4), edge(3)};
    const auto lines = call.low_byte(5);
    const auto page = bios.video_mode().page;
    bios.set_cursor(page, {rect.top, rect.left});
    const auto fill = bios.read_cell(page).attribute;
    if (direction == ScrollDirection::up)
        bios.scroll_up(lines, fill, rect);
    else
        bios.scroll_down(lines, fill, rect);
}

}  // namespace qbcall::window
