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
// 1193182 / divisor Hz. The model keeps only the tone that sounds now; what
// it played goes, as each stretch of one tone ends on the machine clock, to
// whoever listens: a host's WAV stream (stream_wav: the samples rendered in
// pieces of a second and handed on, so a run of any length needs no more
// memory than a second of sound), and, when asked (record_spans), a list
// of the spans for a test or a host that wants them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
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

    // Keeps every span from now on, for spans() and write_wav (tests and
    // hosts that run short programs; off by default, since a long run plays
    // tones without end).
    void record_spans(bool on = true) { recording_ = on; }
    // What the speaker played while recording, the current tone included.
    std::vector<SpeakerSpan> spans() const;

    static constexpr std::uint32_t wav_sample_rate = 44100;
    static constexpr std::size_t wav_header_bytes = 44;
    // The most sample bytes a WAV file holds: its RIFF length is 32 bits
    // (about 13 hours 31 minutes at this rate).
    static constexpr std::uint64_t wav_max_data_bytes = 0xFFFFFFFFull - 36 - 1;
    // The header of a 16-bit mono PCM WAV file at wav_sample_rate holding
    // data_bytes of samples.
    static std::array<char, wav_header_bytes> wav_header(std::uint32_t data_bytes);

    // Streams what the speaker plays from power-on as 16-bit little-endian
    // samples (silence, and each span as a square wave): each stretch is
    // rendered when its tone ends, and the rest up to now by flush_wav. The
    // sink takes a piece of samples and returns false to end the recording
    // there. The stream stops by itself at wav_max_data_bytes.
    using PcmSink = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;
    // (`limit` lowers wav_max_data_bytes, for tests of a full recording.)
    void stream_wav(PcmSink sink, std::uint64_t limit = wav_max_data_bytes);
    void flush_wav();
    std::uint64_t wav_data_bytes() const { return stream_.bytes; }
    bool wav_full() const { return stream_.full; }    // stopped at wav_max_data_bytes
    bool wav_ended() const { return stream_.ended; }  // the sink ended it

    // Writes a whole WAV file (header and samples) of the recorded spans
    // from power-on to now.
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
    // Samples are rendered from a cursor that only moves on.
    struct Stream {
        PcmSink sink;
        std::int64_t next_sample = 0;
        std::uint64_t bytes = 0;
        std::uint64_t limit = wav_max_data_bytes;
        bool full = false;
        bool ended = false;
        // Renders the samples before `end`: those in `span` (when given) as
        // its wave, the others as silence.
        void render(std::int64_t end, const SpeakerSpan* span);
    };
    void played(const SpeakerSpan& span);

    bool recording_ = false;
    std::vector<SpeakerSpan> played_;
    Stream stream_;
    std::optional<MachineTime> tone_start_;
    std::uint32_t tone_divisor_ = 0x10000;
    PortRegistration timer_registration_;
    PortRegistration control_registration_;
};

}  // namespace qbcall::machine
