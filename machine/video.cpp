/*
 * Answers the status and controller ports of a video adapter. Each status read first asks the
 * clock to advance, then derives the blanking and retrace bits from the new time or, for bit 0 in
 * virtual time, from a phase that flips. Where bit 0 rises, the read counts a retrace and
 * note_frame decides whether the host's frame hook is due. The controller is plain register
 * storage behind an index.
 */
#include "machine/video.hpp"

namespace qbcall::machine {

CrtStatusPort::CrtStatusPort(PortBus& bus, MachineClock& clock, std::uint16_t crtc_base, MachineTime line,
                             std::int64_t lines, std::uint8_t idle_bits)
    : clock_(clock),
      line_(line),
      lines_(lines),
      idle_bits_(idle_bits),
      registration_(bus.attach(static_cast<std::uint16_t>(crtc_base + crtc_status_offset),
                               static_cast<std::uint16_t>(crtc_base + crtc_status_offset), *this)) {}

bool CrtStatusPort::in_vertical_retrace(MachineTime t) const {
    // With 262 lines of 912 cycles a frame is 238944 cycles, and its last 20 lines start at cycle
    // 220704.
    return (t % (line_ * lines_)) >= line_ * (lines_ - retrace_lines_);
}

bool CrtStatusPort::in_vertical_blank(MachineTime t) const {
    return (t % (line_ * lines_)) >= line_ * (lines_ - blank_lines_);
}

void CrtStatusPort::note_frame(MachineTime t) {
    if (!frame_hook_) return;
    const std::int64_t frame =
        timing_ == VideoTiming::real_time
            ? t / (line_ * lines_)
            : static_cast<std::int64_t>(retraces_seen_ / static_cast<std::uint64_t>(lines_));
    // Several frames passing between two reads give one call, and frame 0, where last_frame_
    // starts, gives none at first.
    if (frame != last_frame_) {
        last_frame_ = frame;
        frame_hook_();
    }
}

std::uint8_t CrtStatusPort::read(std::uint16_t) {
    ++reads_;
    if (clear_on_read_ != nullptr) *clear_on_read_ = false;
    bool bit = false;
    // A read lasts half a scan line (an eighth in real time), the bus's
    // access (timing::cost::port_access, already counted) included.
    constexpr MachineTime bus{timing::cost::port_access};
    if (timing_ == VideoTiming::virtual_time) {
        clock_.advance(line_ / 2 - bus);
        // The phase starts true, so the first read gives 0 and every second one a rise: 524 reads
        // make 262 retraces, one frame.
        virtual_phase_ = !virtual_phase_;
        bit = virtual_phase_;
    } else {
        clock_.advance(line_ / 8 - bus);
    }
    const MachineTime t = clock_.now();
    const bool vertical = in_vertical_retrace(t);
    // The horizontal blanking interval is about a fifth of each scan line.
    if (timing_ == VideoTiming::real_time) bit = in_vertical_blank(t) || (t % line_) * 5 < line_;
    if (bit && !last_bit_) {
        ++retraces_seen_;
        note_frame(t);
    }
    last_bit_ = bit;
    return static_cast<std::uint8_t>(idle_bits_ | (bit ? status_display_disabled : 0) |
                                     (vertical ? status_vertical_retrace : 0));
}

// A request for more than 25 registers is cut to 25, the size of the array.
CrtController::CrtController(PortBus& bus, std::uint16_t base, bool colour, std::size_t registers)
    : base_(base),
      colour_(colour),
      count_(registers < vga_register_count ? registers : vga_register_count),
      registration_(bus.attach(base, static_cast<std::uint16_t>(base + crtc_colour_select_offset), *this)) {}

std::uint8_t CrtController::read(std::uint16_t port) {
    switch (port - base_) {
    case 0:
    case 2:
        return index_;
    case 1:
    case 3:
        return reg(index_);
    case crtc_mode_control_offset:
        return mode_control_;
    case crtc_colour_select_offset:
        return colour_ ? colour_select_ : 0xFF;
    default:
        return 0xFF;
    }
}

void CrtController::write(std::uint16_t port, std::uint8_t value) {
    switch (port - base_) {
    case 0:
    case 2:
        index_ = value & 0x1F;
        break;
    case 1:
    case 3:
        // The index can reach 31, past the registers fitted; a write there is dropped, and reg
        // gives 0 for a read.
        if (index_ < count_) registers_[index_] = value;
        break;
    case crtc_mode_control_offset:
        mode_control_ = value;
        break;
    case crtc_colour_select_offset:
        if (colour_) colour_select_ = value;
        break;
    default:
        break;
    }
}

}  // namespace qbcall::machine
