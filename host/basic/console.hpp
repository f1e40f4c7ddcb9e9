// BASIC's text output and keyboard input on the modelled PC.
//
// The cursor is the BIOS's: it is read through INT 10h function 03h before
// output and set with function 02h after it, so BASIC's PRINT and the
// library's cursor routines continue from one another. Characters go into the
// text buffer the BIOS data area names, as BASIC's own run-time writes them,
// with the colour of the last COLOR statement; scrolling and clearing use
// INT 10h function 06h. Keys come from INT 16h. Where no BIOS service is
// installed the same steps are done directly on the video buffer and the
// BIOS data area.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.hpp"

namespace qbcall::host::basic {

// The program waited for a key that no source will ever supply.
class KeyboardExhausted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text screen's rows as their character bytes, trailing blanks removed.
std::vector<std::string> screen_rows(const machine::Machine& machine);

class Console {
public:
    explicit Console(machine::Machine& machine);

    // Output at the cursor with the current attribute. CHR$(7) beeps, CHR$(9)
    // moves to the next multiple of 8 columns, CHR$(13) starts a new line.
    void begin_output();  // fetch the cursor from the BIOS
    void put(std::string_view text);
    void newline();
    void end_output();  // hand the cursor back to the BIOS
    void print(std::string_view text) {
        begin_output();
        put(text);
        end_output();
    }

    std::uint16_t row() const { return row_; }        // 1-based
    std::uint16_t column() const { return column_; }  // 1-based
    std::uint16_t width() const { return columns_; }
    std::uint16_t cursor_row();
    std::uint16_t cursor_column();

    void locate(std::uint16_t row, std::uint16_t column);
    void set_cursor_visible(bool visible);
    void cls();
    void color(int foreground, int background);
    int foreground() const { return attribute_ & 0x8F; }
    std::uint8_t attribute() const { return attribute_; }
    void beep();

    // Keyboard: a key if one is waiting (empty if none), or wait for one.
    std::string poll_key();
    std::string wait_key();  // "X" or CHR$(0)+scan for an extended key

private:
    void sync_geometry();
    void scroll_up();
    void write_cell(std::uint16_t row, std::uint16_t column, std::uint8_t ch);

    machine::Machine* machine_;
    std::uint16_t row_ = 1;
    std::uint16_t column_ = 1;
    std::uint16_t columns_ = 80;
    std::uint16_t view_bottom_ = 24;
    std::uint16_t segment_ = 0xB800;
    std::uint16_t page_ = 0;
    std::uint8_t attribute_ = 0x07;
    bool pending_wrap_ = false;
};

}  // namespace qbcall::host::basic
