// The text-mode video adapters of the modelled PC.
//
// Both adapters are fitted: the monochrome adapter with its buffer at
// B000:0000 and its CRT controller at 3B4h, and the colour adapter with its
// buffer at B800:0000 and its controller at 3D4h. The buffers are plain RAM
// of the 1 MiB model; the BIOS data area says which adapter is the display.
//
// The status port (controller base + 6, so 3BAh or 3DAh):
//   bit 0  1 = display disabled (horizontal or vertical retrace), 0 = displaying
//   bit 3  1 = vertical retrace
// The other bits read as 1 on the monochrome adapter and 0 on the colour one.
//
// Timing. Both bits follow the machine clock (machine/clock.hpp): a frame is
// 262 scan lines of 912 oscillator cycles on the colour adapter (about
// 60 Hz) and 370 lines of 777 cycles on the monochrome one (about 50 Hz);
// bit 3 is set during the last 20 lines of each frame, the vertical retrace.
// Bit 0 has two timings:
//   - virtual time (the default): bit 0 flips at every read, so every form
//     of retrace wait ends after a few reads, and each read lasts half a scan
//     line of machine time; the model counts the retrace intervals that a
//     reader saw begin (a read giving 1 after a read giving 0).
//   - real time: bit 0 is set in the horizontal blanking of each line (its
//     first fifth) and all through the vertical retrace, so a synchronised
//     access waits as long as it did on the real card. On a virtual machine
//     clock each read lasts an eighth of a line, so the bit is still seen to
//     change.
// A read on a virtual clock moves that clock on; on the host's clock the
// reads only look at it.
//
// The controller's other ports (base + 0 to base + 5):
//   base+0, base+2  index of the controller register the data port reaches
//   base+1, base+3  that register (all 18 of the 6845's read back here)
//   base+4          mode control (3D8h / 3B8h), kept as written
//   base+5          colour select (3D9h, colour adapter only): bits 0-3 the
//                   border (overscan) colour in the text modes, bit 4 its
//                   intensity, bit 5 the graphics palette
// Of the controller's registers the display follows 0Ch/0Dh, the start
// address (in cells, high byte first): the screen shows the 2000 or 1000
// cells from there, which is how a text page is made the displayed one.
// 0Ah/0Bh are the cursor's scan lines and 0Eh/0Fh its cell.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "machine/clock.hpp"
#include "machine/ports.hpp"

namespace qbcall::machine {

enum class Display { colour, monochrome };
enum class VideoTiming { virtual_time, real_time };

inline constexpr std::uint16_t mono_segment = 0xB000;
inline constexpr std::uint16_t colour_segment = 0xB800;
inline constexpr std::uint16_t mono_crtc_base = 0x3B4;
inline constexpr std::uint16_t colour_crtc_base = 0x3D4;
inline constexpr std::uint16_t crtc_status_offset = 6;

inline constexpr std::uint8_t status_display_disabled = 0x01;
inline constexpr std::uint8_t status_vertical_retrace = 0x08;

class CrtStatusPort final : public PortHandler {
public:
    // line: one scan line in oscillator cycles; lines: scan lines a frame.
    CrtStatusPort(PortBus& bus, MachineClock& clock, std::uint16_t crtc_base, MachineTime line,
                  std::int64_t lines, std::uint8_t idle_bits);

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t, std::uint8_t) override {}

    void set_timing(VideoTiming timing) { timing_ = timing; }
    VideoTiming timing() const { return timing_; }

    // The scan: a line in oscillator cycles, lines a frame, and of those the
    // last `blank_lines` blanked (bit 0 set) and the last `retrace_lines`
    // the vertical retrace (bit 3). The adapters' graphics modes have their
    // own (the VGA's 70 Hz and 60 Hz, the EGA's 350-line scan).
    void set_scan(MachineTime line, std::int64_t lines, std::int64_t blank_lines,
                  std::int64_t retrace_lines) {
        line_ = line;
        lines_ = lines;
        blank_lines_ = blank_lines;
        retrace_lines_ = retrace_lines;
    }
    MachineTime line() const { return line_; }
    std::int64_t lines() const { return lines_; }

