/*
 * Carries out the BIOS video functions that a program selects in AH: modes, cursor, scrolling,
 * text, pixels, palettes and fonts. service reads the registers, tries the functions that work
 * differently in a graphics mode first, and passes the rest to one method each. The mode, columns,
 * page size, cursor positions and palette byte are kept in the BIOS data area in the program's
 * memory and read again on each use, so what a program writes there takes effect. Text goes into
 * video memory as character and attribute pairs, pixels go through the card, and register changes
 * go out through the ports. A mode set has to fill the data area before it programs the
 * controller, because the port and the cell addresses are worked out from it.
 */
#include "machine/bios_video.hpp"

#include <array>
#include <cstring>
#include <span>

#include "machine/bios_data_area.hpp"
#include "machine/memory.hpp"
#include "machine/ports.hpp"
#include "machine/rom_fonts.hpp"
#include "machine/video.hpp"
#include "machine/video_card.hpp"

namespace qbcall::machine {

namespace {
// Page numbers are reduced modulo this before they select a cursor slot or a page start, so page 9
// from a program means page 1 and the access stays inside the cursor table.
constexpr std::uint8_t cursor_slots = 8;
constexpr std::uint8_t mono_text_mode = 7;
constexpr std::uint8_t blank = 0x20;

// Codes that both teletypes act on. The write functions 09h and 0Ah give them no special treatment
// and store or draw them like other characters.
constexpr std::uint8_t bell = 0x07;
constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t line_feed_code = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;

// Each page has one word, so page 3 is 6 bytes into the table.
std::uint16_t cursor_slot(std::uint8_t page) {
    return static_cast<std::uint16_t>(bda::cursor_positions + 2 * (page % cursor_slots));
}

// The low byte comes first in memory, which fits both uses: character before attribute in a cell,
// column before row in a cursor slot.
std::uint16_t make_word(std::uint8_t low, std::uint8_t high) {
    return static_cast<std::uint16_t>(low | (high << 8));
}
}  // namespace

BiosVideo::BiosVideo(Memory& memory, PortBus& ports, VideoCard& card)
    : memory_(memory), ports_(ports), card_(card) {}

// A function not listed in the graphics switch falls through to the second one, so mode, cursor
// and palette calls share one path in text and graphics modes.
void BiosVideo::service(Registers& regs) {
    if (const VideoMode* g = graphics_mode()) {
        switch (regs.ah()) {
        case 0x06:
        case 0x07:
            graphics_scroll(regs.ah() == 0x06, regs.al(), regs.bh(),
                            {regs.ch(), regs.cl(), regs.dh(), regs.dl()});
            return;
        case 0x08:
            regs.ax = 0;  // a cell of pixels is no character
            return;
        case 0x09:
        case 0x0A: {
            // This is a copy of the stored position: the glyphs advance it, but the program's
            // cursor stays where it was, as it does for 09h in a text mode.
            auto at = cursor_position(regs.bh());
            const auto offset = graphics_page_offset(regs.bh());
            // The repeat ends at the right edge, unlike in a text mode, where it runs on into the
            // next row. With 40 columns, a cursor at column 38 and CX = 5, two glyphs are drawn.
            for (std::uint16_t i = 0; i < regs.cx && at.column < g->columns; ++i) {
                draw_glyph(offset, at, regs.al(), regs.bl());
                ++at.column;
            }
            return;
        }
        case 0x0E:
            // The page in BH is ignored here and the active one is used, whereas the text teletype
            // honours BH.
            graphics_teletype(video_mode().page, regs.al(), regs.bl());
            return;
        default:
            break;
        }
    }
    switch (regs.ah()) {
    // The result is dropped: a mode the adapter lacks leaves the registers, the data area and the
    // card as they were.
    case 0x00:
        (void)set_mode(regs.al());
        break;
    case 0x01:
        set_cursor_shape(regs.ch(), regs.cl());
        break;
    case 0x02:
        set_cursor_position(regs.bh(), regs.dh(), regs.dl());
        break;
    // The answer is the shape shared by all pages together with the position of the page in BH,
    // which need not be the displayed one.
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
        // The corners are top row, left column, bottom row, right column, all inclusive.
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
    case 0x0A: {
        // The characters alone: each cell keeps its attribute.
        const auto seg = segment();
        // The offset starts on a character byte and steps by two, so the attribute bytes in
        // between are not touched. It is 16 bits wide and wraps at the end of the segment.
        auto offset = cell_offset(page_start(regs.bh()), cursor_position(regs.bh()));
        for (std::uint16_t i = 0; i < regs.cx; ++i) {
            memory_.write8(seg, offset, regs.al());
            offset = static_cast<std::uint16_t>(offset + 2);
        }
        break;
    }
    case 0x0B:
        // In a text mode only BH = 0, the border, has an effect.
        if (graphics_mode() != nullptr)
            set_cga_palette(regs.bh(), regs.bl());
        else if (regs.bh() == 0)
            set_border(regs.bl());
        break;
    case 0x0C:
        write_pixel(regs.bh(), regs.cx, regs.dx, regs.al());
        break;
    case 0x0D:
        regs.set_al(read_pixel(regs.bh(), regs.cx, regs.dx));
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
    case 0x10:
        palette_service(regs);
        break;
    case 0x11:
        font_service(regs);
        break;
    case 0x12:
        // EGA information: a colour display, 256 KiB, no feature bits, the
        // switches of an enhanced colour display. The CGA's BIOS has no
        // such function and leaves BL at 10h, which is how programs tell.
        if (regs.bl() == 0x10 && card_.adapter() != Adapter::cga) {
            regs.bx = 0x0003;
            regs.cx = 0x0009;
        }
        break;
    case 0x1A:
        // Display combination (VGA): 08h a VGA with a colour display, 01h
        // the monochrome adapter, the active one in BL.
        if (regs.al() == 0x00 && card_.adapter() == Adapter::vga) {
            // The equipment word decides which of the two displays is the active one, since both
            // adapters are reported as present.
            const bool mono = (memory_.read16(bda::segment, bda::equipment_word) &
                               bda::equipment_video_mask) == bda::equipment_video_mono;
            regs.set_al(0x1A);
            regs.bx = mono ? 0x0801 : 0x0108;
        }
        break;
    default:
        break;
    }
}

std::uint16_t BiosVideo::columns() const {
    return memory_.read16(bda::segment, bda::columns);
}

std::uint16_t BiosVideo::rows() const {
    // The data area holds the number of the last row, so 24 means 25 rows.
    return static_cast<std::uint16_t>(memory_.read8(bda::segment, bda::rows_minus_one) + 1);
}

std::uint16_t BiosVideo::segment() const {
    // Mode 7 is the one mode kept in the monochrome segment; each other value selects the colour
    // segment.
    return memory_.read8(bda::segment, bda::video_mode) == mono_text_mode ? mono_segment : colour_segment;
}

std::uint16_t BiosVideo::page_start(std::uint8_t page) const {
    // The size comes from the data area because mode sets and font changes alter it. With 1000h
    // per page, page 2 starts at 2000h.
    const auto size = memory_.read16(bda::segment, bda::page_size);
    return static_cast<std::uint16_t>((page % cursor_slots) * size);
}

std::uint16_t BiosVideo::cell_offset(std::uint16_t start, CursorPosition at) const {
    // Row 2, column 5 with 80 columns is cell 165, which is 330 bytes past the start of the page.
    const auto cell = static_cast<std::uint16_t>(at.row * columns() + at.column);
    return static_cast<std::uint16_t>(start + cell * 2);
}

void BiosVideo::crtc_write(std::uint8_t index, std::uint8_t value) {
    // The index goes to the base port and the value to the one after it, in that order, because
    // the index selects the register that the value lands in. The base tells the monochrome
    // controller from the colour one.
    const auto base = memory_.read16(bda::segment, bda::crtc_base);
    ports_.out(base, index);
    ports_.out(static_cast<std::uint16_t>(base + 1), value);
}

// The controller's cursor address is a cell of the whole buffer, so it
// counts from the start of the displayed page.
void BiosVideo::crtc_cursor(std::uint8_t page) {
    // Page 1 of an 80-column mode starts at byte 1000h, so with the cursor in its corner the
    // controller gets 0800h: 08h in the high register, 00h in the low one.
    const auto cell = static_cast<std::uint16_t>(cell_offset(page_start(page), cursor_position(page)) / 2);
    crtc_write(crtc_cursor_high, Registers::high(cell));
    crtc_write(crtc_cursor_low, Registers::low(cell));
}

// Returns null for a text mode, and also when the mode byte in the data area disagrees with the
// mode loaded in the card. A program that merely writes another mode number there therefore gets
// no pixel drawing in a mode the card is not in.
const VideoMode* BiosVideo::graphics_mode() const {
    const std::uint8_t mode = memory_.read8(bda::segment, bda::video_mode);
    if (mode <= 3 || mode == mono_text_mode) return nullptr;
    const VideoMode* m = &card_.mode();
    return m->number == mode && m->kind != ModeKind::text ? m : nullptr;
}

bool BiosVideo::set_mode(std::uint8_t requested) {
    // Bit 7 is no part of the mode number; it asks for video memory to be kept. 83h is mode 3
    // without clearing.
    const auto mode = static_cast<std::uint8_t>(requested & 0x7F);
    if (mode > 3 && mode != mono_text_mode) {
        const VideoMode* m = find_video_mode(card_.adapter(), mode);
        // Each refusal comes before the first write, so a false result means that nothing has
        // changed.
        if (m == nullptr) return false;
        return set_graphics_mode(*m, (requested & 0x80) != 0);
    }
    std::uint8_t columns = 80;
    // These starting values also serve mode 7, which sets neither in the switch.
    std::uint8_t mode_control = 0x29;  // 80 columns, video on, blink
    switch (mode) {
    case 0:
    case 1:
        columns = 40;
        // Modes 0 and 2 differ from 1 and 3 in bit 2 alone, the CGA's black and white bit.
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
    // A page is its cells rounded up to a power of two: 40 x 25 x 2 = 2000 bytes becomes 0800h, 80
    // x 25 x 2 = 4000 becomes 1000h.
    memory_.write16(bda::segment, bda::page_size, columns == 40 ? 0x0800 : 0x1000);
    memory_.write16(bda::segment, bda::page_start, 0);
    memory_.write8(bda::segment, bda::active_page, 0);
    for (std::uint8_t p = 0; p < cursor_slots; ++p) set_cursor_position(p, 0, 0);
    memory_.write16(bda::segment, bda::crtc_base, base);
    memory_.write8(bda::segment, bda::mode_control, mode_control);
    memory_.write8(bda::segment, bda::rows_minus_one, 24);
    if (!mono) {
        // Modes 0 to 3 have to be in the table of each adapter, since the result is used without a
        // test for null. Mode 7 loads nothing into the card.
        const VideoMode& text = *find_video_mode(card_.adapter(), mode);
        // The card is told not to clear its memory; the fill at the end does that, with blanks
        // instead of zeros.
        card_.load_mode(text, false);
        if (card_.adapter() != Adapter::cga)
            memory_.write16(bda::segment, bda::char_height, text.char_height);
    }
    ports_.out(static_cast<std::uint16_t>(base + crtc_mode_control_offset), mode_control);
    if (!mono) {
        // The colour select value is kept in the data area as well, because set_border and
        // set_cga_palette start from that copy when they change some of its bits.
        memory_.write8(bda::segment, bda::palette, 0x30);
        ports_.out(static_cast<std::uint16_t>(base + crtc_colour_select_offset), 0x30);
    }
    // crtc_write finds its port in the crtc_base word stored above, so these writes reach the
    // controller of the adapter just selected.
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
        // The fill is spaces with attribute 07h, not zeros. The teletype keeps the attribute it
        // finds in a cell, and with 0, black on black, its text could not be seen.
        const std::uint16_t seg = mono ? mono_segment : colour_segment;
        for (std::uint16_t i = 0; i < words; ++i)
            memory_.write16(seg, static_cast<std::uint16_t>(i * 2), make_word(blank, 0x07));
    }
    return true;
}

// The border keeps the palette bit (5) of the register; bits 0-4 are the colour.
void BiosVideo::set_border(std::uint8_t colour) {
    // With 30h stored, colour 1 gives 21h: bit 5 stays, bit 4 is replaced along with the colour.
    const auto value =
        static_cast<std::uint8_t>((memory_.read8(bda::segment, bda::palette) & 0x20) | (colour & 0x1F));
    memory_.write8(bda::segment, bda::palette, value);
    // On the monochrome adapter the byte is remembered, but no port is written.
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
    // The controller shows one cursor, that of the displayed page. For another page the position
    // is just stored; in a text mode select_active_page sends it when that page comes up.
    if (page % cursor_slots == video_mode().page) crtc_cursor(page);
}

CursorPosition BiosVideo::cursor_position(std::uint8_t page) const {
    const auto word = memory_.read16(bda::segment, cursor_slot(page));
    return {Registers::high(word), Registers::low(word)};
}

void BiosVideo::select_active_page(std::uint8_t page) {
    page %= cursor_slots;
    if (const VideoMode* g = graphics_mode()) {
        // A page the mode does not have is ignored here, while a text mode wraps the number into 0
        // to 7.
        if (page >= g->pages) return;
        memory_.write8(bda::segment, bda::active_page, page);
        const auto start = page_start(page);
        memory_.write16(bda::segment, bda::page_start, start);
        // The planar modes' start address counts bytes of the planes.
        crtc_write(crtc_start_high, Registers::high(start));
        crtc_write(crtc_start_low, Registers::low(start));
        return;
    }
    memory_.write8(bda::segment, bda::active_page, page);
    const auto start = page_start(page);
    memory_.write16(bda::segment, bda::page_start, start);
    // In text modes the controller counts cells, not bytes, so the start is halved: page 1 at
    // 1000h is sent as 0800h. The data area keeps the byte offset.
    crtc_write(crtc_start_high, Registers::high(static_cast<std::uint16_t>(start / 2)));
    crtc_write(crtc_start_low, Registers::low(static_cast<std::uint16_t>(start / 2)));
    // Each page has its own cursor, so the one of the new page has to be sent along with the new
    // start.
    crtc_cursor(page);
}

void BiosVideo::scroll_up(std::uint8_t lines, std::uint8_t fill_attribute, ScreenRect rect) {
    // Functions 06h and 07h take no page number, so the displayed page is the one that scrolls.
    // line_feed calls scroll directly because it may work on a hidden page.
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
    // A rectangle that lies wholly past the edge has its bottom cut above its top. Leaving here
    // keeps the unsigned height and width below at 1 or more.
    if (rect.top > rect.bottom || rect.left > rect.right) return;

    const unsigned height = rect.bottom - rect.top + 1u;
    const unsigned width = rect.right - rect.left + 1u;
    // Zero lines means clear the whole rectangle, and so does a count that reaches its height. The
    // shift then equals the height, no row is moved and all of them are blanked.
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
    // Full-width rows follow each other without gaps, so the rectangle is one block. A complete
    // clear moves nothing and goes to the row loops below.
    if (rect.left == 0 && rect.right == last_column && shift < height) {
        const std::uint16_t first = row_offset(rect.top);
        const std::size_t span_bytes = std::size_t{height} * row_bytes;
        // A block that the model cannot give as one run is handled row by row below, with the same
        // outcome.
        if (memory_.contiguous_run(seg, first) >= span_bytes) {
            const auto area = memory_.run(seg, first, span_bytes);
            // For 25 rows of 80 columns scrolled by one, the block is 4000 bytes: 3840 move by
            // 160, and 160 are blanked. The two areas overlap, hence memmove.
            const std::size_t moved = std::size_t{height - shift} * row_bytes;
            const std::size_t by = std::size_t{shift} * row_bytes;
            if (up)
                std::memmove(area.data(), area.data() + by, moved);
            else
                std::memmove(area.data() + by, area.data(), moved);
            // The rows left behind are one run of blank cells too, stored
            // four cells at a time (a row is 80 or 160 bytes).
            std::uint8_t* cells = up ? area.data() + moved : area.data();
            // The multiplication repeats the cell in each 16-bit quarter: 0720h becomes
            // 0720072007200720h. On a little-endian host the character byte of each pair is stored
            // first.
            const std::uint64_t four = 0x0001000100010001u * make_word(blank, fill_attribute);
            std::size_t i = 0;
            for (; i + 8 <= by; i += 8) std::memcpy(cells + i, &four, 8);
            // Reached when the number of cells to blank is not a multiple of four. The byte count
            // is even, so whole cells are left.
            for (; i < by; i += 2) std::memcpy(cells + i, &four, 2);
            return;
        }
    }

    if (up) {
        // Going up, the rows are moved from the top down, so that each is read before another is
        // copied over it. The opposite order would repeat one row through the rectangle.
        for (unsigned row = rect.top; row + shift <= rect.bottom; ++row) move_row(row, row + shift);
        for (unsigned row = rect.bottom + 1 - shift; row <= rect.bottom; ++row) blank_row(row);
    } else {
        // Going down, the order is reversed for the same reason. The shift is at least 1, so the
        // unsigned row ends at top + shift - 1 and cannot pass below zero.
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
    // The repeat crosses the end of a row into the next, and a count of 0 writes nothing. The
    // stored cursor does not move.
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
        // Backspace moves the cursor without erasing, and stops at column 0 instead of going back
        // to the row above.
        if (at.column > 0) --at.column;
        set_cursor_position(page, at.row, at.column);
        return;
    case carriage_return:
        set_cursor_position(page, at.row, 0);
        return;
    case line_feed_code:
        // A line feed keeps the column; returning to column 0 takes a carriage return.
        line_feed(page, at);
        return;
    default:
        break;
    }
    memory_.write8(segment(), cell_offset(page_start(page), at), character);
    // Column 78 of 80 moves on to 79. From 79 the test fails, and the cursor goes to column 0 of
    // the next row, scrolling if there is none.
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
    // The position is stored before the attribute is read, because read_char_attr looks at the
    // stored cursor. After a wrap that is column 0, not the cell just written.
    set_cursor_position(page, at.row, at.column);
    // Read before the scroll, which moves this cell up and fills its place.
    const auto fill = read_char_attr(page).attribute;
    const auto last_column = static_cast<std::uint8_t>(columns() - 1);
    scroll(page_start(page), true, 1, fill, {0, 0, last_row, last_column});
}

VideoModeInfo BiosVideo::video_mode() const {
    return {memory_.read8(bda::segment, bda::video_mode), memory_.read8(bda::segment, bda::columns),
            memory_.read8(bda::segment, bda::active_page)};
}

void BiosVideo::ring_bell() {
    // The count goes up whether or not a handler is set.
    ++bells_;
    if (bell_handler_) bell_handler_();
}

}  // namespace qbcall::machine

