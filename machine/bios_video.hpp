// The ROM BIOS video service, interrupt 10h, for the text and graphics modes.
//
// Everything it knows it keeps where the BIOS keeps it, in the BIOS data
// area, so a program that reads or writes those fields directly sees the same
// state as one that asks the service:
//
//   0040:0049  video mode (7 = monochrome text, 0-3 = colour text)
//   0040:004A  columns per row        0040:004C  bytes per display page
//   0040:004E  offset of the displayed page
//   0040:0050  cursor of pages 0-7, one word each: column low, row high
//   0040:0060  cursor shape           0040:0062  displayed page
//   0040:0084  rows - 1               0040:0085  character cell height
//
// The buffer is at B000h in mode 7 and at B800h otherwise; page p starts
// p x (page size) bytes in. A cell's offset is page start + (row x columns +
// column) x 2, all 16-bit, so a column one past the last is the first cell
// of the next row. Page numbers are taken modulo 8, the number of cursor
// slots the data area holds.
//
// Functions (AH): 00h set a mode, 01h cursor shape, 02h set cursor,
// 03h read cursor, 05h select the displayed page, 06h/07h scroll the
// displayed page up/down, 08h read character and attribute, 09h write
// character and attribute, 0Ah write character, 0Bh border colour and CGA
// palette, 0Ch/0Dh write and read a pixel, 0Eh teletype output, 0Fh video
// mode, 10h palette registers and DAC (EGA: 00h-03h; VGA: 00h-03h, 07h-09h,
// 10h, 12h, 13h, 15h, 17h, 1Ah), 11h character sets (text rows of 8x14,
// 8x8, 8x16 cells; the graphics modes' INT 43h set; 30h the sets'
// addresses), 12h BL=10h EGA information, 1Ah display combination (VGA).
// Any other function returns the registers as they came.
//
// Graphics modes (machine/video_card.hpp): 04h-06h (all adapters), 0Dh-10h
// (EGA and VGA), 11h-13h (VGA). The character functions draw the glyph of
// the set INT 43h points at (on the CGA the system ROM's 8x8 set for 00h-7Fh
// and INT 1Fh's for 80h-FFh) in the colour BL, the rest of the cell in
// colour 0; with bit 7 of the colour set, in the planar and CGA modes, the
// glyph's pixels are XORed onto the screen instead. Scrolling moves cells'
// pixel rows and fills with the colour BH.
//
// The BIOS programs the display's CRT controller (machine/video.hpp) as it
// goes: selecting a page writes the start address, a cursor move on the
// displayed page the cursor address, a shape the cursor's scan lines, a mode
// set all of these, the mode control and the colour select register, and
// 0Bh the border into the colour select register (0040:0066 keeps a copy).
#pragma once

#include <cstdint>
#include <functional>

#include "machine/registers.hpp"

namespace qbcall::machine {

class Memory;
class PortBus;
class VideoCard;
struct VideoMode;

struct CursorPosition {
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

struct CharAttr {
    std::uint8_t character = 0;
    std::uint8_t attribute = 0;
    friend bool operator==(const CharAttr&, const CharAttr&) = default;
};

// A rectangle of the screen, inclusive, counted from 0.
struct ScreenRect {
    std::uint8_t top = 0;
    std::uint8_t left = 0;
    std::uint8_t bottom = 0;
    std::uint8_t right = 0;
};

struct VideoModeInfo {
    std::uint8_t mode = 0;
    std::uint8_t columns = 0;
    std::uint8_t page = 0;
};

class BiosVideo {
public:
    BiosVideo(Memory& memory, PortBus& ports, VideoCard& card);

    // INT 10h: dispatches on AH.
    void service(Registers& regs);

    // 00h: modes 0 and 1 are 40 x 25 colour text, 2 and 3 80 x 25, 7 the
    // monochrome adapter's 80 x 25, the graphics modes those the colour
    // adapter has; any other mode is refused and changes nothing (false).
    // Page 0 is shown, every cursor goes home, and unless bit 7 of the mode
    // is set the adapter's memory is blanked (text: space, attribute 07h).
    bool set_mode(std::uint8_t mode);
    // Whether the current mode is a graphics mode, and which.
    const VideoMode* graphics_mode() const;
    void set_border(std::uint8_t colour);  // 0Bh, BH = 0: colour 0-15, bit 4 intensity
    void set_cursor_shape(std::uint8_t start_line, std::uint8_t end_line);               // 01h
    void set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column);  // 02h
    CursorPosition cursor_position(std::uint8_t page) const;                             // 03h
    std::uint16_t cursor_shape() const;                                                  // 03h, CX
    void select_active_page(std::uint8_t page);                                          // 05h
    // 06h and 07h: a count of 0, or one of at least the rectangle's height,
    // blanks the whole rectangle in the fill attribute.
    void scroll_up(std::uint8_t lines, std::uint8_t fill_attribute, ScreenRect rect);
    void scroll_down(std::uint8_t lines, std::uint8_t fill_attribute, ScreenRect rect);
    CharAttr read_char_attr(std::uint8_t page) const;                                            // 08h
    void write_char_attr(std::uint8_t page, CharAttr cell, std::uint16_t count);                 // 09h
    void teletype(std::uint8_t page, std::uint8_t character);                                    // 0Eh
    VideoModeInfo video_mode() const;                                                            // 0Fh
    void write_pixel(std::uint8_t page, std::uint16_t x, std::uint16_t y, std::uint8_t colour);  // 0Ch
    std::uint8_t read_pixel(std::uint8_t page, std::uint16_t x, std::uint16_t y) const;          // 0Dh

    // The screen's geometry as the data area gives it.
    std::uint16_t columns() const;
    std::uint16_t rows() const;
    std::uint16_t segment() const;

    // Bell (07h) through the teletype: the speaker beeps. The host sees it
    // as a count and, if it wants, a callback.
    std::uint64_t bells() const { return bells_; }
    void on_bell(std::function<void()> handler) { bell_handler_ = std::move(handler); }

    // The video ROM's character sets in memory and the vectors that point
    // at them (machine/rom_fonts.hpp), as at power-on.
    void install_rom_fonts();

private:
    bool set_graphics_mode(const VideoMode& mode, bool keep_memory);
    void palette_service(Registers& regs);
    void font_service(Registers& regs);
    void set_text_rows(std::uint8_t cell_height);
    void set_cga_palette(std::uint8_t bh, std::uint8_t bl);
    // The graphics modes' character cells.
    void draw_glyph(std::uint16_t page_offset, CursorPosition at, std::uint8_t code, std::uint8_t colour);
    void graphics_teletype(std::uint8_t page, std::uint8_t character, std::uint8_t colour);
    void graphics_scroll(bool up, std::uint8_t lines, std::uint8_t colour, ScreenRect rect);
    std::uint16_t graphics_page_offset(std::uint8_t page) const;
    void set_vector(std::uint8_t vector, std::uint16_t segment, std::uint16_t offset);

    std::uint16_t page_start(std::uint8_t page) const;
    std::uint16_t cell_offset(std::uint16_t page_start, CursorPosition at) const;
    void scroll(std::uint16_t page_start, bool up, std::uint8_t lines, std::uint8_t fill_attribute,
                ScreenRect rect);
    void line_feed(std::uint8_t page, CursorPosition at);
    void ring_bell();

    void crtc_write(std::uint8_t index, std::uint8_t value);
    void crtc_cursor(std::uint8_t page);

    Memory& memory_;
    PortBus& ports_;
    VideoCard& card_;
    std::uint64_t bells_ = 0;
    std::function<void()> bell_handler_;
};

}  // namespace qbcall::machine
