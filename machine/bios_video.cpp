#include "machine/bios_video.hpp"

#include <array>
#include <cstring>
#include <span>

#include "machine/bios_data_area.hpp"
#include "machine/memory.hpp"
#include "machine/ports.hpp"
#include "machine/video.hpp"

namespace qbcall::machine {

namespace {
constexpr std::uint8_t cursor_slots = 8;
constexpr std::uint8_t mono_text_mode = 7;
constexpr std::uint8_t blank = 0x20;

constexpr std::uint8_t bell = 0x07;
constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t line_feed_code = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;

std::uint16_t cursor_slot(std::uint8_t page) {
    return static_cast<std::uint16_t>(bda::cursor_positions + 2 * (page % cursor_slots));
}

std::uint16_t make_word(std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint16_t>(low | (high << 8));
}
}  // namespace

void BiosVideo::service(Registers& regs) {
    switch (regs.ah()) {
    case 0x00:
        (void)set_mode(regs.al());
        break;
    case 0x01:
        set_cursor_shape(regs.ch(), regs.cl());
        break;
    case 0x02:
        set_cursor_position(regs.bh(), regs.dh(), regs.dl());
        break;
    case 0x03: {
        const auto at = cursor_position(regs.bh());
        regs.set_dh(at.row);
        regs.set_dl(at.column);
        regs.cx = cursor_shape();
        break;
    }
    case 0x05:
        select_active_page(regs.al());
        break;
    case 0x06:
    case 0x07: {
        const ScreenRect rect{regs.ch(), regs.cl(), regs.dh(), regs.dl()};
        if (regs.ah() == 0x06)
            scroll_up(regs.al(), regs.bh(), rect);
        else
            scroll_down(regs.al(), regs.bh(), rect);
        break;
    }
    case 0x08: {
        const auto cell = read_char_attr(regs.bh());
        regs.ax = make_word(cell.character, cell.attribute);
        break;
    }
    case 0x09:
        write_char_attr(regs.bh(), {regs.al(), regs.bl()}, regs.cx);
        break;
    case 0x0B:
        if (regs.bh() == 0) set_border(regs.bl());
        break;
    case 0x0E:
        teletype(regs.bh(), regs.al());
        break;
    case 0x0F: {
        const auto info = video_mode();
        regs.ax = make_word(info.mode, info.columns);
        regs.set_bh(info.page);
        break;
    }
    default:
        break;
    }
}

std::uint16_t BiosVideo::columns() const {
    return memory_.read16(bda::segment, bda::columns);
}

std::uint16_t BiosVideo::rows() const {
    return static_cast<std::uint16_t>(memory_.read8(bda::segment, bda::rows_minus_one) + 1);
}

std::uint16_t BiosVideo::segment() const {
    return memory_.read8(bda::segment, bda::video_mode) == mono_text_mode ? mono_segment : colour_segment;
}

std::uint16_t BiosVideo::page_start(std::uint8_t page) const {
    const auto size = memory_.read16(bda::segment, bda::page_size);
    return static_cast<std::uint16_t>((page % cursor_slots) * size);
}

std::uint16_t BiosVideo::cell_offset(std::uint16_t start, CursorPosition at) const {
    const auto cell = static_cast<std::uint16_t>(at.row * columns() + at.column);
    return static_cast<std::uint16_t>(start + cell * 2);
}

void BiosVideo::crtc_write(std::uint8_t index, std::uint8_t value) {
    const auto base = memory_.read16(bda::segment, bda::crtc_base);
    ports_.out(base, index);
    ports_.out(static_cast<std::uint16_t>(base + 1), value);
}

// The controller's cursor address is a cell of the whole buffer, so it
// counts from the start of the displayed page.
void BiosVideo::crtc_cursor(std::uint8_t page) {
    const auto cell = static_cast<std::uint16_t>(cell_offset(page_start(page), cursor_position(page)) / 2);
    crtc_write(crtc_cursor_high, Registers::high(cell));
    crtc_write(crtc_cursor_low, Registers::low(cell));
}

bool BiosVideo::set_mode(std::uint8_t requested) {
    const auto mode = static_cast<std::uint8_t>(requested & 0x7F);
    std::uint8_t columns = 80;
    std::uint8_t mode_control = 0x29;  // 80 columns, video on, blink
    switch (mode) {
    case 0:
    case 1:
        columns = 40;
        mode_control = mode == 0 ? 0x2C : 0x28;
        break;
    case 2:
    case 3:
        mode_control = mode == 2 ? 0x2D : 0x29;
        break;
    case mono_text_mode:
        break;
    default:
        return false;
    }
    const bool mono = mode == mono_text_mode;
    const auto base = mono ? mono_crtc_base : colour_crtc_base;
    memory_.write8(bda::segment, bda::video_mode, mode);
    memory_.write16(bda::segment, bda::columns, columns);
    memory_.write16(bda::segment, bda::page_size, columns == 40 ? 0x0800 : 0x1000);
    memory_.write16(bda::segment, bda::page_start, 0);
    memory_.write8(bda::segment, bda::active_page, 0);
    for (std::uint8_t p = 0; p < cursor_slots; ++p) set_cursor_position(p, 0, 0);
    memory_.write16(bda::segment, bda::crtc_base, base);
    memory_.write8(bda::segment, bda::mode_control, mode_control);
    memory_.write8(bda::segment, bda::rows_minus_one, 24);
    ports_.out(static_cast<std::uint16_t>(base + crtc_mode_control_offset), mode_control);
    if (!mono) {
        memory_.write8(bda::segment, bda::palette, 0x30);
        ports_.out(static_cast<std::uint16_t>(base + crtc_colour_select_offset), 0x30);
    }
    crtc_write(crtc_start_high, 0);
    crtc_write(crtc_start_low, 0);
    crtc_cursor(0);
    if (mono)
        set_cursor_shape(0x0B, 0x0C);
    else
        set_cursor_shape(0x06, 0x07);
    if ((requested & 0x80) == 0) {
        // The monochrome adapter has 4 KiB, the colour one 16 KiB.
        const std::uint16_t words = mono ? 0x0800 : 0x2000;
        const std::uint16_t seg = mono ? mono_segment : colour_segment;
        for (std::uint16_t i = 0; i < words; ++i)
            memory_.write16(seg, static_cast<std::uint16_t>(i * 2), make_word(blank, 0x07));
    }
    return true;
}

// The border keeps the palette bit (5) of the register; bits 0-4 are the colour.
void BiosVideo::set_border(std::uint8_t colour) {
    const auto value =
        static_cast<std::uint8_t>((memory_.read8(bda::segment, bda::palette) & 0x20) | (colour & 0x1F));
    memory_.write8(bda::segment, bda::palette, value);
    if (memory_.read8(bda::segment, bda::video_mode) == mono_text_mode) return;
    const auto base = memory_.read16(bda::segment, bda::crtc_base);
    ports_.out(static_cast<std::uint16_t>(base + crtc_colour_select_offset), value);
}

void BiosVideo::set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line) {
    memory_.write16(bda::segment, bda::cursor_shape, make_word(end_line, start_line));
    crtc_write(crtc_cursor_start, start_line);
    crtc_write(crtc_cursor_end, end_line);
}

