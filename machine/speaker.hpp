// The PC speaker: channel 2 of the 8253 timer and the system control port.
//
//   43h  timer control word: bits 7-6 channel (10b = channel 2), bits 5-4
//        access (00b latch the count, 01b low byte, 10b high byte, 11b low
//        then high), bits 3-1 mode, bit 0 BCD. Control words for channels
//        0 and 1 are taken and change nothing here.
//   42h  channel 2's count: the divisor of the 1.19318 MHz timer clock, in
//        the bytes the access mode names (a divisor of 0 counts 65536).
//        Reads give the divisor back in the same order (a latched count
//        first, after a latch command).
//   61h  system control: bit 0 gates channel 2, bit 1 connects its output to
//        the speaker. The other bits are kept as written.
//
// While both bits 0 and 1 are set the speaker plays a square wave at
// 1193182 / divisor Hz. The model records what it played on the machine
// clock, one span per stretch of one tone, so that a host can write it out
// as a sound file (write_wav).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "machine/clock.hpp"
#include "machine/ports.hpp"

namespace qbcall::machine {

inline constexpr std::uint16_t timer_channel2_port = 0x42;
inline constexpr std::uint16_t timer_control_port = 0x43;
inline constexpr std::uint16_t system_control_port = 0x61;

namespace speaker_bits {
inline constexpr std::uint8_t gate = 0x01;
inline constexpr std::uint8_t data = 0x02;
}  // namespace speaker_bits

// A stretch of one tone: from start to end on the machine clock.
struct SpeakerSpan {
    MachineTime start;
    MachineTime end;
    std::uint32_t divisor;  // 1 to 65536
    double frequency() const;
};

class Speaker final : public PortHandler {
public:
    Speaker(PortBus& bus, MachineClock& clock);

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

    // Channel 2's divisor as programmed (65536 for a count of 0).
    std::uint32_t divisor() const { return divisor_ == 0 ? 0x10000u : divisor_; }
    std::uint8_t control() const { return control_; }
    bool sounding() const { return (control_ & (speaker_bits::gate | speaker_bits::data)) == 0x03; }

    // What the speaker played up to now, the current tone included.
    std::vector<SpeakerSpan> spans() const;

    // Writes a WAV file (16-bit mono PCM, 44100 Hz) of what the speaker
    // played from power-on to now: silence, and each span as a square wave.
    static constexpr std::uint32_t wav_sample_rate = 44100;
    void write_wav(std::ostream& out) const;

private:
    void tone_changes();
    void write_count(std::uint8_t value);

    MachineClock& clock_;
    std::uint16_t divisor_ = 0;
    std::uint8_t access_ = 3;  // 1 low, 2 high, 3 low then high
    bool high_next_ = false;   // the low/high flip-flop of access mode 3
    bool read_high_next_ = false;
    std::optional<std::uint16_t> latched_;
    std::uint8_t control_ = 0;
    std::vector<SpeakerSpan> played_;
    std::optional<MachineTime> tone_start_;
    std::uint32_t tone_divisor_ = 0x10000;
    PortRegistration timer_registration_;
    PortRegistration control_registration_;
};

}  // namespace qbcall::machine
