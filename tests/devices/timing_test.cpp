// The timing and sound modules: DELAY, DELAY18TH and SPEAKER, on the machine
// clock and the speaker model.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "host/basic/program.hpp"
#include "host/basic/run/console.hpp"
#include "host/caller.hpp"
#include "machine/bios_data_area.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

constexpr double tick_ms = std::chrono::duration<double, std::milli>(machine::timing::tick).count();

// A machine whose clock starts `before` ticks ahead of midnight (or at 1 a.m.).
machine::MachineConfig starting(std::uint32_t ticks_before_midnight = 0) {
    machine::MachineConfig c;
    c.time_of_day = ticks_before_midnight == 0
                        ? std::chrono::milliseconds(std::chrono::hours(1))
                        : std::chrono::milliseconds(static_cast<std::int64_t>(
                              (machine::timing::ticks_per_day - ticks_before_midnight) * tick_ms + 1));
    return c;
}

class Timing : public ::testing::Test {
protected:
    explicit Timing(machine::MachineConfig config = starting()) : m(config) { m.speaker().record_spans(); }

    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};

    // Ticks of machine time the call took, as the tick count shows them
    // (across midnight too).
    std::uint32_t ticks_taken(std::string_view routine, std::int16_t argument) {
        const std::uint32_t before = m.clock().ticks();
        caller.call(routine, {caller.integer(argument)});
        return machine::timing::elapsed_ticks(before, m.clock().ticks());
    }
};

struct WaitCase {
    const char* name;
    const char* routine;
    std::int16_t argument;
    std::uint32_t ticks;
};

class Waits : public Timing, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(Waits, LastExactlyTheAskedTicksOnTheVirtualClock) {
    const auto& c = GetParam();
    EXPECT_EQ(ticks_taken(c.routine, c.argument), c.ticks);
}