namespace qbcall::machine {

namespace {
constexpr std::uint16_t font_offset(unsigned height) {
    // The tallest set that fits is chosen: 16 and up take the 8x16 set, 14 and 15 the 8x14 set,
    // anything lower the 8x8 set.
    return height >= 16 ? rom_font::offset_8x16 : height >= 14 ? rom_font::offset_8x14 : rom_font::offset_8x8;
}
constexpr std::uint16_t alternate_table = 0x0100;  // an empty table of 9-dot replacement glyphs
}  // namespace

void BiosVideo::set_vector(std::uint8_t vector, std::uint16_t segment, std::uint16_t offset) {
    // An interrupt vector is four bytes in segment 0, offset first and then segment. Vector 43h is
    // at 010Ch.
    memory_.write16(0, static_cast<std::uint16_t>(vector * 4), offset);
    memory_.write16(0, static_cast<std::uint16_t>(vector * 4 + 2), segment);
}

void BiosVideo::install_rom_fonts() {
    auto put = [this](std::uint16_t seg, std::uint16_t off, std::span<const std::uint8_t> bytes) {
        memory_.write_block(seg, off, bytes);
    };
    // The system ROM holds the lower 128 characters for each adapter, 1024 bytes. A CGA gets no
    // more than this: draw_glyph takes its upper half through vector 1Fh, which is left alone
    // here.
    put(rom_font::system_segment, rom_font::system_offset_8x8, std::span(rom_font_8x8).first(128 * 8));
    if (card_.adapter() == Adapter::cga) return;
    // The video ROM's signature: 55h AAh and its length in 512-byte blocks.
    memory_.write8(rom_font::segment, 0, 0x55);
    memory_.write8(rom_font::segment, 1, 0xAA);
    // 40h blocks of 512 bytes make 32 KiB.
    memory_.write8(rom_font::segment, 2, 0x40);
    memory_.write8(rom_font::segment, alternate_table, 0x00);
    put(rom_font::segment, rom_font::offset_8x8, rom_font_8x8);
    put(rom_font::segment, rom_font::offset_8x14, rom_font_8x14);
    put(rom_font::segment, rom_font::offset_8x16, rom_font_8x16);
    set_vector(0x1F, rom_font::segment, rom_font::offset_8x8_upper);
    // Vector 43h covers all 256 characters, whereas 1Fh points at the upper 128. On an EGA or VGA
    // draw_glyph uses 43h alone.
    set_vector(0x43, rom_font::segment, rom_font::offset_8x8);
}

bool BiosVideo::set_graphics_mode(const VideoMode& m, bool keep_memory) {
    if ((memory_.read16(bda::segment, bda::equipment_word) & bda::equipment_video_mask) ==
        bda::equipment_video_mono)
        return false;  // the monochrome display shows no colour graphics
    // The data area comes first, since the controller writes further down take their port from it.
    memory_.write8(bda::segment, bda::video_mode, m.number);
    memory_.write16(bda::segment, bda::columns, m.columns);
    memory_.write16(bda::segment, bda::page_size, m.page_size);
    memory_.write16(bda::segment, bda::page_start, 0);
    memory_.write8(bda::segment, bda::active_page, 0);
    // The slots are cleared directly, not through set_cursor_position, so no cursor address goes
    // to the controller.
    for (std::uint8_t p = 0; p < cursor_slots; ++p) memory_.write16(bda::segment, cursor_slot(p), 0);
    memory_.write16(bda::segment, bda::crtc_base, colour_crtc_base);
    // Modes 4 to 6 have CGA settings of their own; the others share the value of 80-column colour
    // text.
    const std::uint8_t mode_control = m.number == 4   ? 0x2A
                                      : m.number == 5 ? 0x2E
                                      : m.number == 6 ? 0x1E
                                                      : 0x29;
    // 30h gives modes 4 and 5 the intense cyan, magenta and white palette. In mode 6 the low four
    // bits are the foreground, here 15, white.
    const std::uint8_t palette = m.number == 6 ? 0x3F : m.number <= 5 ? 0x30 : 0x00;
    memory_.write8(bda::segment, bda::mode_control, mode_control);
    memory_.write8(bda::segment, bda::palette, palette);
    memory_.write8(bda::segment, bda::rows_minus_one, static_cast<std::uint8_t>(m.rows - 1));
    card_.load_mode(m, !keep_memory);
    ports_.out(colour_crtc_base + crtc_mode_control_offset, mode_control);
    ports_.out(colour_crtc_base + crtc_colour_select_offset, palette);
    crtc_write(crtc_start_high, 0);
    crtc_write(crtc_start_low, 0);
    // draw_glyph needs both of these on an EGA or VGA: the height to step through the glyphs and
    // the vector to find them. On a CGA it uses a fixed height of 8.
    if (card_.adapter() != Adapter::cga) {
        memory_.write16(bda::segment, bda::char_height, m.char_height);
        set_vector(0x43, rom_font::segment, font_offset(m.char_height));
    }
    return true;
}

std::uint16_t BiosVideo::graphics_page_offset(std::uint8_t page) const {
    const VideoMode* g = graphics_mode();
    // Modes that are not planar have a single page at offset 0.
    if (g == nullptr || g->kind != ModeKind::planar) return 0;
    // A page the mode lacks falls back to the displayed one. With a page size of 2000h, page 2
    // starts at 4000h.
    return page < g->pages ? static_cast<std::uint16_t>(page * g->page_size) : page_start(video_mode().page);
}

void BiosVideo::write_pixel(std::uint8_t page, std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
    // service passes 0Ch and 0Dh on in any mode, so the test for a graphics mode is made here. In
    // a text mode a write does nothing and a read gives 0.
    if (graphics_mode() == nullptr) return;
    card_.put_pixel(graphics_page_offset(page), x, y, colour);
}

std::uint8_t BiosVideo::read_pixel(std::uint8_t page, std::uint16_t x, std::uint16_t y) const {
    if (graphics_mode() == nullptr) return 0;
    return card_.get_pixel(graphics_page_offset(page), x, y);
}

// A character cell of a graphics mode: the glyph's rows from the set the
// vectors point at, each pixel of the cell in the colour or colour 0, or
// with bit 7 of the colour the glyph's pixels XORed on.
void BiosVideo::draw_glyph(std::uint16_t page_offset, CursorPosition at, std::uint8_t code,
                           std::uint8_t colour) {
    const VideoMode* g = graphics_mode();
    if (g == nullptr) return;
    const bool cga = card_.adapter() == Adapter::cga;
    // The height comes from memory that a program can write, so a zero there counts as one line.
    const unsigned height = cga ? 8u : std::max(1u, unsigned{memory_.read8(bda::segment, bda::char_height)});
    std::uint16_t seg = 0, off = 0;
    // A CGA's characters come from two places: codes below 80h from the system ROM, the others
    // from the table at vector 1Fh.
    if (cga && code < 0x80) {
        seg = rom_font::system_segment;
        off = static_cast<std::uint16_t>(rom_font::system_offset_8x8 + code * 8u);
    } else {
        const std::uint16_t vector = cga ? 0x1F * 4 : 0x43 * 4;
        off = memory_.read16(0, vector);
        seg = memory_.read16(0, static_cast<std::uint16_t>(vector + 2));
        // The CGA's table begins at character 80h, so code 81h is 8 bytes into it. On the other
        // adapters, code 41h with a height of 14 is 65 x 14 = 910 bytes in.
        off = static_cast<std::uint16_t>(off + (cga ? code - 0x80u : code) * height);
    }
    // In the chained mode all eight bits are the colour, so bit 7 cannot ask for XOR there.
    const bool xor_on = (colour & 0x80) != 0 && g->kind != ModeKind::chained;
    const unsigned x0 = at.column * 8u;
    const unsigned y0 = at.row * height;
    for (unsigned r = 0; r < height; ++r) {
        const std::uint8_t bits = memory_.read8(seg, static_cast<std::uint16_t>(off + r));
        for (unsigned x = 0; x < 8; ++x) {
            // Bit 7 of a glyph row is its leftmost pixel.
            const bool on = ((bits >> (7 - x)) & 1u) != 0;
            // With XOR the background pixels keep what is on the screen; otherwise they are
            // painted in colour 0, which erases the cell's old contents.
            if (xor_on && !on) continue;
            card_.put_pixel(page_offset, x0 + x, y0 + r, on ? colour : std::uint8_t{0});
        }
    }
}

void BiosVideo::graphics_teletype(std::uint8_t page, std::uint8_t character, std::uint8_t colour) {
    // All moves are made on this copy and stored once at the end. The bell returns early because
    // it moves nothing.
    auto at = cursor_position(page);
    const auto last_row = static_cast<std::uint8_t>(rows() - 1);
    auto feed = [&] {
        if (at.row < last_row) {
            ++at.row;
        } else {
            // graphics_scroll works on the displayed page, which is also the page that service
            // passes in. The row stays the last one, and the new line takes colour 0 whatever the
            // text colour is.
            graphics_scroll(true, 1, 0, {0, 0, last_row, static_cast<std::uint8_t>(columns() - 1)});
        }
    };
    switch (character) {
    case bell:
        ring_bell();
        return;
    case backspace:
        if (at.column > 0) --at.column;
        break;
    case carriage_return:
        at.column = 0;
        break;
    case line_feed_code:
        feed();
        break;
    default:
        draw_glyph(graphics_page_offset(page), at, character, colour);
        if (at.column + 1u < columns()) {
            ++at.column;
        } else {
            at.column = 0;
            feed();
        }
        break;
    }
    set_cursor_position(page, at.row, at.column);
}

// Scrolling a rectangle of cells: their pixel rows move by whole cells, and
// the cells left behind take the colour.
void BiosVideo::graphics_scroll(bool up, std::uint8_t lines, std::uint8_t colour, ScreenRect rect) {
    const VideoMode* g = graphics_mode();
    if (g == nullptr) return;
    const auto last_row = static_cast<std::uint8_t>(rows() - 1);
    const auto last_column = static_cast<std::uint8_t>(columns() - 1);
    if (rect.bottom > last_row) rect.bottom = last_row;
    if (rect.right > last_column) rect.right = last_column;
    if (rect.top > rect.bottom || rect.left > rect.right) return;
    const unsigned height = rect.bottom - rect.top + 1u;
    const unsigned shift = (lines == 0 || lines >= height) ? height : lines;
    // The same height that draw_glyph uses, so that the cells moved are the cells drawn.
    const unsigned cell = card_.adapter() == Adapter::cga
                              ? 8u
                              : std::max(1u, unsigned{memory_.read8(bda::segment, bda::char_height)});
    const std::uint16_t page = graphics_page_offset(video_mode().page);
    auto planes = card_.planes_for_writing();

    // One pixel row of the rectangle: where its bytes are, and how many.
    struct Span {
        // Says which of the two stores the other fields refer to: the card's planes or the memory
        // at B800h.
        bool planes;
        std::uint32_t at;  // index into the planes, or offset at B800h
        std::uint32_t bytes;
    };
    auto span_of = [&](unsigned y) -> Span {
        switch (g->kind) {
        case ModeKind::planar: {
            const std::uint32_t a = page + y * (g->width / 8u) + rect.left;
            return {true, 4 * a, 4u * (rect.right - rect.left + 1u)};
        }
        case ModeKind::chained: {
            // A cell is 8 pixels wide and each pixel has an address of its own, so n is a multiple
            // of 8 and the run starts in plane 0.
            const std::uint32_t n = y * 320u + rect.left * 8u;
            return {true, 4 * n, 4u * 8u * (rect.right - rect.left + 1u)};
        }
        default: {
            const unsigned per_cell = g->kind == ModeKind::cga_four_colour ? 2u : 1u;
            return {false, (y & 1u) * 0x2000u + (y >> 1) * 80u + rect.left * per_cell,
                    per_cell * (rect.right - rect.left + 1u)};
        }
        }
    };
    std::array<std::uint8_t, 4 * 8 * 80> row{};
    auto move = [&](unsigned to, unsigned from) {
        const Span s = span_of(from), d = span_of(to);
        if (s.planes) {
            // Rows and character height come from the data area and may describe lines beyond the
            // planes; such a line is skipped.
            if (s.at + s.bytes > planes.size() || d.at + d.bytes > planes.size()) return;
            std::memmove(planes.data() + d.at, planes.data() + s.at, s.bytes);
        } else {
            const auto buffer = std::span(row).first(s.bytes);
            memory_.read_block(colour_segment, static_cast<std::uint16_t>(s.at), buffer);
            memory_.write_block(colour_segment, static_cast<std::uint16_t>(d.at), buffer);
        }
    };
    auto fill = [&](unsigned y) {
        const Span d = span_of(y);
        switch (g->kind) {
        case ModeKind::planar: {
            if (d.at + d.bytes > planes.size()) return;
            // The byte for plane i mod 4 is all ones if that bit of the colour is set. Colour 5
            // fills planes 0 and 2 and clears 1 and 3.
            for (std::uint32_t i = 0; i < d.bytes; ++i)
                planes[d.at + i] = ((unsigned{colour} >> (i & 3u)) & 1u) != 0 ? 0xFF : 0x00;
            break;
        }
        case ModeKind::chained:
            if (d.at + d.bytes > planes.size()) return;
            // A pixel's low two address bits choose the plane and the rest the address, so groups
            // of four pixels lie 16 bytes apart: pixel 5 of the row is at d.at + 17. The bytes
            // between are not used by the picture and stay as they are.
            for (std::uint32_t i = 0; i < d.bytes / 4; ++i) planes[d.at + (i & ~3u) * 4 + (i & 3u)] = colour;
            break;
        default: {
            // Four pixels of two bits share a byte, and multiplying by 55h repeats the colour in
            // each: colour 2 gives AAh. With two colours a byte is eight equal pixels.
            const std::uint8_t pattern = g->kind == ModeKind::cga_four_colour
                                             ? static_cast<std::uint8_t>((colour & 3u) * 0x55u)
                                             : static_cast<std::uint8_t>((colour & 1u) != 0 ? 0xFF : 0x00);
            memory_.fill(colour_segment, static_cast<std::uint16_t>(d.at), d.bytes, pattern);
            break;
        }
        }
    };
    if (up) {
        // The rows of cells are taken in the direction that reads each before it is overwritten,
        // as in scroll.
        for (unsigned r = rect.top; r + shift <= rect.bottom; ++r)
            for (unsigned y = 0; y < cell; ++y) move(r * cell + y, (r + shift) * cell + y);
        for (unsigned r = rect.bottom + 1 - shift; r <= rect.bottom; ++r)
            for (unsigned y = 0; y < cell; ++y) fill(r * cell + y);
    } else {
        // The pixel lines inside a cell may still run downwards, since source and target are at
        // least one whole cell apart.
        for (unsigned r = rect.bottom; r >= rect.top + shift; --r)
            for (unsigned y = 0; y < cell; ++y) move(r * cell + y, (r - shift) * cell + y);
        for (unsigned r = rect.top; r < rect.top + shift; ++r)
            for (unsigned y = 0; y < cell; ++y) fill(r * cell + y);
    }
}

// 0Bh in the graphics modes. BH = 0: the background (colour 0) and the
// border; BL bit 4 is the intensity of the CGA palette's colours. BH = 1:
// the CGA palette, 0 green, red and brown, 1 cyan, magenta and white.
void BiosVideo::set_cga_palette(std::uint8_t bh, std::uint8_t bl) {
    // The starting value comes from the data area because the colour select port can only be
    // written.
    std::uint8_t value = memory_.read8(bda::segment, bda::palette);
    if (bh == 0)
        value = static_cast<std::uint8_t>((value & 0x20) | (bl & 0x1F));
    else if (bh == 1)
        value = static_cast<std::uint8_t>((value & 0xDF) | ((bl & 1) << 5));
    else
        return;
    memory_.write8(bda::segment, bda::palette, value);
    ports_.out(colour_crtc_base + crtc_colour_select_offset, value);
    // A CGA takes its colours from the register just written, so it is done here.
    if (card_.adapter() == Adapter::cga) return;
    const VideoMode* g = graphics_mode();
    // The EGA/VGA's palette registers stand in for the CGA's colour select:
    // colour 0 and the border are the background in the 16-colour form
    // (bit 3 of the CGA colour becomes bit 4, the intensity).
    const auto background = static_cast<std::uint8_t>((value & 0x07) | ((value & 0x08) << 1));
    // The new form of background 9, intense blue, is 11h. With BH = 1 the background has not
    // changed and is left alone.
    if (bh == 0) {
        card_.set_attribute(0, background);
        card_.set_attribute(attr::overscan, background);
    }
    if (g != nullptr && g->kind == ModeKind::cga_four_colour) {
        const std::uint8_t intensity = (value & 0x10) != 0 ? 0x10 : 0x00;
        // The three colours are two apart: from 2 they are 2, 4, 6 (green, red, brown), from 3
        // they are 3, 5, 7 (cyan, magenta, white), each with 10h added when intense.
        const std::uint8_t first = (value & 0x20) != 0 ? 3 : 2;
        for (std::uint8_t i = 1; i <= 3; ++i)
            card_.set_attribute(i, static_cast<std::uint8_t>(intensity | (first + 2 * (i - 1))));
    }
    card_.palette_on();
}

// 10h: the palette registers (EGA and VGA) and the DAC (VGA).
void BiosVideo::palette_service(Registers& regs) {
    // The CGA has neither palette registers nor a DAC, so the call returns with the registers
    // unchanged.
    if (card_.adapter() == Adapter::cga) return;
    const bool vga = card_.adapter() == Adapter::vga;
    switch (regs.al()) {
    case 0x00:
        // Numbers from 16 up are not palette entries, and writing them would alter the
        // controller's mode or overscan.
        if (regs.bl() < 16) card_.set_attribute(regs.bl(), regs.bh());
        break;
    case 0x01:
        card_.set_attribute(attr::overscan, regs.bh());
        break;
    case 0x02:
        // The table at ES:DX is 17 bytes: the sixteen palette entries, then the border.
        for (std::uint8_t i = 0; i < 17; ++i)
            card_.set_attribute(i < 16 ? i : attr::overscan,
                                memory_.read8(regs.es, static_cast<std::uint16_t>(regs.dx + i)));
        break;
    case 0x03: {
        const std::uint8_t mode = card_.attribute(attr::mode_control);
        // Bit 3 chooses what attribute bit 7 does in text: blinking for BL = 1, a bright
        // background for BL = 0. Other values are ignored.
        if (regs.bl() <= 1)
            card_.set_attribute(attr::mode_control,
                                static_cast<std::uint8_t>(regs.bl() != 0 ? (mode | 0x08) : (mode & ~0x08)));
        break;
    }
    case 0x07:
        // The controller has 21 registers, 0 to 20. An EGA's cannot be read, so the functions that
        // read them back answer on a VGA alone.
        if (vga && regs.bl() < 21) regs.set_bh(card_.attribute(regs.bl()));
        break;
    case 0x08:
        if (vga) regs.set_bh(card_.attribute(attr::overscan));
        break;
    case 0x09:
        if (!vga) break;
        for (std::uint8_t i = 0; i < 17; ++i)
            memory_.write8(regs.es, static_cast<std::uint16_t>(regs.dx + i),
                           card_.attribute(i < 16 ? i : attr::overscan));
        break;
    case 0x10:
        // Red is in DH, green in CH and blue in CL; 15h returns them in the same places.
        if (vga) card_.set_dac(regs.bl(), {regs.dh(), regs.ch(), regs.cl()});
        break;
    case 0x12:
        if (!vga) break;
        // The block stops at the last DAC entry instead of wrapping to 0: BX = 250 with CX = 10
        // sets 250 to 255. Each entry takes three bytes at ES:DX.
        for (std::uint16_t i = 0; i < regs.cx && regs.bx + i < 256; ++i) {
            const auto at = static_cast<std::uint16_t>(regs.dx + 3 * i);
            card_.set_dac(
                static_cast<std::uint8_t>(regs.bx + i),
                {memory_.read8(regs.es, at), memory_.read8(regs.es, static_cast<std::uint16_t>(at + 1)),
                 memory_.read8(regs.es, static_cast<std::uint16_t>(at + 2))});
        }
        break;
    case 0x13: {
        if (!vga) break;
        const std::uint8_t mode = card_.attribute(attr::mode_control);
        // BL = 0 chooses the division into pages, BL = 1 a page within it. Page 2 is stored as 08h
        // when there are four pages and as 02h when there are sixteen, so the division should be
        // set first.
        if (regs.bl() == 0) {
            card_.set_attribute(attr::mode_control,
                                static_cast<std::uint8_t>((mode & 0x7F) | ((regs.bh() & 1) << 7)));
        } else if (regs.bl() == 1) {
            // Four pages of 64 colours (bits 2-3 of the colour select), or
            // sixteen of 16 (bits 0-3).
            const auto page = (mode & 0x80) != 0 ? static_cast<std::uint8_t>(regs.bh() & 0x0F)
                                                 : static_cast<std::uint8_t>((regs.bh() & 0x03) << 2);
            card_.set_attribute(attr::colour_select, page);
        }
        break;
    }
    case 0x15: {
        if (!vga) break;
        const Dac6 c = card_.dac(regs.bl());
        regs.set_dh(c.r);
        regs.set_ch(c.g);
        regs.set_cl(c.b);
        break;
    }
    case 0x17:
        if (!vga) break;
        // The reverse of 12h, with the same layout in memory and the same stop at entry 255.
        for (std::uint16_t i = 0; i < regs.cx && regs.bx + i < 256; ++i) {
            const Dac6 c = card_.dac(static_cast<std::uint8_t>(regs.bx + i));
            const auto at = static_cast<std::uint16_t>(regs.dx + 3 * i);
            memory_.write8(regs.es, at, c.r);
            memory_.write8(regs.es, static_cast<std::uint16_t>(at + 1), c.g);
            memory_.write8(regs.es, static_cast<std::uint16_t>(at + 2), c.b);
        }
        break;
    case 0x1A: {
        if (!vga) break;
        const std::uint8_t mode = card_.attribute(attr::mode_control);
        const std::uint8_t select = card_.attribute(attr::colour_select);
        // Undoes the shift made by 13h: with four pages a stored 08h is reported as page 2.
        regs.set_bl(static_cast<std::uint8_t>(mode >> 7));
        regs.set_bh((mode & 0x80) != 0 ? static_cast<std::uint8_t>(select & 0x0F)
                                       : static_cast<std::uint8_t>((select >> 2) & 0x03));
        break;
    }
    default:
        // An unknown subfunction leaves before palette_on, so it does not touch the card at all.
        return;
    }
    card_.palette_on();
}

// A text mode's rows for a cell height: the scan lines over the height
// (a VGA's 400 lines: 50 rows of 8, 28 of 14, 25 of 16; an EGA's 350: 43 or 25).
void BiosVideo::set_text_rows(std::uint8_t cell_height) {
    // The row count is derived from the scan lines of a colour text mode, so the other modes and
    // the CGA are left as they are.
    if (graphics_mode() != nullptr || card_.adapter() == Adapter::cga) return;
    if (memory_.read8(bda::segment, bda::video_mode) == mono_text_mode) return;
    const unsigned lines = card_.mode().scan_lines;
    // The division drops a partial row: 350 lines of 8 give 43. The callers pass 8, 14 or 16, and
    // zero is not allowed.
    const auto rows_now = static_cast<std::uint8_t>(lines / cell_height);
    memory_.write8(bda::segment, bda::rows_minus_one, static_cast<std::uint8_t>(rows_now - 1));
    memory_.write16(bda::segment, bda::char_height, cell_height);
    const unsigned bytes = rows_now * columns() * 2u;
    // The page is rounded up to a multiple of 256 bytes: 50 rows of 80 need 8000 and get 8192.
    // This moves the start of each page after the first.
    memory_.write16(bda::segment, bda::page_size, static_cast<std::uint16_t>((bytes + 0xFFu) & ~0xFFu));
    // The low five bits of register 9 hold the cell height less one, 0Fh for 16 lines; the upper
    // three serve other purposes and are kept.
    crtc_write(0x09, static_cast<std::uint8_t>((card_.crtc().reg(0x09) & 0xE0) | (cell_height - 1)));
}

// 11h: the character sets.
void BiosVideo::font_service(Registers& regs) {
    if (card_.adapter() == Adapter::cga) return;
    const std::uint8_t rows_code = regs.bl();
    // In graphics modes a font change is a matter of the data area and vector 43h. Glyphs already
    // on the screen stay, and the next draw_glyph uses the new values.
    auto graphics_rows = [&](unsigned height) {
        const unsigned n = rows_code == 1 ? 14 : rows_code == 2 ? 25 : rows_code == 3 ? 43 : regs.dl() + 1u;
        memory_.write8(bda::segment, bda::rows_minus_one, static_cast<std::uint8_t>(n - 1));
        memory_.write16(bda::segment, bda::char_height, static_cast<std::uint16_t>(height));
    };
    switch (regs.al()) {
    case 0x01:
    case 0x11:
        set_text_rows(14);
        break;
    case 0x02:
    case 0x12:
        set_text_rows(8);
        break;
    case 0x04:
    case 0x14:
        // The 8x16 set belongs to the VGA, so an EGA ignores the request.
        if (card_.adapter() == Adapter::vga) set_text_rows(16);
        break;
    case 0x20:
        set_vector(0x1F, regs.es, regs.bp);
        break;
    case 0x21:
        set_vector(0x43, regs.es, regs.bp);
        // CX is the number of bytes in a glyph. It has to match the program's table, because
        // draw_glyph multiplies the character code by it.
        graphics_rows(regs.cx);
        break;
    case 0x22:
        set_vector(0x43, rom_font::segment, rom_font::offset_8x14);
        graphics_rows(14);
        break;
    case 0x23:
        set_vector(0x43, rom_font::segment, rom_font::offset_8x8);
        graphics_rows(8);
        break;
    case 0x24:
        if (card_.adapter() != Adapter::vga) break;
        set_vector(0x43, rom_font::segment, rom_font::offset_8x16);
        graphics_rows(16);
        break;
    case 0x30: {
        std::uint16_t seg = rom_font::segment, off = 0;
        switch (regs.bh()) {
        case 0x00:
        case 0x01: {
            // These two report what the vectors hold now, so a font the program has installed
            // itself is found as well.
            const std::uint16_t vector = regs.bh() == 0 ? 0x1F * 4 : 0x43 * 4;
            off = memory_.read16(0, vector);
            seg = memory_.read16(0, static_cast<std::uint16_t>(vector + 2));
            break;
        }
        case 0x02:
            off = rom_font::offset_8x14;
            break;
        case 0x03:
            off = rom_font::offset_8x8;
            break;
        case 0x04:
            off = rom_font::offset_8x8_upper;
            break;
        case 0x06:
            if (card_.adapter() != Adapter::vga) return;
            off = rom_font::offset_8x16;
            break;
        case 0x05:
        case 0x07:
            off = alternate_table;
            break;
        default:
            // An unknown set leaves ES, BP, CX and DL as the caller had them.
            return;
        }
        regs.es = seg;
        regs.bp = off;
        // This is the cell height in use, not that of the set asked for: asking for the 8x8 set on
        // a screen with 16-line cells gives 16. DL is the last row, 24 for 25 rows.
        regs.cx = memory_.read16(bda::segment, bda::char_height);
        regs.set_dl(memory_.read8(bda::segment, bda::rows_minus_one));
        break;
    }
    default:
        break;
    }
}

}  // namespace qbcall::machine
