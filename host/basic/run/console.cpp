/*
 * Puts BASIC's screen output and key input on the emulated PC. Rows and columns count from 1 here
 * and from 0 in the BIOS. Output is bracketed: begin_output takes over the mode, page and cursor
 * from the machine, put and newline move a private cursor, and end_output hands it back to the
 * BIOS. Text modes write characters and attributes straight into video memory, while graphics
 * modes draw through the video interrupt. Keys come from the keyboard interrupt, with a queue in
 * front for keys that stand for a longer text.
 */
#include "host/basic/run/console.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "machine/bios_data_area.hpp"
#include "machine/dos/dos.hpp"

namespace qbcall::host::basic {

namespace bda = machine::bda;

namespace {
// The PC BIOS interrupts for video and keyboard. The code asks has_service before raising them, as
// a machine may run without them.
constexpr std::uint8_t video_int = 0x10;
constexpr std::uint8_t keyboard_int = 0x16;
}  // namespace

namespace {

// Reads 25 rows of characters from text memory, skipping the attribute in the second byte of a
// cell. With 80 columns, row 1 begins 160 bytes after start. A column count of 0 or above 132 is
// taken as 80.
std::vector<std::string> rows_from(const machine::Machine& machine, std::uint16_t start) {
    const auto& mem = machine.memory();
    const std::uint16_t equipment = mem.read16(bda::segment, bda::equipment_word);
    const std::uint16_t segment =
        (equipment & bda::equipment_video_mask) == bda::equipment_video_mono ? 0xB000 : 0xB800;
    std::uint16_t columns = mem.read16(bda::segment, bda::columns);
    if (columns == 0 || columns > 132) columns = 80;
    std::vector<std::string> rows;
    for (std::uint16_t r = 0; r < 25; ++r) {
        std::string row;
        for (std::uint16_t c = 0; c < columns; ++c)
            row += static_cast<char>(
                mem.read8(segment, static_cast<std::uint16_t>(start + (r * columns + c) * 2)));
        for (auto& ch : row)
            if (ch == '\0') ch = ' ';
        // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
        // is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

std::vector<std::string> screen_rows(const machine::Machine& machine) {
    return rows_from(machine, machine.displayed_start());
}

// A page begins at its number times the BIOS page size: page 2 with pages of 4096 bytes starts at
// 8192. It need not be the page on display.
std::vector<std::string> page_rows(const machine::Machine& machine, std::uint8_t page) {
    const auto size = machine.memory().read16(bda::segment, bda::page_size);
    return rows_from(machine, static_cast<std::uint16_t>(page * size));
}

Console::Console(machine::Machine& machine) : machine_(&machine) {
    sync_geometry();
}

// Read afresh instead of kept, because a program can change the mode or page size through the
// machine between two outputs.
void Console::sync_geometry() {
    auto& mem = machine_->memory();
    const std::uint16_t equipment = mem.read16(bda::segment, bda::equipment_word);
    segment_ = (equipment & bda::equipment_video_mask) == bda::equipment_video_mono ? 0xB000 : 0xB800;
    columns_ = mem.read16(bda::segment, bda::columns);
    if (columns_ == 0 || columns_ > 132) columns_ = 80;
    page_ = static_cast<std::uint16_t>(active_page_ * mem.read16(bda::segment, bda::page_size));
    const std::uint8_t mode = mem.read8(bda::segment, bda::video_mode);
    // Modes 0 to 3 and 7 are the text modes.
    graphics_ = mode > 3 && mode != 7;
    rows_ = 25;
    if (graphics_) {
        // The BIOS holds the last row's number, so 29 means 30 rows. A count outside 25 to 60
        // leaves the 25 set above.
        const unsigned rows = mem.read8(bda::segment, bda::rows_minus_one) + 1u;
        if (rows >= 25 && rows <= 60) rows_ = static_cast<std::uint16_t>(rows);
    }
}

bool Console::active_is_displayed() const {
    return machine_->memory().read8(bda::segment, bda::active_page) == active_page_;
}

std::uint16_t Console::cursor_row() {
    begin_output();
    return row_;
}

// While a wrap is pending, column_ is one past the edge, 81 on an 80-column screen; the caller is
// told 80.
std::uint16_t Console::cursor_column() {
    begin_output();
    return column_ > columns_ ? columns_ : column_;
}

// Has to come before put, since DOS or a called routine may have moved the cursor. Function 03h
// returns the row in DH and the column in DL; without a video BIOS the same pair is read from the
// page's word in the BIOS data area.
void Console::begin_output() {
    sync_geometry();
    std::uint8_t r = 0;
    std::uint8_t c = 0;
    if (machine_->has_service(video_int)) {
        machine::Registers regs;
        regs.ax = 0x0300;
        regs.bx = static_cast<std::uint16_t>(active_page_ << 8);
        machine_->interrupt(video_int, regs);
        r = regs.dh();
        c = regs.dl();
    } else {
        const std::uint16_t pos = machine_->memory().read16(
            bda::segment, static_cast<std::uint16_t>(bda::cursor_positions + 2 * active_page_));
        r = static_cast<std::uint8_t>(pos >> 8);
        c = static_cast<std::uint8_t>(pos);
    }
    const auto row = static_cast<std::uint16_t>(r + 1);
    const auto column = static_cast<std::uint16_t>(c + 1);
    // A line filled to its last column wraps only when the next character
    // comes; the BIOS cursor meanwhile stays on the last column.
    const bool still_pending = pending_wrap_ && row == row_ && column == columns_;
    // The pending wrap holds only if the cursor is still where end_output left it; a cursor moved
    // elsewhere cancels it. Positions outside the screen are pulled back to its edge.
    row_ = row > rows_ ? rows_ : row;
    column_ = column > columns_ ? columns_ : column;
    if (still_pending) column_ = static_cast<std::uint16_t>(columns_ + 1);
    pending_wrap_ = false;
}

// Gives the private cursor to the BIOS with function 02h. After a full 80-column row column_ is
// 81: the BIOS gets 79, its last column, and pending_wrap_ remembers the difference.
void Console::end_output() {
    pending_wrap_ = column_ > columns_;
    const auto r = static_cast<std::uint8_t>(row_ - 1);
    const auto c = static_cast<std::uint8_t>((pending_wrap_ ? columns_ : column_) - 1);
    if (machine_->has_service(video_int)) {
        machine::Registers regs;
        regs.ax = 0x0200;
        regs.bx = static_cast<std::uint16_t>(active_page_ << 8);
        regs.dx = static_cast<std::uint16_t>((r << 8) | c);
        machine_->interrupt(video_int, regs);
    } else {
        machine_->memory().write16(bda::segment,
                                   static_cast<std::uint16_t>(bda::cursor_positions + 2 * active_page_),
                                   static_cast<std::uint16_t>((r << 8) | c));
    }
}

// DOS gets the colour too, so that its own teletype output matches PRINT's.
void Console::set_graphics_colour(std::uint8_t colour) {
    graphics_colour_ = colour;
    machine_->dos().set_teletype_colour(colour);
}

// Function 09h draws at the BIOS cursor without moving it, so function 02h has to place the cursor
// first. The cursor is left on this glyph until end_output sets it again.
void Console::draw_glyph(std::uint16_t row, std::uint16_t column, std::uint8_t ch) {
    if (!machine_->has_service(video_int)) return;
    machine::Registers regs;
    regs.ax = 0x0200;
    regs.bx = static_cast<std::uint16_t>(active_page_ << 8);
    regs.dx = static_cast<std::uint16_t>(((row - 1) << 8) | (column - 1));
    machine_->interrupt(video_int, regs);
    regs.ax = static_cast<std::uint16_t>(0x0900 | ch);
    regs.bx = static_cast<std::uint16_t>((active_page_ << 8) | graphics_colour_);
    regs.cx = 1;
    machine_->interrupt(video_int, regs);
}

void Console::write_cell(std::uint16_t row, std::uint16_t column, std::uint8_t ch) {
    if (graphics_) {
        draw_glyph(row, column, ch);
        return;
    }
    // A cell takes two bytes, so on 80 columns row 2, column 1 lies 160 bytes into the page.
    const auto offset = static_cast<std::uint16_t>(page_ + ((row - 1) * columns_ + (column - 1)) * 2);
    auto& mem = machine_->memory();
    mem.write8(segment_, offset, ch);
    mem.write8(segment_, static_cast<std::uint16_t>(offset + 1), attribute_);
}

// Works on the private cursor alone, so callers put begin_output before it and end_output after
// it. A line feed is not among the acting characters and is drawn as a glyph.
void Console::put(std::string_view text) {
    // PRINT acts on a few control characters; the others show as their glyphs.
    auto acts = [](char ch) {
        return static_cast<unsigned char>(ch) <= '\r' && (ch == '\a' || ch == '\r' || ch == '\t');
    };
    // A run of glyphs goes into the video buffer as one block, as far as the
    // row reaches.
    std::array<std::uint8_t, 2 * 132> cells;
    std::size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (acts(ch)) [[unlikely]] {
            ++i;
            if (ch == '\a') {
                beep();
            } else if (ch == '\r') {
                newline();
            } else {
                // Tab stops are columns 9, 17, 25 and so on: columns 1 to 8 go to 9, and column 9
                // goes to 17. The loop also stops at the row's end, so a tab does not wrap.
                const auto stop = static_cast<std::uint16_t>(((column_ - 1) / 8 + 1) * 8 + 1);
                while (column_ < stop && column_ <= columns_) put(" ");
            }
            continue;
        }
        // The wrap is done when another character needs the space. A text that just fills the row
        // therefore scrolls nothing, and a CR after it moves down one row, not two.
        if (column_ > columns_) newline();
        if (graphics_) {
            draw_glyph(row_, column_, static_cast<std::uint8_t>(ch));
            ++column_;
            ++i;
            continue;
        }
        // From column 78 of 80 there is room for 3 cells. The wrap above guarantees at least one,
        // which the do loop relies on.
        const std::size_t room = std::min<std::size_t>(columns_ - column_ + 1u, cells.size() / 2);
        std::size_t n = 0;
        do {
            cells[2 * n] = static_cast<std::uint8_t>(text[i + n]);
            cells[2 * n + 1] = attribute_;
            ++n;
        } while (n < room && i + n < text.size() && !acts(text[i + n]));
        const auto offset = static_cast<std::uint16_t>(page_ + ((row_ - 1) * columns_ + (column_ - 1)) * 2);
        machine_->memory().write_block(segment_, offset, std::span<const std::uint8_t>(cells.data(), 2 * n));
        column_ = static_cast<std::uint16_t>(column_ + n);
        i += n;
    }
}

// On the viewport's last row, or below it, the cursor stays on that last row and the text moves up
// instead.
void Console::newline() {
    column_ = 1;
    if (row_ >= view_bottom_) {
        row_ = view_bottom_;
        scroll_up();
    } else {
        ++row_;
    }
}

// The viewport's rows move up one. The BIOS scrolls only the displayed
// page, so a page being written behind the display is scrolled here.
void Console::scroll_up() {
    if (machine_->has_service(video_int) && active_is_displayed()) {
        machine::Registers regs;
        // Function 06h with AL = 1 scrolls one line. CX holds the top left corner, DX the bottom
        // right, both from 0, and BH the attribute of the freed row.
        regs.ax = 0x0601;
        regs.bx = static_cast<std::uint16_t>(fill_attribute() << 8);
        regs.cx = static_cast<std::uint16_t>((view_top_ - 1) << 8);
        regs.dx = static_cast<std::uint16_t>(((view_bottom_ - 1) << 8) | (columns_ - 1));
        machine_->interrupt(video_int, regs);
        return;
    }
    if (graphics_) {
        // The BIOS scrolls the pixels of the displayed page only; a page
        // drawn behind the display has its last row cleared instead.
        clear_rows(view_bottom_, view_bottom_);
        return;
    }
    auto& mem = machine_->memory();
    const auto row_bytes = static_cast<std::uint16_t>(columns_ * 2);
    // Goes from the top down, so a row is copied upwards before the next step overwrites it.
    for (std::uint16_t r = view_top_; r < view_bottom_; ++r) {
        for (std::uint16_t i = 0; i < row_bytes; ++i) {
            const auto to = static_cast<std::uint16_t>(page_ + (r - 1) * row_bytes + i);
            mem.write8(segment_, to, mem.read8(segment_, static_cast<std::uint16_t>(to + row_bytes)));
        }
    }
    clear_rows(view_bottom_, view_bottom_);
}

void Console::clear_rows(std::uint16_t top, std::uint16_t bottom) {
    if (machine_->has_service(video_int) && active_is_displayed()) {
        machine::Registers regs;
        // AL = 0 makes function 06h blank the whole window instead of scrolling it.
        regs.ax = 0x0600;
        regs.bx = static_cast<std::uint16_t>(fill_attribute() << 8);
        regs.cx = static_cast<std::uint16_t>((top - 1) << 8);
        regs.dx = static_cast<std::uint16_t>(((bottom - 1) << 8) | (columns_ - 1));
        machine_->interrupt(video_int, regs);
        return;
    }
    for (std::uint16_t r = top; r <= bottom; ++r)
        for (std::uint16_t c = 1; c <= columns_; ++c) write_cell(r, c, ' ');
}

// Row and column count from 1 and are not checked here, so the caller has to keep them in range. A
// column within the row also ends a pending wrap.
void Console::locate(std::uint16_t row, std::uint16_t column) {
    sync_geometry();
    pending_wrap_ = false;
    row_ = row;
    column_ = column;
    end_output();
}

// Hiding the cursor sets bit 5 of its start line and keeps the lines, so
// showing it again brings back the shape it had.
void Console::set_cursor_visible(bool visible) {
    if (!machine_->has_service(video_int)) return;
    const std::uint16_t shape = machine_->memory().read16(bda::segment, bda::cursor_shape);
    // The high byte is the start line and the low byte the stop line. Hiding turns 0x0607 into
    // 0x2607, and showing turns it back; 0x2000 has no lines to bring back.
    auto start = static_cast<std::uint8_t>(shape >> 8);
    const auto stop = static_cast<std::uint8_t>(shape);
    if (visible && (start & 0x20) != 0 && (start & 0x1F) == 0 && stop == 0) {
        // Hidden without lines of its own: the adapter's usual shape.
        set_cursor_shape(segment_ == 0xB000 ? 0x0B : 0x06, segment_ == 0xB000 ? 0x0C : 0x07);
        return;
    }
    start = static_cast<std::uint8_t>(visible ? start & 0x1F : start | 0x20);
    set_cursor_shape(start, stop);
}

void Console::set_cursor_shape(std::uint8_t start, std::uint8_t stop) {
    if (!machine_->has_service(video_int)) return;
    machine::Registers regs;
    regs.ax = 0x0100;
    regs.cx = static_cast<std::uint16_t>((start << 8) | stop);
    machine_->interrupt(video_int, regs);
}

void Console::cls(Clear what) {
    sync_geometry();
    // Without a viewport the default clears rows 1 to 25, and with one just the viewport's rows.
    // The key line may have been among the cleared rows, so it is drawn again if it is on.
    if (what == Clear::screen || (what == Clear::default_ && !view_set_))
        clear_rows(1, 25);
    else
        clear_rows(view_top_, view_bottom_);
    if (key_line_) draw_key_line();
    row_ = view_top_;
    column_ = 1;
    end_output();
}

// A negative argument leaves its half of the attribute alone. Foregrounds 16 to 31 are colours 0
// to 15 with blinking, so bit 4 moves to bit 7. From 0x07, foreground 20 and background 1 give
// 0x84 and then 0x94; a foreground below 16 ends the blinking.
void Console::color(int foreground, int background) {
    int attr = attribute_;
    if (foreground >= 0) attr = (attr & 0x70) | (foreground & 0x0F) | ((foreground & 0x10) << 3);
    if (background >= 0) attr = (attr & 0x8F) | ((background & 0x07) << 4);
    attribute_ = static_cast<std::uint8_t>(attr);
}

void Console::beep() {
    if (!machine_->has_service(video_int)) return;
    machine::Registers regs;
    // Teletype output of character 7, which the BIOS sounds instead of drawing.
    regs.ax = 0x0E07;
    machine_->interrupt(video_int, regs);
}

// Returns an empty string when no key waits. Function 01h looks at the next key without taking it
// and reports none in the zero flag, so wait_key is entered when it has something to return at
// once.
std::string Console::poll_key() {
    if (!expansion_.empty()) return wait_key();
    if (!machine_->has_service(keyboard_int)) return {};
    machine::Registers regs;
    regs.ax = 0x0100;
    machine_->interrupt(keyboard_int, regs);
    if (regs.zero) return {};
    return wait_key();
}

std::string Console::wait_key() {
    if (expansion_.empty()) {
        if (!machine_->has_service(keyboard_int)) throw KeyboardExhausted("no keyboard is attached");
        machine::Registers regs;
        regs.ax = 0x0000;
        machine_->interrupt(keyboard_int, regs);
        const char ascii = static_cast<char>(regs.al());
        // The cast matters where char is signed: 0xE0 would compare as -32 and not be recognised.
        if (ascii != 0 && static_cast<std::uint8_t>(ascii) != 0xE0) return std::string(1, ascii);
        // A key without a character becomes two characters, NUL and the scan code: F1 gives NUL
        // and 0x3B. If key_text has a text for it, that text is queued instead.
        const std::string key{'\0', static_cast<char>(regs.ah())};
        expansion_ = key_text(key);
        if (expansion_.empty()) return key;
    }
    // The queue is not empty here. It hands out one character a call, and no new key is read until
    // it is used up.
    std::string one(1, expansion_.front());
    expansion_.erase(0, 1);
    return one;
}

}  // namespace qbcall::host::basic
