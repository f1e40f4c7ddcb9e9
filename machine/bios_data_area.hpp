// Fields of the BIOS data area, segment 0040h, as the BIOS of the modelled PC
// keeps them. Offsets are relative to 0040:0000.
#pragma once

#include <cstdint>

namespace qbcall::machine::bda {

inline constexpr std::uint16_t segment = 0x0040;

inline constexpr std::uint16_t com_ports = 0x00;  // 4 words: COM1..COM4 base ports
inline constexpr std::uint16_t lpt_ports = 0x08;  // 3 words: LPT1..LPT3 base ports
// Equipment word bits:
//   0     diskette drives present     1     maths coprocessor
//   4-5   initial video: 01b 40-column colour, 10b 80-column colour, 11b monochrome
//   6-7   diskette drives - 1         9-11  serial ports
//   12    game adapter                14-15 printers
inline constexpr std::uint16_t equipment_word = 0x10;
inline constexpr std::uint16_t memory_size_kb = 0x13;  // word: conventional memory in KB
inline constexpr std::uint16_t keyboard_flags =
    0x17;  // byte: Ins, Caps, Num, Scroll, Alt, Ctrl, LShift, RShift
inline constexpr std::uint16_t keyboard_flags2 = 0x18;  // byte
inline constexpr std::uint16_t keyboard_head = 0x1A;    // word: offset (from 0040h) of the next key to read
inline constexpr std::uint16_t keyboard_tail = 0x1C;    // word: offset of the next free slot
inline constexpr std::uint16_t keyboard_buffer = 0x1E;  // 16 words: character code, scan code
inline constexpr std::uint16_t keyboard_buffer_end = 0x3E;
inline constexpr std::uint16_t video_mode = 0x49;        // byte: current BIOS video mode
inline constexpr std::uint16_t columns = 0x4A;           // word: text columns on the screen
inline constexpr std::uint16_t page_size = 0x4C;         // word: bytes per display page
inline constexpr std::uint16_t page_start = 0x4E;        // word: offset of the displayed page
inline constexpr std::uint16_t cursor_positions = 0x50;  // 8 words: column (low), row (high) per page
inline constexpr std::uint16_t cursor_shape = 0x60;      // word: end line (low), start line (high)
inline constexpr std::uint16_t active_page = 0x62;       // byte: displayed page
inline constexpr std::uint16_t crtc_base = 0x63;         // word: CRT controller base port, 3B4h or 3D4h
inline constexpr std::uint16_t mode_control = 0x65;      // byte: last value written to the mode register
inline constexpr std::uint16_t palette = 0x66;           // byte: last colour-select value
inline constexpr std::uint16_t timer_ticks = 0x6C;       // dword: ticks since midnight
inline constexpr std::uint16_t timer_overflow = 0x70;    // byte: midnight passed
inline constexpr std::uint16_t break_flag = 0x71;        // byte: bit 7 set by Ctrl-Break
inline constexpr std::uint16_t keyboard_buffer_start_ptr = 0x80;  // word: offset of the type-ahead buffer
inline constexpr std::uint16_t keyboard_buffer_end_ptr = 0x82;    // word: offset just past it
inline constexpr std::uint16_t rows_minus_one = 0x84;             // byte: text rows - 1 (EGA and later)
inline constexpr std::uint16_t char_height = 0x85;  // word: character cell height (EGA and later)
inline constexpr std::uint16_t print_screen_status =
    0x100;  // byte (0050:0000): 00h done, 01h busy, FFh failed

// Equipment word values of bits 4-5.
inline constexpr std::uint16_t equipment_video_mask = 0x30;
inline constexpr std::uint16_t equipment_video_mono = 0x30;
inline constexpr std::uint16_t equipment_video_colour80 = 0x20;
inline constexpr std::uint16_t equipment_video_colour40 = 0x10;

}  // namespace qbcall::machine::bda