std::uint16_t BiosVideo::cursor_shape() const {
    return memory_.read16(bda::segment, bda::cursor_shape);
}

void BiosVideo::set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
    memory_.write16(bda::segment, cursor_slot(page), make_word(column, row));
    if (page % cursor_slots == video_mode().page) crtc_cursor(page);
}

CursorPosition BiosVideo::cursor_position(std::uint8_t page) const {
    const auto word = memory_.read16(bda::segment, cursor_slot(page));
    return {Registers::high(word), Registers::low(word)};
}

void BiosVideo::select_active_page(std::uint8_t page) {
    page %= cursor_slots;
    memory_.write8(bda::segment, bda::active_page, page);
    const auto start = page_start(page);
    memory_.write16(bda::segment, bda::page_start, start);
    crtc_write(crtc_start_high, Registers::high(static_cast<std::uint16_t>(start / 2)));
    crtc_write(crtc_start_low, Registers::low(static_cast<std::uint16_t>(start / 2)));
    crtc_cursor(page);
}

void BiosVideo::scroll_up(std::uint8_t lines, std::uint8_t fill_attribute, ScreenRect rect) {
    scroll(page_start(video_mode().page), true, lines, fill_attribute, rect);
}

void BiosVideo::scroll_down(std::uint8_t lines, std::uint8_t fill_attribute, ScreenRect rect) {
    scroll(page_start(video_mode().page), false, lines, fill_attribute, rect);
}

