#include "machine/speaker.hpp"

#include <array>

namespace qbcall::machine {

namespace {
constexpr double timer_hz = 315'000'000.0 / 22.0 / 12.0;
constexpr std::int16_t amplitude = 8000;

void put16(std::ostream& out, std::uint16_t v) {
    const std::array<char, 2> b{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b.data(), 2);
}

void put32(std::ostream& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// The machine time of sample k, in oscillator cycles.
std::int64_t sample_time(std::int64_t k) {
    return k * MachineTime::period::den / (MachineTime::period::num * Speaker::wav_sample_rate);
}
}  // namespace

double SpeakerSpan::frequency() const {
    return timer_hz / divisor;
}

Speaker::Speaker(PortBus& bus, MachineClock& clock)
    : clock_(clock),
      timer_registration_(bus.attach(timer_channel2_port, timer_control_port, *this)),
      control_registration_(bus.attach(system_control_port, system_control_port, *this)) {}

std::uint8_t Speaker::read(std::uint16_t port) {
    if (port == system_control_port) return control_;
    if (port != timer_channel2_port) return 0xFF;  // the control word cannot be read back
    const std::uint16_t count = latched_.value_or(divisor_);
    std::uint8_t byte = 0;
    if (access_ == 1) {
        byte = static_cast<std::uint8_t>(count);
        latched_.reset();
    } else if (access_ == 2) {
        byte = static_cast<std::uint8_t>(count >> 8);
        latched_.reset();
    } else {
        byte = static_cast<std::uint8_t>(read_high_next_ ? count >> 8 : count);
        if (read_high_next_) latched_.reset();
        read_high_next_ = !read_high_next_;
    }
    return byte;
}

void Speaker::write(std::uint16_t port, std::uint8_t value) {
    if (port == system_control_port) {
        control_ = value;
        tone_changes();
    } else if (port == timer_control_port) {
        if ((value >> 6) != 2) return;  // another channel
        const std::uint8_t access = (value >> 4) & 3;
        if (access == 0) {
            if (!latched_) latched_ = divisor_;
            read_high_next_ = false;
            return;
        }
        access_ = access;
        high_next_ = false;
        read_high_next_ = false;
        latched_.reset();
    } else if (port == timer_channel2_port) {
        write_count(value);
    }
}

void Speaker::write_count(std::uint8_t value) {
    if (access_ == 1) {
        divisor_ = value;
    } else if (access_ == 2) {
        divisor_ = static_cast<std::uint16_t>(static_cast<unsigned>(value) << 8);
    } else if (!high_next_) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00u) | value);
        high_next_ = true;
        return;  // the count is loaded when its high byte arrives
    } else {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FFu) | (static_cast<unsigned>(value) << 8));
        high_next_ = false;
    }
    tone_changes();
}

void Speaker::tone_changes() {
    if (tone_start_ && sounding() && divisor() == tone_divisor_) return;  // the same tone goes on
    const MachineTime now = clock_.now();
    if (tone_start_ && now > *tone_start_) played_.push_back({*tone_start_, now, tone_divisor_});
    tone_start_.reset();
    if (sounding()) {
        tone_start_ = now;
        tone_divisor_ = divisor();
    }
}

std::vector<SpeakerSpan> Speaker::spans() const {
    auto all = played_;
    const MachineTime now = clock_.now();
    if (tone_start_ && now > *tone_start_) all.push_back({*tone_start_, now, tone_divisor_});
    return all;
}

void Speaker::write_wav(std::ostream& out) const {
    const auto all = spans();
    const std::int64_t end = clock_.now().count();
    std::vector<std::uint8_t> pcm;
    std::size_t span = 0;
    for (std::int64_t k = 0;; ++k) {
        const std::int64_t t = sample_time(k);
        if (t >= end) break;
        while (span < all.size() && all[span].end.count() <= t) ++span;
        std::int16_t v = 0;
        if (span < all.size() && all[span].start.count() <= t) {
            // The timer's output is high for the first half of each period.
            const std::int64_t clocks = (t - all[span].start.count()) / timing::timer_clock.count();
            const std::int64_t d = all[span].divisor;
            v = (clocks % d) * 2 < d ? amplitude : static_cast<std::int16_t>(-amplitude);
        }
        const auto u = static_cast<std::uint16_t>(v);
        pcm.push_back(static_cast<std::uint8_t>(u & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    const auto data_bytes = static_cast<std::uint32_t>(pcm.size());
    out.write("RIFF", 4);
    put32(out, 36 + data_bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, wav_sample_rate);
    put32(out, wav_sample_rate * 2);  // bytes a second
    put16(out, 2);                    // bytes a sample
    put16(out, 16);                   // bits a sample
    out.write("data", 4);
    put32(out, data_bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
}

}  // namespace qbcall::machine
