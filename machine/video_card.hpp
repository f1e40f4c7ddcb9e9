// The colour display adapter's graphics hardware: a VGA (the default), an
// EGA, or a CGA.
//
// Memory. The EGA and VGA have four planes of 64 KiB. In the graphics modes
// 0Dh-13h the graphics controller maps them at A0000h-AFFFFh, and the card
// is then the device behind the memory's window (machine/memory.hpp): every
// byte a program reads or writes there, by any path, goes through the
// card's read and write logic. A read loads the four latches (one byte of
// each plane at the address) and returns a byte by read mode 0 (the plane
// of the read map select) or 1 (colour compare); a write goes to the planes
// the sequencer's map mask enables, through write mode 0 (rotate, set/reset,
// function, bit mask), 1 (the latches), 2 (the byte's low four bits as a
// colour) or 3 (rotated byte AND bit mask, set/reset colour). With chain-4
// (the sequencer's memory mode bit 3, mode 13h) address bits 0-1 pick the
// plane and the byte goes to that plane at the address with those bits
// clear, so the display's doubleword addressing finds pixel n at plane n&3,
// address n&~3; with odd/even (bit 2 clear) bit 0 picks plane 0/2 or 1/3.
// The CGA modes 04h-06h keep their picture at B8000h as the CGA has it
// (even rows from B800:0000, odd rows from B800:2000, 80 bytes a row), and
// the text modes their cells at B8000h: those stay plain RAM of the model,
// so the text modes run at memory speed.
//
// Registers, on the ports of the EGA/VGA (3C0h-3CFh):
//   3C0h  attribute controller: index and data on one port, a flip-flop
//         choosing which a write is; reading 3DAh sets it to "index". Index
//         bit 5 (palette address source) clear blanks the screen, as while a
//         program reloads the palette. Registers 00h-0Fh palette, 10h mode
//         control, 11h overscan, 12h colour plane enable, 13h panning,
//         14h colour select. 3C1h reads the indexed register back (VGA).
//   3C2h  miscellaneous output (write); input status 0 (read)
//   3C4h/3C5h  sequencer: 00h reset, 01h clocking mode (bit 5 screen off),
//         02h map mask, 03h character map select, 04h memory mode
//   3C6h  DAC pel mask; 3C7h DAC read index (write) and state (read);
//   3C8h  DAC write index; 3C9h DAC data: red, green, blue of 6 bits, the
//         index moving on after the third (VGA only: the EGA has no DAC;
//         its palette registers are 6-bit rgbRGB colours)
//   3CAh  feature control (read); 3CCh miscellaneous output (read)
//   3CEh/3CFh  graphics controller: 00h set/reset, 01h enable set/reset,
//         02h colour compare, 03h data rotate and function, 04h read map
//         select, 05h mode, 06h miscellaneous (bits 2-3 the memory map:
//         0/1 map A0000h, 2/3 B0000h/B8000h, which attaches and detaches
//         the window), 07h colour don't care, 08h bit mask
// The CRT controller at 3D4h/3D5h (machine/video.hpp) holds the start
// address (0Ch/0Dh), the offset (13h, the distance between rows in words),
// the underline (14h, bit 6 doubleword addressing), the mode control (17h,
// bit 6 byte addressing) and the line compare (18h with bit 4 of 07h and
// bit 6 of 09h) that splits the screen: rows below it show memory from
// address 0. The CGA has its mode control at 3D8h and colour select at 3D9h.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "machine/memory.hpp"
#include "machine/ports.hpp"
#include "machine/video.hpp"