// Rows of the rectangle move by whole lines; the lines left behind are filled
// with blanks. A rectangle reaching past the screen is cut at its edge.
void BiosVideo::scroll(std::uint16_t start, bool up, std::uint8_t lines, std::uint8_t fill_attribute,
                       ScreenRect rect) {
    const auto last_row = static_cast<std::uint8_t>(rows() - 1);
    const auto last_column = static_cast<std::uint8_t>(columns() - 1);
    if (rect.bottom > last_row) rect.bottom = last_row;
    if (rect.right > last_column) rect.right = last_column;
    if (rect.top > rect.bottom || rect.left > rect.right) return;

    const unsigned height = rect.bottom - rect.top + 1u;
    const unsigned width = rect.right - rect.left + 1u;
    const unsigned shift = (lines == 0 || lines >= height) ? height : lines;
    const auto seg = segment();

    auto row_offset = [&](unsigned row) {
        return cell_offset(start, {static_cast<std::uint8_t>(row), rect.left});
    };
    // A row of at most 256 cells goes through a buffer, so that the copies
    // wrap at the end of the segment exactly as single cell accesses would.
    std::array<std::uint8_t, 2 * 256> line;  // each use fills what it reads
    const auto bytes = std::span(line).first(width * 2);
    auto move_row = [&](unsigned to, unsigned from) {
        memory_.read_block(seg, row_offset(from), bytes);
        memory_.write_block(seg, row_offset(to), bytes);
    };
    // The rows left behind all get the same blank row, laid out once (after
    // the moves, which use the same buffer).
    bool blank_made = false;
    auto blank_row = [&](unsigned row) {
        if (!blank_made) {
            for (unsigned i = 0; i < width; ++i) {
                bytes[2 * i] = blank;
                bytes[2 * i + 1] = fill_attribute;
            }
            blank_made = true;
        }
        memory_.write_block(seg, row_offset(row), bytes);
    };

    // Whole rows of a page that does not wrap are one block: they move with
    // one copy inside the model's memory.
    const unsigned row_bytes = width * 2u;
    if (rect.left == 0 && rect.right == last_column && shift < height) {
        const std::uint16_t first = row_offset(rect.top);
        const std::size_t span_bytes = std::size_t{height} * row_bytes;
        if (memory_.contiguous_run(seg, first) >= span_bytes) {
            const auto area = memory_.run(seg, first, span_bytes);
            const std::size_t moved = std::size_t{height - shift} * row_bytes;
            const std::size_t by = std::size_t{shift} * row_bytes;
            if (up)
                std::memmove(area.data(), area.data() + by, moved);
            else
                std::memmove(area.data() + by, area.data(), moved);
            // The rows left behind are one run of blank cells too, stored
            // four cells at a time (a row is 80 or 160 bytes).
            std::uint8_t* cells = up ? area.data() + moved : area.data();
            const std::uint64_t four = 0x0001000100010001u * make_word(blank, fill_attribute);
            std::size_t i = 0;
            for (; i + 8 <= by; i += 8) std::memcpy(cells + i, &four, 8);
            for (; i < by; i += 2) std::memcpy(cells + i, &four, 2);
            return;
        }
    }

    if (up) {
        for (unsigned row = rect.top; row + shift <= rect.bottom; ++row) move_row(row, row + shift);
        for (unsigned row = rect.bottom + 1 - shift; row <= rect.bottom; ++row) blank_row(row);
    } else {
        for (unsigned row = rect.bottom; row >= rect.top + shift; --row) move_row(row, row - shift);
        for (unsigned row = rect.top; row < rect.top + shift; ++row) blank_row(row);
    }
}

CharAttr BiosVideo::read_char_attr(std::uint8_t page) const {
    const auto word = memory_.read16(segment(), cell_offset(page_start(page), cursor_position(page)));
    return {Registers::low(word), Registers::high(word)};
}

void BiosVideo::write_char_attr(std::uint8_t page, CharAttr cell, std::uint16_t count) {
    const auto seg = segment();
    auto offset = cell_offset(page_start(page), cursor_position(page));
    const auto word = make_word(cell.character, cell.attribute);
    for (std::uint16_t i = 0; i < count; ++i) {
        memory_.write16(seg, offset, word);
        offset = static_cast<std::uint16_t>(offset + 2);
    }
}

// The teletype writes like a terminal: the character lands in the cell at the
// cursor, which keeps its attribute, and the cursor moves on, wrapping from
// the last column to the next row. Bell, backspace, line feed and carriage
// return act instead of being written.
void BiosVideo::teletype(std::uint8_t page, std::uint8_t character) {
    auto at = cursor_position(page);
    switch (character) {
    case bell:
        ring_bell();
        return;
    case backspace:
        if (at.column > 0) --at.column;
        set_cursor_position(page, at.row, at.column);
        return;
    case carriage_return:
        set_cursor_position(page, at.row, 0);
        return;
    case line_feed_code:
        line_feed(page, at);
        return;
    default:
        break;
    }
    memory_.write8(segment(), cell_offset(page_start(page), at), character);
    if (at.column + 1u < columns()) {
        set_cursor_position(page, at.row, static_cast<std::uint8_t>(at.column + 1));
        return;
    }
    at.column = 0;
    line_feed(page, at);
}

// One row down; from the last row the whole page scrolls up instead, the new
// line blank in the attribute of the cell where the cursor then stands.
void BiosVideo::line_feed(std::uint8_t page, CursorPosition at) {
    const auto last_row = static_cast<std::uint8_t>(rows() - 1);
    if (at.row < last_row) {
        set_cursor_position(page, static_cast<std::uint8_t>(at.row + 1), at.column);
        return;
    }
    set_cursor_position(page, at.row, at.column);
    const auto fill = read_char_attr(page).attribute;
    const auto last_column = static_cast<std::uint8_t>(columns() - 1);
    scroll(page_start(page), true, 1, fill, {0, 0, last_row, last_column});
}

VideoModeInfo BiosVideo::video_mode() const {
    return {memory_.read8(bda::segment, bda::video_mode), memory_.read8(bda::segment, bda::columns),
            memory_.read8(bda::segment, bda::active_page)};
}

void BiosVideo::ring_bell() {
    ++bells_;
    if (bell_handler_) bell_handler_();
}

}  // namespace qbcall::machine
