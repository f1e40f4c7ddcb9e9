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

#include <array>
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

// The text screen's rows as their character bytes, trailing blanks removed:
// those the display shows, or those of one text page.
std::vector<std::string> screen_rows(const machine::Machine& machine);
std::vector<std::string> page_rows(const machine::Machine& machine, std::uint8_t page);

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
    std::uint16_t rows() const { return rows_; }  // 25, or the graphics mode's 30, 43, 60
    std::uint16_t cursor_row();
    std::uint16_t cursor_column();

    void locate(std::uint16_t row, std::uint16_t column);
    void set_cursor_visible(bool visible);
    void set_cursor_shape(std::uint8_t start, std::uint8_t stop);
    // CLS 0 blanks the whole screen, CLS 2 the text viewport; plain CLS the
    // viewport VIEW PRINT set, or the whole screen when none is set. The
    // cursor goes to the viewport's top left.
    enum class Clear { default_, screen, viewport };
    void cls(Clear what = Clear::default_);
    void color(int foreground, int background);
    int foreground() const { return attribute_ & 0x8F; }
    // In the graphics modes characters are drawn through the BIOS (INT 10h
    // function 09h) as glyphs in this colour, the rest of the cell in
    // colour 0, and scrolling and clearing fill with colour 0. DOS's
    // console (the library's printing routines) draws in it too.
    void set_graphics_colour(std::uint8_t colour);
    bool graphics() const { return graphics_; }
    std::uint8_t attribute() const { return attribute_; }
    void beep();

    // Text pages (pages.cpp). Output goes to the active page, the display
    // shows the visible one (the BIOS's displayed page).
    std::uint8_t active_page() const { return active_page_; }
    void set_active_page(std::uint8_t page);
    std::uint8_t pages() const { return 8; }
    // VIEW PRINT top TO bottom: PRINT scrolls those rows, CLS 2 clears them.
    void set_view(std::uint16_t top, std::uint16_t bottom);
    void reset_view();
    std::uint16_t view_top() const { return view_top_; }
    std::uint16_t view_bottom() const { return view_bottom_; }
    // A mode change through the BIOS (WIDTH): a cleared screen, page 0
    // active and shown, the viewport reset; false if the BIOS refused it.
    bool set_mode(std::uint8_t mode);
    // The cell of the active page at row, column (1-based).
    machine::CharAttr cell(std::uint16_t row, std::uint16_t column);

    // The soft keys (keys.cpp): KEY n, text$ and the key line KEY ON shows
    // on row 25. Soft keys 1-10 are F1-F10, 11 and 12 F11 and F12.
    static constexpr std::size_t soft_key_count = 12;
    void set_soft_key(std::size_t key, std::string text);  // key 1..12
    const std::string& soft_key(std::size_t key) const { return soft_keys_[key - 1]; }
    void show_key_line(bool on);
    bool key_line_shown() const { return key_line_; }
    void draw_key_line();

    // Keyboard: a key if one is waiting (empty if none), or wait for one.
    // A function key with a soft key text gives that text, a character at a
    // time, instead of its own code.
    std::string poll_key();
    std::string wait_key();                                   // "X" or CHR$(0)+scan for an extended key
    bool key_waiting() const { return !expansion_.empty(); }  // a soft key's text is being read

private:
    void sync_geometry();
    void scroll_up();
    void clear_rows(std::uint16_t top, std::uint16_t bottom);
    bool active_is_displayed() const;
    void write_cell(std::uint16_t row, std::uint16_t column, std::uint8_t ch);
    void draw_glyph(std::uint16_t row, std::uint16_t column, std::uint8_t ch);
    std::uint8_t fill_attribute() const { return graphics_ ? std::uint8_t{0} : attribute_; }
    std::string key_text(std::string key);

    machine::Machine* machine_;
    std::uint16_t row_ = 1;
    std::uint16_t column_ = 1;
    std::uint16_t columns_ = 80;
    std::uint16_t rows_ = 25;
    bool graphics_ = false;
    std::uint8_t graphics_colour_ = 15;
    std::uint16_t view_top_ = 1;
    std::uint16_t view_bottom_ = 24;
    bool view_set_ = false;
    std::uint16_t segment_ = 0xB800;
    std::uint16_t page_ = 0;  // offset of the active page
    std::uint8_t active_page_ = 0;
    std::array<std::string, soft_key_count> soft_keys_{};
    std::string expansion_;  // what is left of a soft key's text
    bool key_line_ = false;
    std::uint8_t attribute_ = 0x07;
    bool pending_wrap_ = false;
};

}  // namespace qbcall::host::basic