namespace qbcall::machine {

enum class Adapter { vga, ega, cga };

// How a mode keeps its pixels.
enum class ModeKind {
    text,
    cga_four_colour,  // 2 bits a pixel at B8000h, banks interleaved (modes 04h, 05h)
    cga_two_colour,   // 1 bit a pixel at B8000h, banks interleaved (mode 06h)
    planar,           // four planes, 1 bit a pixel in each (0Dh-12h)
    chained,          // one byte a pixel, chain-4 over the planes (13h)
};

// A BIOS video mode as the BIOS's table has it.
struct VideoMode {
    std::uint8_t number = 3;
    ModeKind kind = ModeKind::text;
    std::uint16_t width = 0;  // pixels (graphics modes)
    std::uint16_t height = 0;
    std::uint8_t columns = 80;  // text columns and rows, and the character cell's height
    std::uint8_t rows = 25;
    std::uint8_t char_height = 16;
    std::uint16_t page_size = 0x1000;  // bytes (per plane in the planar modes)
    std::uint8_t pages = 8;
    std::uint16_t segment = colour_segment;
    // Colours a pixel can have: 2, 4, 16 or 256.
    std::uint16_t colours = 16;
    // Lines the monitor shows: 200, 350, 400 or 480.
    std::uint16_t scan_lines = 400;
};

// The mode `number` (bit 7 clear) as the adapter has it, or nullptr for one
// it does not have. Text modes 00h-03h are here too (not 07h, the
// monochrome adapter's).
const VideoMode* find_video_mode(Adapter adapter, std::uint8_t number);

struct Dac6 {
    std::uint8_t r = 0, g = 0, b = 0;  // 0-63 each
    friend bool operator==(const Dac6&, const Dac6&) = default;
};

// The default colours: a palette register's 6-bit rgbRGB colour as the
// EGA's 350-line monitor shows it; as a CGA-type (200-line) monitor shows it
// (bits 0-2 and bit 4 as intensity); the CGA's 16 colours; and the VGA's
// 256-colour table of mode 13h.
Dac6 ega_colour(std::uint8_t value);
Dac6 cga_compatible_colour(std::uint8_t value);
Dac6 cga_colour(std::uint8_t index);
std::array<Dac6, 256> default_256_colours();

namespace vga_port {
inline constexpr std::uint16_t attribute = 0x3C0;
inline constexpr std::uint16_t attribute_read = 0x3C1;
inline constexpr std::uint16_t misc_write = 0x3C2;  // reads input status 0
inline constexpr std::uint16_t sequencer_index = 0x3C4;
inline constexpr std::uint16_t sequencer_data = 0x3C5;
inline constexpr std::uint16_t pel_mask = 0x3C6;
inline constexpr std::uint16_t dac_read_index = 0x3C7;  // reads the DAC state
inline constexpr std::uint16_t dac_write_index = 0x3C8;
inline constexpr std::uint16_t dac_data = 0x3C9;
inline constexpr std::uint16_t feature_read = 0x3CA;
inline constexpr std::uint16_t misc_read = 0x3CC;
inline constexpr std::uint16_t graphics_index = 0x3CE;
inline constexpr std::uint16_t graphics_data = 0x3CF;
}  // namespace vga_port

// Register numbers.
namespace seq {
inline constexpr std::uint8_t clocking = 1, map_mask = 2, char_map = 3, memory_mode = 4;
}
namespace gc {
inline constexpr std::uint8_t set_reset = 0, enable_set_reset = 1, colour_compare = 2, rotate = 3,
                              read_map = 4, mode = 5, misc = 6, colour_dont_care = 7, bit_mask = 8;
}
namespace attr {
inline constexpr std::uint8_t mode_control = 0x10, overscan = 0x11, plane_enable = 0x12, panning = 0x13,
                              colour_select = 0x14;
}
namespace crtc_reg {
inline constexpr std::uint8_t overflow = 0x07, max_scan_line = 0x09, offset = 0x13, underline = 0x14,
                              mode_control = 0x17, line_compare = 0x18;
}

class VideoCard final : public MemoryWindow, public PortHandler {
public:
    static constexpr std::size_t plane_size = 0x10000;

    VideoCard(Adapter adapter, Memory& memory, PortBus& ports, CrtController& crtc, CrtStatusPort& status);
    ~VideoCard();
    VideoCard(const VideoCard&) = delete;
    VideoCard& operator=(const VideoCard&) = delete;

    Adapter adapter() const { return adapter_; }

    // The mode the BIOS set last, and the card programmed for it: every
    // register, the DAC's default table for the mode (VGA), the status
    // port's timing, the window. `clear` blanks the mode's memory (the
    // planes, or the buffer at B8000h).
    void load_mode(const VideoMode& mode, bool clear);
    const VideoMode& mode() const { return mode_; }

    // The planes: byte `address` of plane `plane` (0-3).
    std::uint8_t plane_byte(unsigned plane, std::uint16_t address) const {
        return planes_[std::size_t{address} * 4 + (plane & 3)];
    }
    void set_plane_byte(unsigned plane, std::uint16_t address, std::uint8_t value) {
        planes_[std::size_t{address} * 4 + (plane & 3)] = value;
    }
    // All four at once: the bytes of address a are at 4a to 4a+3, plane 0 first.
    std::span<const std::uint8_t> planes() const { return {planes_.get(), 4 * plane_size}; }
    std::span<std::uint8_t> planes_for_writing() { return {planes_.get(), 4 * plane_size}; }
    std::array<std::uint8_t, 4> latches() const {
        std::array<std::uint8_t, 4> l{};
        for (unsigned p = 0; p < 4; ++p) l[p] = static_cast<std::uint8_t>(latch_ >> (8 * p));
        return l;
    }

    // MemoryWindow: the processor's byte at A000:offset.
    std::uint8_t window_read(std::uint16_t offset) override;
    void window_write(std::uint16_t offset, std::uint8_t value) override;

    // PortHandler: 3C0h-3CFh.
    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