INSTANTIATE_TEST_SUITE_P(Routines, Waits,
                         ::testing::Values(WaitCase{"delay_10_seconds", "DELAY", 10, 180},
                                           WaitCase{"delay_1_second", "DELAY", 1, 18},
                                           WaitCase{"delay18th_1", "DELAY18TH", 1, 1},
                                           WaitCase{"delay18th_18", "DELAY18TH", 18, 18},
                                           // Counts are unsigned: -1 is 65535 ticks, one hour.
                                           WaitCase{"delay18th_65535", "DELAY18TH", -1, 65535},
                                           WaitCase{"delay_65535_seconds", "DELAY", -1, 65535u * 18u}),
                         [](const ::testing::TestParamInfo<WaitCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(Timing, ZeroReturnsAtOnceWithoutReadingTheClock) {
    int reads = 0;
    auto bios = std::make_shared<machine::Machine::Service>();
    *bios = m.set_service(0x1A, [&reads, bios](machine::Registers& r) {
        ++reads;
        (*bios)(r);
    });
    const auto before = m.clock().now();
    caller.call("DELAY", {caller.integer(0)});
    caller.call("DELAY18TH", {caller.integer(0)});
    EXPECT_EQ(reads, 0);
    // The two calls cost their own time on the machine clock, and no more.
    EXPECT_EQ(m.clock().now() - before, machine::MachineTime{2 * machine::timing::cost::routine_call});
    // The same service counts a real wait's readings, so the check can fail.
    caller.call("DELAY18TH", {caller.integer(2)});
    EXPECT_GT(reads, 0);
}

class NearMidnight : public Timing {
protected:
    NearMidnight() : Timing(starting(5)) {}
};

// Waiting for an exact count would never end here: DELAY's target lies past
// the day's last tick, and DELAY18TH's low word comes round only after
// the count has climbed back up from 0.
TEST_F(NearMidnight, AWaitAcrossMidnightEndsOnTime) {
    EXPECT_EQ(ticks_taken("DELAY18TH", 10), 10u);
    EXPECT_EQ(m.clock().ticks(), 5u);
}

TEST_F(NearMidnight, ASecondsWaitAcrossMidnightEndsOnTime) {
    EXPECT_EQ(ticks_taken("DELAY", 1), 18u);
    EXPECT_EQ(m.clock().ticks(), 13u);
}

TEST_F(Timing, AClockThatSkipsTicksEndsTheWaitAtTheFirstReadingPastTheTarget) {
    machine::MachineTime t = m.clock().now();
    m.clock().set_source([&t] { return t; });
    std::uint32_t jump = 0;
    // Between two readings of the tick count the clock moves on by `jump` ticks.
    auto bios = std::make_shared<machine::Machine::Service>();
    *bios = m.set_service(0x1A, [&t, &jump, bios](machine::Registers& r) {
        t += jump * machine::timing::tick;
        (*bios)(r);
    });
    for (const std::uint32_t j : {2u, 3u, 7u, 40u}) {
        SCOPED_TRACE(j);
        jump = j;
        // The first of the wait's readings already comes one jump later.
        const std::uint32_t ticks = ticks_taken("DELAY18TH", 10) - j;
        EXPECT_GE(ticks, 10u);
        EXPECT_LT(ticks, 10u + j);
        const std::uint32_t seconds = ticks_taken("DELAY", 2) - j;
        EXPECT_GE(seconds, 36u);
        EXPECT_LT(seconds, 36u + j);
    }
}

TEST_F(Timing, CtrlBreakEndsAWaitOnTheHostClock) {
    // A host clock that stands still: without the break the wait never ends.
    int looks = 0;
    m.clock().set_source([this, &looks] {
        if (++looks == 100) m.ctrl_break();
        return machine::MachineTime{0};
    });
    EXPECT_THROW(caller.call("DELAY", {caller.integer(10)}), machine::BreakRequested);
    EXPECT_GE(looks, 100);
}

TEST_F(Timing, SpeakerSetsAndClearsBitsZeroAndOneOnly) {
    struct Case {
        std::uint8_t before;
        std::int16_t on;
        std::uint8_t after;
    };
    for (const Case c : {Case{0xF0, 1, 0xF3}, Case{0xF3, 0, 0xF0}, Case{0x4D, -1, 0x4F}, Case{0x02, 0, 0x00},
                         // The whole word counts: 256 has a zero low byte and is still on.
                         Case{0x00, 256, 0x03}}) {
        SCOPED_TRACE(c.on);
        m.out(machine::system_control_port, c.before);
        caller.call("SPEAKER", {caller.integer(c.on)});
        EXPECT_EQ(m.in(machine::system_control_port), c.after);
    }
}

TEST_F(Timing, Channel2DivisorIsProgrammedAndReadBack) {
    m.out(machine::timer_control_port, 0xB6);  // channel 2, low then high, mode 3
    m.out(machine::timer_channel2_port, 0xA9);
    m.out(machine::timer_channel2_port, 0x04);
    EXPECT_EQ(m.speaker().divisor(), 0x04A9u);
    m.out(machine::timer_control_port, 0x80);  // latch channel 2's count
    EXPECT_EQ(m.in(machine::timer_channel2_port), 0xA9);
    EXPECT_EQ(m.in(machine::timer_channel2_port), 0x04);
    m.out(machine::timer_control_port, 0x36);  // a control word for channel 0 leaves channel 2 alone
    m.out(machine::timer_control_port, 0x96);  // channel 2, low byte only
    m.out(machine::timer_channel2_port, 0x00);
    EXPECT_EQ(m.speaker().divisor(), 0x10000u);  // a count of 0 is 65536
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

std::int16_t sample(const std::string& wav, std::size_t k) {
    const std::size_t at = 44 + 2 * k;
    return static_cast<std::int16_t>(static_cast<unsigned>(static_cast<unsigned char>(wav[at])) |
                                     (static_cast<unsigned>(static_cast<unsigned char>(wav[at + 1])) << 8));
}

TEST_F(Timing, SpeakerPlaysChannel2sToneIntoTheWavFile) {
    // 1193 gives 1000.15 Hz; a second of silence, then 18 ticks of tone.
    m.out(machine::timer_control_port, 0xB6);
    m.out(machine::timer_channel2_port, 1193 & 0xFF);
    m.out(machine::timer_channel2_port, 1193 >> 8);
    caller.call("DELAY18TH", {caller.integer(18)});
    caller.call("SPEAKER", {caller.integer(1)});
    caller.call("DELAY18TH", {caller.integer(18)});
    caller.call("SPEAKER", {caller.integer(0)});
    caller.call("DELAY18TH", {caller.integer(9)});

    const auto spans = m.speaker().spans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].divisor, 1193u);
    EXPECT_NEAR(spans[0].frequency(), 1000.15, 0.01);
    // 18 ticks, give or take the few microseconds the calls themselves take.
    EXPECT_NEAR(std::chrono::duration<double>(spans[0].end - spans[0].start).count(),
                std::chrono::duration<double>(18 * machine::timing::tick).count(), 50e-6);

    std::ostringstream out;
    m.speaker().write_wav(out);
    const std::string wav = out.str();
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    const std::size_t samples = le32(wav, 40) / 2;
    EXPECT_EQ(wav.size(), 44 + 2 * samples);
    // The file runs from power-on to now: the first wait ended at a tick, so
    // a little under 45 ticks, 2.47 seconds.
    EXPECT_NEAR(static_cast<double>(samples) / 44100.0,
                std::chrono::duration<double>(m.clock().now()).count(), 0.001);
    EXPECT_GT(static_cast<double>(samples) / 44100.0, 44 * tick_ms / 1000.0);

    std::size_t sounding = 0;
    std::size_t rises = 0;
    std::size_t first = samples;
    for (std::size_t k = 0; k < samples; ++k) {
        const std::int16_t v = sample(wav, k);
        if (v == 0) continue;
        first = std::min(first, k);
        ++sounding;
        if (k > 0 && v > 0 && sample(wav, k - 1) < 0) ++rises;
    }
    const double tone_seconds = 18 * tick_ms / 1000.0;
    EXPECT_NEAR(static_cast<double>(sounding) / 44100.0, tone_seconds, 0.001);
    EXPECT_NEAR(static_cast<double>(first) / 44100.0, std::chrono::duration<double>(spans[0].start).count(),
                0.001);
    // One rise a period: 1000 Hz over the tone.
    EXPECT_NEAR(static_cast<double>(rises) / tone_seconds, 1000.15, 2.0);
}

class BasicTiming : public Timing {
protected:
    host::basic::RunResult run(const std::string& source) {
        return host::basic::run_source(caller, source, "CLOCK.BAS", {});
    }
    std::string row(std::size_t r) { return host::basic::screen_rows(m)[r]; }
};

TEST_F(BasicTiming, TimerReadsTheMachineClock) {
    // The machine starts at 1 a.m.: 65543 ticks, 3599.99 seconds.
    const auto result =
        run("t! = TIMER\n"
            "PRINT INT(t!)\n"
            "CALL DELAY(10)\n"
            "PRINT INT((TIMER - t!) * 100 + .5)\n");
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    EXPECT_EQ(row(0), " 3599");
    // 180 ticks are 9.89 seconds; TIMER counts in whole ticks.
    EXPECT_EQ(row(1), " 989");
}

TEST_F(BasicTiming, SleepWaitsItsSecondsOrUntilAKeyIsTyped) {
    const std::uint32_t before = m.clock().ticks();
    auto result = run("SLEEP 2\n");
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    // 2 x 18.2 ticks, rounded.
    EXPECT_EQ(machine::timing::elapsed_ticks(before, m.clock().ticks()), 36u);

    m.keyboard().press(machine::keys::for_char('k'));
    const std::uint32_t typed = m.clock().ticks();
    result = run("SLEEP 5\nPRINT INKEY$\n");
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    EXPECT_LT(machine::timing::elapsed_ticks(typed, m.clock().ticks()), 2u);
    EXPECT_EQ(row(0), "k");  // the key that ended the wait is still there to read
}

TEST_F(BasicTiming, PeekSeesTheTickCountAdvance) {
    const auto result =
        run("DEF SEG = 0\n"
            "t% = PEEK(&H46C)\n"
            "WHILE PEEK(&H46C) = t%: WEND\n"
            "PRINT (PEEK(&H46C) - t% + 256) MOD 256\n");
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    EXPECT_EQ(row(0), " 1");
}

TEST_F(BasicTiming, CtrlBreakEndsTheProgramInItsDelay) {
    int looks = 0;
    m.clock().set_source([this, &looks] {
        if (++looks == 50) m.ctrl_break();
        return machine::MachineTime{0};
    });
    const auto result = run("PRINT \"waiting\"\nCALL DELAY(5)\nPRINT \"not reached\"\n");
    EXPECT_EQ(result.status, host::basic::RunStatus::interrupted);
    EXPECT_EQ(result.line, 2u);
    EXPECT_EQ(result.describe().substr(0, 12), "CLOCK.BAS:2:");
    EXPECT_TRUE(result.describe().ends_with(": Break")) << result.describe();
    EXPECT_EQ(row(0), "waiting");
    EXPECT_EQ(row(1), "");
}

TEST(TimingInBasic, ARetraceWaitLoopEnds) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    const auto result = host::basic::run_source(caller,
                                                "WHILE (INP(&H3DA) AND 8) = 0: WEND\n"
                                                "WHILE INP(&H3DA) AND 8: WEND\n"
                                                "WHILE (INP(&H3DA) AND 8) = 0: WEND\n"
                                                "CALL DELAY18TH(3)\n"
                                                "PRINT \"retrace seen\"\n",
                                                "RETRACE.BAS", {});
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    EXPECT_EQ(host::basic::screen_rows(m)[0], "retrace seen");
}

}  // namespace
