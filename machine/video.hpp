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
#pragma once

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

    // Called when a reader of the port sees a new frame begin (a vertical
    // retrace in real time; every frame's worth of retraces seen in virtual time),
    // so a host can redraw its view of the screen while a routine runs.
    void on_frame(std::function<void()> hook) { frame_hook_ = std::move(hook); }

    // Retrace intervals whose start a reader of this port observed.
    std::uint64_t retraces_seen() const { return retraces_seen_; }
    std::uint64_t reads() const { return reads_; }

private:
    bool in_vertical_retrace(MachineTime t) const;
    void note_frame(MachineTime t);

    MachineClock& clock_;
    VideoTiming timing_ = VideoTiming::virtual_time;
    MachineTime line_;
    std::int64_t lines_;
    std::uint8_t idle_bits_;
    bool virtual_phase_ = true;
    bool last_bit_ = true;
    std::uint64_t retraces_seen_ = 0;
    std::uint64_t reads_ = 0;
    std::int64_t last_frame_ = 0;
    std::function<void()> frame_hook_;
    PortRegistration registration_;
};

}  // namespace qbcall::machine
