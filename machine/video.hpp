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
// Timing. In virtual time (the default) the status bit flips at every read,
// so every form of retrace wait ends after a few reads and no wall-clock time
// passes; the model counts the retrace intervals that a reader saw begin
// (a read giving 1 after a read giving 0). In real time the bit follows the
// host clock at the adapter's horizontal rate, so a synchronised access waits
// as long as it did on the real card.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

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
    CrtStatusPort(PortBus& bus, std::uint16_t crtc_base, double horizontal_hz, std::uint8_t idle_bits);

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t, std::uint8_t) override {}

    void set_timing(VideoTiming timing) { timing_ = timing; }
    VideoTiming timing() const { return timing_; }

    // Called when a reader of the port sees a new frame begin (a vertical
    // retrace on the real-time clock; every 262 scan lines in virtual time),
    // so a host can redraw its view of the screen while a routine runs.
    void on_frame(std::function<void()> hook) { frame_hook_ = std::move(hook); }

    // Retrace intervals whose start a reader of this port observed.
    std::uint64_t retraces_seen() const { return retraces_seen_; }
    std::uint64_t reads() const { return reads_; }

private:
    bool in_retrace_now();
    void note_frame();

    VideoTiming timing_ = VideoTiming::virtual_time;
    std::chrono::nanoseconds line_period_;
    std::chrono::steady_clock::time_point epoch_;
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
