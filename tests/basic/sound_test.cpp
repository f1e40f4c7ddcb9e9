// SOUND and PLAY on the modelled speaker: the tones timer channel 2 played,
// their frequencies and their lengths on the machine clock.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "machine/speaker.hpp"
#include "routines/registry.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

struct Tone {
    double hz;  // 0: silence
    double seconds;
};

double seconds_of(machine::MachineTime t) {
    return std::chrono::duration<double>(t).count();
}

// What the speaker played, each span and each gap between spans a Tone.
// The statements before and between tones take microseconds of machine
// time (timing::cost), which are not pauses of the music.
std::vector<Tone> played(machine::Machine& m) {
    std::vector<Tone> out;
    constexpr auto work = std::chrono::microseconds(100);
    machine::MachineTime last{0};
    for (const auto& s : m.speaker().spans()) {
        if (s.start - last > work) out.push_back({0, seconds_of(s.start - last)});
        out.push_back({s.frequency(), seconds_of(s.end - s.start)});
        last = s.end;
    }
    return out;
}

// Runs a program on m; the result.
host::basic::RunResult run(machine::Machine& m, std::string_view source) {
    m.speaker().record_spans();
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    return host::basic::run_source(caller, source, "T.BAS", {});
}

struct Case {
    const char* name;
    const char* source;
    std::vector<Tone> tones;
};

class Sound : public ::testing::TestWithParam<Case> {};

TEST_P(Sound, PlaysTheseTones) {
    machine::Machine m;
    const auto result = run(m, GetParam().source);
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    const auto got = played(m);
    const auto& want = GetParam().tones;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        // The divisor is whole, so a pitch is within a fraction of a hertz.
        EXPECT_NEAR(got[i].hz, want[i].hz, want[i].hz * 0.001 + 0.01);
        EXPECT_NEAR(got[i].seconds, want[i].seconds, 1e-6);
    }
}

const Case cases[] = {
    // T120: a quarter note is half a second; MN sounds 7/8 of it.
    {"notes_octaves_and_lengths",
     "PLAY \"T120 O3 A L8 B > C\"",
     {{440, 0.4375}, {0, 0.0625}, {493.883, 0.21875}, {0, 0.03125}, {523.251, 0.21875}}},
    {"sharps_flats_dots_and_legato",
     "PLAY \"ML T60 O2 C#4. D-2 E+\"",
     {{138.591, 1.5}, {138.591, 2.0}, {174.614, 1.0}}},
    {"staccato_pauses_and_note_numbers",
     "PLAY \"MS T240 N46 P4. N0 n58\"",
     {{440, 0.1875}, {0, 0.0625 + 0.375 + 0.25}, {880, 0.1875}}},
    {"octave_steps_stop_at_the_ends", "PLAY \"ML O6 > C O0 < C\"", {{2093.005, 0.5}, {32.703, 0.5}}},
    {"state_carries_to_the_next_play", "PLAY \"T60 L2 ML\": PLAY \"O4 A\"", {{880, 2.0}}},
    // SOUND's length is in timer ticks, 18.2 a second.
    {"sound_frequency_and_ticks",
     "SOUND 1000, 18.2\nSOUND 37, 1",
     {{1000, 18.2 / 18.2065}, {37, 1 / 18.2065}}},
    // X plays a string variable's text in place, "=" takes a number's value.
    {"substring_through_varptr",
     "a$ = \"CDE\": PLAY \"T120 L4 X\" + VARPTR$(a$) + \"G\"",
     {{523.251, 0.4375},
      {0, 0.0625},
      {587.330, 0.4375},
      {0, 0.0625},
      {659.255, 0.4375},
      {0, 0.0625},
      {783.991, 0.4375}}},
    {"numbers_through_varptr",
     "o% = 2: t! = 240: l& = 8: d# = 46\nPLAY \"O=\" + VARPTR$(o%) + \"T=\" + VARPTR$(t!) + \"A L=\" + "
     "VARPTR$(l&) + "
     "\"N=\" + VARPTR$(d#)",
     {{220, 0.21875}, {0, 0.03125}, {440, 0.109375}}},
    // Music switched back to the foreground waits for the background queue first.
    {"background_then_foreground",
     "PLAY \"MB T120 L4 C\": PLAY \"MF D\"",
     {{523.251, 0.4375}, {0, 0.0625}, {587.330, 0.4375}}},
    // BEEP: about 800 Hz for a quarter of a second, as the ROM's beep.
    {"beep", "BEEP", {{800, 0.25}}},
};

INSTANTIATE_TEST_SUITE_P(Basic, Sound, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(SoundClock, TimerSeesTheMusicTakeItsTime) {
    machine::Machine m;
    const auto result = run(m, "t = TIMER: PLAY \"T120 L1 C C\": PRINT TIMER - t >= 3.9");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(host::basic::screen_rows(m)[0], "-1");
    // The WAV holds the four seconds at its sample rate, after a 44-byte header.
    std::ostringstream wav;
    m.speaker().write_wav(wav);
    EXPECT_NEAR(static_cast<double>(wav.str().size() - 44) / 2 / machine::Speaker::wav_sample_rate, 4.0,
                0.01);
}

struct BadCase {
    const char* name;
    const char* source;
};
class SoundErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(SoundErrors, AreIllegalFunctionCalls) {
    machine::Machine m;
    const auto result = run(m, GetParam().source);
    EXPECT_EQ(result.status, RunStatus::runtime_error);
    EXPECT_NE(result.describe().find("Illegal function call (error 5)"), std::string::npos)
        << result.describe();
}

const BadCase bad_cases[] = {
    {"sound_too_low", "SOUND 36, 1"},
    {"sound_negative_length", "SOUND 440, -1"},
    {"octave_past_6", "PLAY \"O7\""},
    {"length_past_64", "PLAY \"L65\""},
    {"tempo_below_32", "PLAY \"T31\""},
    {"unknown_command", "PLAY \"H\""},
    {"note_length_zero", "PLAY \"C0\""},
    {"variable_argument", "PLAY \"O=x\""},
    {"substring_of_a_number", "n% = 1: PLAY \"X\" + VARPTR$(n%)"},
    {"substring_that_plays_itself", "a$ = \"C\": a$ = \"X\" + VARPTR$(a$): PLAY a$"},
    {"substring_pointer_cut_short", "PLAY \"X\" + CHR$(3)"},
    {"on_play_past_32", "ON PLAY(33) GOSUB h\nh: RETURN"},
};
INSTANTIATE_TEST_SUITE_P(Basic, SoundErrors, ::testing::ValuesIn(bad_cases),
                         [](const ::testing::TestParamInfo<BadCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
