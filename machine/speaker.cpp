/*
 * Models the speaker as a series of timed tones, not as a signal computed all the time. Port
 * writes that load a count or change the control bits lead to tone_changes, which closes the
 * stretch that was sounding and opens the next one at the current machine time. Closed stretches
 * go through played to the recorded list and to the live stream, whose cursor turns them, and the
 * silence between them, into samples. A tone still sounding is in neither place, so spans and
 * flush_wav add it from tone_start_ themselves.
 */
#include "machine/speaker.hpp"

#include <array>
#include <string>

namespace qbcall::machine {

namespace {
constexpr double timer_hz = 315'000'000.0 / 22.0 / 12.0;
constexpr std::int16_t amplitude = 8000;

// The machine time of sample k, in oscillator cycles.
std::int64_t sample_time(std::int64_t k) {
    // Multiplying before dividing rounds each time down just once, so no error builds up: at
    // 14.318 MHz samples 1, 2 and 3 fall on cycles 324, 649 and 974.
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
        // In low-then-high access the latch must outlast the low byte, or the two halves could
        // come from different counts.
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
            // A second latch command before the read keeps the count first latched, but the
            // reading starts again at the low byte.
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
        // The low byte changes divisor_ but does not itself start a new tone. Writing A9h and then
        // 04h gives 04A9h = 1193, about 1000 Hz.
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
    // The old stretch goes out before tone_divisor_ is overwritten, and a stretch of no length,
    // from two changes at one clock time, is dropped.
    if (tone_start_ && now > *tone_start_) played({*tone_start_, now, tone_divisor_});
    tone_start_.reset();
    if (sounding()) {
        tone_start_ = now;
        tone_divisor_ = divisor();
    }
}

void Speaker::played(const SpeakerSpan& span) {
    if (recording_) played_.push_back(span);
    if (stream_.sink) stream_.render(span.end.count(), &span);
}

std::vector<SpeakerSpan> Speaker::spans() const {
    auto all = played_;
    const MachineTime now = clock_.now();
    if (tone_start_ && now > *tone_start_) all.push_back({*tone_start_, now, tone_divisor_});
    return all;
}

std::array<char, Speaker::wav_header_bytes> Speaker::wav_header(std::uint32_t data_bytes) {
    std::array<char, wav_header_bytes> h{};
    std::size_t at = 0;
    auto text = [&](const char* four) {
        for (int i = 0; i < 4; ++i) h[at++] = four[i];
    };
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h[at++] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    text("RIFF");
    put(36 + data_bytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(wav_sample_rate, 4);
    put(wav_sample_rate * 2, 4);  // bytes a second
    put(2, 2);                    // bytes a sample
    put(16, 2);                   // bits a sample
    text("data");
    put(data_bytes, 4);
    return h;
}

void Speaker::Stream::render(std::int64_t end, const SpeakerSpan* span) {
    if (full || ended) return;
    // A second of samples at a time: what a run of any length holds.
    std::array<std::uint8_t, 2 * wav_sample_rate> piece;
    std::size_t filled = 0;
    auto give = [&] {
        if (filled == 0) return true;
        if (!sink(piece.data(), filled)) {
            ended = true;
            return false;
        }
        bytes += filled;
        filled = 0;
        return true;
    };
    for (;;) {
        const std::int64_t t = sample_time(next_sample);
        if (t >= end) break;
        // The limit covers bytes handed on and bytes still waiting, in whole samples: a limit of 5
        // stops after 4 bytes.
        if (bytes + filled + 2 > limit) {
            full = true;
            break;
        }
        std::int16_t v = 0;
        if (span != nullptr && span->start.count() <= t) {
            // The timer's output is high for the first half of each period.
            const std::int64_t clocks = (t - span->start.count()) / timing::timer_clock.count();
            // An odd divisor gives the high half the extra clock: with 3, clocks 0 and 1 are high
            // and clock 2 is low.
            const std::int64_t d = span->divisor;
            v = (clocks % d) * 2 < d ? amplitude : static_cast<std::int16_t>(-amplitude);
        }
        const auto u = static_cast<std::uint16_t>(v);
        piece[filled++] = static_cast<std::uint8_t>(u & 0xFF);
        piece[filled++] = static_cast<std::uint8_t>(u >> 8);
        ++next_sample;
        if (filled == piece.size() && !give()) return;
    }
    give();
}

void Speaker::stream_wav(PcmSink sink, std::uint64_t limit) {
    // The fresh cursor starts at sample 0, so a stream begun late first renders the time already
    // gone, as silence up to the start of the tone then sounding.
    stream_ = Stream{};
    stream_.sink = std::move(sink);
    stream_.limit = limit;
}

void Speaker::flush_wav() {
    if (!stream_.sink) return;
    const MachineTime now = clock_.now();
    if (tone_start_ && now > *tone_start_) {
        // tone_start_ stays as it is, so the tone goes on in phase, and the cursor keeps samples
        // already sent from being sent again.
        const SpeakerSpan current{*tone_start_, now, tone_divisor_};
        stream_.render(now.count(), &current);
    } else {
        stream_.render(now.count(), nullptr);
    }
}

void Speaker::write_wav(std::ostream& out) const {
    std::string pcm;
    // A stream of its own leaves the live one's cursor and counts alone.
    Stream whole;
    whole.sink = [&pcm](const std::uint8_t* bytes, std::size_t size) {
        pcm.append(reinterpret_cast<const char*>(bytes), size);
        return true;
    };
    const auto all = spans();
    for (const auto& span : all) whole.render(span.end.count(), &span);
    whole.render(clock_.now().count(), nullptr);
    const auto header = wav_header(static_cast<std::uint32_t>(pcm.size()));
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    out.write(pcm.data(), static_cast<std::streamsize>(pcm.size()));
}

}  // namespace qbcall::machine