    // The registers as they stand.
    std::uint8_t sequencer(std::uint8_t index) const { return index < 5 ? seq_[index] : 0; }
    std::uint8_t graphics(std::uint8_t index) const { return index < 9 ? gc_[index] : 0; }
    std::uint8_t attribute(std::uint8_t index) const { return index < 21 ? attr_[index] : 0; }
    std::uint8_t attribute_index() const { return attr_index_; }
    std::uint8_t misc_output() const { return misc_; }
    Dac6 dac(std::uint8_t index) const { return dac_[index]; }
    std::uint8_t pel_mask() const { return pel_mask_; }
    const CrtController& crtc() const { return crtc_; }

    // Register writes as the BIOS makes them (the same as OUTs to the ports).
    void set_sequencer(std::uint8_t index, std::uint8_t value);
    void set_graphics(std::uint8_t index, std::uint8_t value);
    void set_attribute(std::uint8_t index, std::uint8_t value);
    void set_dac(std::uint8_t index, Dac6 colour) {
        dac_[index] = {static_cast<std::uint8_t>(colour.r & 0x3F), static_cast<std::uint8_t>(colour.g & 0x3F),
                       static_cast<std::uint8_t>(colour.b & 0x3F)};
    }
    // Reading the input status register (3DAh) sets the flip-flop to "index".
    void reset_attribute_flip_flop() { attr_flip_flop_ = false; }
    // What the BIOS leaves after it has loaded palette registers: the
    // flip-flop at "index" and the palette address source on (the picture shown).
    void palette_on() {
        attr_flip_flop_ = false;
        attr_index_ = static_cast<std::uint8_t>(attr_index_ | 0x20);
    }

    // Whether the display shows the picture: the attribute controller has
    // its palette address source bit set and the sequencer's screen is on.
    bool screen_on() const { return (attr_index_ & 0x20) != 0 && (seq_[seq::clocking] & 0x20) == 0; }

    // Pixels through the write logic, as the BIOS's pixel and character
    // functions put them: colour `value` at (x, y) of the page starting at
    // `page_offset` (bit 7 of `value` XORs in the planar and CGA modes).
    void put_pixel(std::uint16_t page_offset, unsigned x, unsigned y, std::uint8_t value);
    std::uint8_t get_pixel(std::uint16_t page_offset, unsigned x, unsigned y) const;

private:
    void attach_window();
    void note_write_mode();
    void note_addressing();
    void note_fast_writes();
    [[gnu::noinline]] void write_through_logic(std::uint8_t* at, unsigned select, std::uint8_t value);
    void load_default_dac(const VideoMode& mode);
    std::uint32_t plane_address(std::uint16_t offset, unsigned& plane_select, unsigned& read_plane) const;

    Adapter adapter_;
    Memory& memory_;
    CrtController& crtc_;
    CrtStatusPort& status_;
    VideoMode mode_{};
    // 4 x 64 KiB, interleaved by address. From calloc, which for a block
    // this size maps fresh zero pages: a run that never draws in a
    // graphics mode neither clears nor touches them.
    struct FreePlanes {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], FreePlanes> planes_;
    std::uint32_t latch_ = 0;  // byte p: plane p's latch
    std::array<std::uint8_t, 5> seq_{};
    std::array<std::uint8_t, 9> gc_{};
    std::array<std::uint8_t, 21> attr_{};
    std::uint8_t seq_index_ = 0;
    std::uint8_t gc_index_ = 0;
    std::uint8_t attr_index_ = 0x20;
    bool attr_flip_flop_ = false;  // false: the next write to 3C0h is an index
    std::uint8_t misc_ = 0x67;
    std::array<Dac6, 256> dac_{};
    std::uint8_t pel_mask_ = 0xFF;
    std::uint8_t dac_read_ = 0;
    std::uint8_t dac_write_ = 0;
    std::uint8_t dac_step_ = 0;  // red, green, blue
    bool dac_reading_ = false;   // the state 3C7h reads: the last index written was 3C7h's
    std::array<std::uint8_t, 3> dac_pending_{};
    // Writes that replace the enabled planes' bytes with the processor's
    // byte (write mode 0 with no rotation, set/reset, function or mask):
    // the common case, taken without the general logic.
    bool plain_writes_ = true;
    // Write mode 0 with set/reset on every plane and no function: the
    // byte written is (set/reset AND bit mask) OR (latches AND NOT bit mask),
    // whatever the processor's byte.
    bool set_reset_fill_ = false;
    std::uint32_t fill_ = 0;  // set/reset AND bit mask, four planes
    std::uint32_t keep_ = 0;  // NOT bit mask, four planes
    // How the processor's offsets reach the planes (from the memory mode),
    // and the map mask.
    enum class Addressing : std::uint8_t { sequential, chain4, odd_even } addressing_ = Addressing::odd_even;
    unsigned map_mask_ = 0x03;
    std::uint32_t map_bytes_ = 0x0000FFFF;  // the map mask as four byte masks
    PortRegistration registration_;
};

}  // namespace qbcall::machine