    // A flag that each read of the port clears: the EGA/VGA attribute
    // controller's flip-flop, which reading the input status sets to "index".
    void clear_on_read(bool* flag) { clear_on_read_ = flag; }

    // Called when a reader of the port sees a new frame begin (a vertical
    // retrace in real time; every frame's worth of retraces seen in virtual time),
    // so a host can redraw its view of the screen while a routine runs.
    void on_frame(std::function<void()> hook) { frame_hook_ = std::move(hook); }

    // Retrace intervals whose start a reader of this port observed.
    std::uint64_t retraces_seen() const { return retraces_seen_; }
    std::uint64_t reads() const { return reads_; }

private:
    bool in_vertical_retrace(MachineTime t) const;
    bool in_vertical_blank(MachineTime t) const;
    void note_frame(MachineTime t);

    MachineClock& clock_;
    VideoTiming timing_ = VideoTiming::virtual_time;
    MachineTime line_;
    std::int64_t lines_;
    std::int64_t blank_lines_ = 20;
    std::int64_t retrace_lines_ = 20;
    bool* clear_on_read_ = nullptr;
    std::uint8_t idle_bits_;
    bool virtual_phase_ = true;
    bool last_bit_ = true;
    std::uint64_t retraces_seen_ = 0;
    std::uint64_t reads_ = 0;
    std::int64_t last_frame_ = 0;
    std::function<void()> frame_hook_;
    PortRegistration registration_;
};

inline constexpr std::uint8_t crtc_cursor_start = 0x0A;
inline constexpr std::uint8_t crtc_cursor_end = 0x0B;
inline constexpr std::uint8_t crtc_start_high = 0x0C;
inline constexpr std::uint8_t crtc_start_low = 0x0D;
inline constexpr std::uint8_t crtc_cursor_high = 0x0E;
inline constexpr std::uint8_t crtc_cursor_low = 0x0F;
inline constexpr std::uint16_t crtc_mode_control_offset = 4;
inline constexpr std::uint16_t crtc_colour_select_offset = 5;

class CrtController final : public PortHandler {
public:
    // The 6845's 18 registers; the EGA and VGA have 25 (00h-18h).
    static constexpr std::size_t register_count = 18;
    static constexpr std::size_t vga_register_count = 25;

    CrtController(PortBus& bus, std::uint16_t base, bool colour, std::size_t registers = register_count);

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

    std::uint8_t reg(std::uint8_t index) const { return index < count_ ? registers_[index] : 0; }
    void set_reg(std::uint8_t index, std::uint8_t value) {
        if (index < count_) registers_[index] = value;
    }
    // The start address as the controller counts it (cells in the text
    // modes, bytes or words or doublewords of the planes in the graphics modes).
    std::uint16_t start_address() const {
        return static_cast<std::uint16_t>((registers_[crtc_start_high] << 8) | registers_[crtc_start_low]);
    }
    // The first cell the display shows, in bytes from the buffer's start.
    std::uint16_t start_offset() const {
        return static_cast<std::uint16_t>(((registers_[crtc_start_high] << 8) | registers_[crtc_start_low]) *
                                          2);
    }
    std::uint8_t mode_control() const { return mode_control_; }
    std::uint8_t colour_select() const { return colour_select_; }
    std::uint8_t border() const { return colour_select_ & 0x1F; }

private:
    std::uint16_t base_;
    bool colour_;
    std::size_t count_;
    std::uint8_t index_ = 0;
    std::array<std::uint8_t, vga_register_count> registers_{};
    std::uint8_t mode_control_ = 0x29;
    std::uint8_t colour_select_ = 0x30;
    PortRegistration registration_;
};

}  // namespace qbcall::machine
