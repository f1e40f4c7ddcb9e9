#include "machine/video.hpp"

namespace qbcall::machine {

namespace {
// One frame of a 60 Hz display: the vertical retrace takes its last ~7%.
constexpr std::chrono::nanoseconds frame_period{16'683'350};
constexpr std::chrono::nanoseconds vertical_retrace{1'250'000};
constexpr std::uint64_t scan_lines_per_frame = 262;
}  // namespace

CrtStatusPort::CrtStatusPort(PortBus& bus, std::uint16_t crtc_base, double horizontal_hz,
                             std::uint8_t idle_bits)
    : line_period_(static_cast<std::chrono::nanoseconds::rep>(1e9 / horizontal_hz)),
      epoch_(std::chrono::steady_clock::now()),
      idle_bits_(idle_bits),
      registration_(bus.attach(static_cast<std::uint16_t>(crtc_base + crtc_status_offset),
                               static_cast<std::uint16_t>(crtc_base + crtc_status_offset), *this)) {}

bool CrtStatusPort::in_retrace_now() {
    if (timing_ == VideoTiming::virtual_time) {
        virtual_phase_ = !virtual_phase_;
        return virtual_phase_;
    }
    const auto t = std::chrono::steady_clock::now() - epoch_;
    if (t % frame_period >= frame_period - vertical_retrace) return true;
    // The horizontal blanking interval is about a fifth of each scan line.
    return (t % line_period_) * 5 < line_period_;
}

void CrtStatusPort::note_frame() {
    if (!frame_hook_) return;
    const std::int64_t frame =
        timing_ == VideoTiming::real_time
            ? (std::chrono::steady_clock::now() - epoch_) / frame_period
            : static_cast<std::int64_t>(retraces_seen_ / scan_lines_per_frame);
    if (frame != last_frame_) {
        last_frame_ = frame;
        frame_hook_();
    }
}

std::uint8_t CrtStatusPort::read(std::uint16_t) {
    ++reads_;
    const bool bit = in_retrace_now();
    if (bit && !last_bit_) {
        ++retraces_seen_;
        note_frame();
    }
    last_bit_ = bit;
    return static_cast<std::uint8_t>(idle_bits_ | (bit ? status_display_disabled : 0));
}

}  // namespace qbcall::machine
