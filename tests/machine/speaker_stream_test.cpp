// What the speaker keeps and what it streams: nothing beyond the current
// tone unless asked, and a WAV stream that gives, piece by piece, the same
// samples as the whole file of the recorded spans.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "machine/machine.hpp"

namespace {

using namespace qbcall;
using machine::MachineTime;

void tone(machine::Machine& m, std::uint16_t divisor, MachineTime on, MachineTime off) {
    m.out(machine::timer_control_port, 0xB6);
    m.out(machine::timer_channel2_port, static_cast<std::uint8_t>(divisor & 0xFF));
    m.out(machine::timer_channel2_port, static_cast<std::uint8_t>(divisor >> 8));
    m.out(machine::system_control_port, 0x03);
    m.clock().advance(on);
    m.out(machine::system_control_port, 0x00);
    m.clock().advance(off);
}

// A few tones and gaps, some shorter than a sample, some of several seconds.
void play(machine::Machine& m) {
    tone(m, 1193, machine::timing::tick * 5, machine::timing::tick * 2);
    tone(m, 600, MachineTime{100}, MachineTime{7});
    tone(m, 4000, machine::timing::tick * 60, MachineTime{0});
    tone(m, 0, machine::timing::tick * 3, machine::timing::tick * 40);
    // and a tone still sounding at the end
    m.out(machine::system_control_port, 0x03);
    m.clock().advance(machine::timing::tick * 9);
}

TEST(SpeakerStream, StreamsTheSamplesOfTheWholeFile) {
    machine::Machine recorded;
    recorded.speaker().record_spans();
    play(recorded);
    std::ostringstream whole;
    recorded.speaker().write_wav(whole);

    machine::Machine streamed;
    std::string pcm;
    std::size_t pieces = 0;
    streamed.speaker().stream_wav([&](const std::uint8_t* bytes, std::size_t size) {
        pcm.append(reinterpret_cast<const char*>(bytes), size);
        ++pieces;
        return true;
    });
    play(streamed);
    streamed.speaker().flush_wav();
    EXPECT_GT(pieces, 6u) << "the samples came in one piece, not as the tones ended";
    const auto header = machine::Speaker::wav_header(static_cast<std::uint32_t>(pcm.size()));
    EXPECT_EQ(std::string(header.data(), header.size()) + pcm, whole.str());
    EXPECT_EQ(streamed.speaker().wav_data_bytes(), pcm.size());
    // Streaming keeps no spans.
    EXPECT_TRUE(streamed.speaker().spans().size() <= 1);
}

TEST(SpeakerStream, KeepsNothingButTheCurrentToneUnlessAsked) {
    machine::Machine m;
    for (int i = 0; i < 1000; ++i) tone(m, 1193, machine::timing::tick, machine::timing::tick);
    EXPECT_TRUE(m.speaker().spans().empty());
    m.out(machine::system_control_port, 0x03);
    m.clock().advance(machine::timing::tick);
    ASSERT_EQ(m.speaker().spans().size(), 1u);  // the tone that sounds now
}

TEST(SpeakerStream, StopsAtTheMostAFileHoldsOrWhenTheSinkRefuses) {
    machine::Machine full;
    std::size_t got = 0;
    full.speaker().stream_wav(
        [&](const std::uint8_t*, std::size_t size) {
            got += size;
            return true;
        },
        1000);
    play(full);
    full.speaker().flush_wav();
    EXPECT_TRUE(full.speaker().wav_full());
    EXPECT_FALSE(full.speaker().wav_ended());
    EXPECT_EQ(got, 1000u);
    EXPECT_EQ(full.speaker().wav_data_bytes(), 1000u);

    machine::Machine refused;
    int asked = 0;
    std::size_t taken = 0;
    refused.speaker().stream_wav([&](const std::uint8_t*, std::size_t size) {
        if (++asked == 3) return false;
        taken += size;
        return true;
    });
    play(refused);
    refused.speaker().flush_wav();
    EXPECT_TRUE(refused.speaker().wav_ended());
    EXPECT_EQ(asked, 3);  // nothing more is offered once it has said no
    EXPECT_EQ(refused.speaker().wav_data_bytes(), taken);
}

TEST(SpeakerStream, TheHeaderCountsItsSamples) {
    const auto h = machine::Speaker::wav_header(1000);
    const std::string s(h.data(), h.size());
    EXPECT_EQ(s.substr(0, 4), "RIFF");
    EXPECT_EQ(s.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(s.substr(36, 4), "data");
    EXPECT_EQ(static_cast<unsigned char>(s[4]) | (static_cast<unsigned char>(s[5]) << 8), 1036);
    EXPECT_EQ(static_cast<unsigned char>(s[40]) | (static_cast<unsigned char>(s[41]) << 8), 1000);
    // The most a WAV holds still fits its 32-bit RIFF length.
    EXPECT_LE(machine::Speaker::wav_max_data_bytes + 36, 0xFFFFFFFFull);
    EXPECT_EQ(machine::Speaker::wav_max_data_bytes % 2, 0u);
}

}  // namespace
