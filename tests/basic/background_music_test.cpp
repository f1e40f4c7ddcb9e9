// Background music (PLAY "MB"): the program goes on while the queue plays on
// the machine clock; the speaker's tones start and stop at the notes' own
// machine times; PLAY(n) counts the notes waiting; ON PLAY(n) traps as the
// queue runs low; a full queue makes PLAY wait.
#include <gtest/gtest.h>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "machine/speaker.hpp"
#include "routines/registry.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

double seconds_of(machine::MachineTime t) {
    return std::chrono::duration<double>(t).count();
}

// The tick count starts at midnight, so ticks fall at whole multiples of a
// tick from power-on and the times below do not depend on the host's clock.
struct MusicRun {
    machine::Machine m{machine::MachineConfig{.time_of_day = std::chrono::milliseconds(0)}};
    host::basic::RunResult result;
    std::vector<std::string> rows;
    explicit MusicRun(std::string_view source) {
        m.speaker().record_spans();
        frame::Library lib(m, routines::registry());
        host::Caller caller(lib);
        result = host::basic::run_source(caller, source, "T.BAS", {});
        rows = host::basic::screen_rows(m);
    }
};

TEST(BackgroundMusic, NotesPlayAtTheirMachineTimesWhileTheProgramRuns) {
    // T120 L4: each note half a second, 7/8 of it sounding.
    MusicRun r("PLAY \"MB T120 L4 C D E\": PRINT PLAY(0)\nSLEEP 1: PRINT PLAY(0)");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    EXPECT_EQ(r.rows[0], " 2");  // C sounds, D and E wait
    EXPECT_EQ(r.rows[1], " 1");  // SLEEP 1 is 18 ticks, 0.989 s: D sounds, E waits
    const auto spans = r.m.speaker().spans();
    ASSERT_EQ(spans.size(), 3u);  // the run ends when the queue has played
    const double start = seconds_of(spans[0].start);
    const std::array<double, 3> hz = {523.251, 587.330, 659.255};
    for (std::size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(spans[i].frequency(), hz[i], 0.5);
        EXPECT_NEAR(seconds_of(spans[i].start) - start, 0.5 * static_cast<double>(i), 1e-6);
        EXPECT_NEAR(seconds_of(spans[i].end - spans[i].start), 0.4375, 1e-6);
    }
    EXPECT_FALSE(r.m.speaker().sounding());
}

TEST(BackgroundMusic, SpeakerAndTimerStateAtMachineTimes) {
    // The program looks at port 61h and the timer's divisor itself while it
    // waits: the speaker is on during a note's sounding part and off in its rest.
    MusicRun r(
        "PLAY \"MB T120 L4 ML O3 A MN A\"\n"
        "t = TIMER: DO: LOOP UNTIL TIMER - t > .25\n"
        "a = INP(&H61) AND 3: OUT &H43, &H80: lo = INP(&H42): hi = INP(&H42)\n"
        "DO: LOOP UNTIL TIMER - t > .95\nb = INP(&H61) AND 3: PRINT a; b; hi * 256 + lo; PLAY(0)");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    // At tick 5 (0.275 s) the first A (legato, 0 to 0.5 s) sounds with
    // divisor 2712 (440 Hz); at tick 18 (0.989 s) the second is in its rest
    // (0.9375 s to 1 s), and nothing waits.
    EXPECT_EQ(r.rows[0], " 3  0  2712  0");
}

TEST(BackgroundMusic, AFullQueueMakesPlayWait) {
    // 40 notes of a sixteenth at T255: PLAY returns once only 32 wait.
    MusicRun r("PLAY \"MB T255 L16 \" + STRING$(40, \"C\"): PRINT PLAY(0)");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    EXPECT_EQ(r.rows[0], " 32");
    // All 40 played, one after the other, a sixteenth (60 / 255 / 4 s) apart.
    const auto spans = r.m.speaker().spans();
    ASSERT_EQ(spans.size(), 40u);
    const double note = 60.0 / 255 / 4;
    for (std::size_t i = 0; i < spans.size(); ++i)
        EXPECT_NEAR(seconds_of(spans[i].start - spans[0].start), note * static_cast<double>(i), 1e-6) << i;
}

TEST(BackgroundMusic, OnPlayTrapsWhenTheQueueRunsLow) {
    MusicRun r(
        "ON PLAY(2) GOSUB more: PLAY ON\nPLAY \"MB T120 L4 CDEF\"\n"
        "t = TIMER: DO: LOOP UNTIL TIMER - t > 2.6\nPRINT n; PLAY(0)\nEND\n"
        "more: n = n + 1: PRINT \"low\"; PLAY(0): RETURN");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    // C sounds and D E F wait; when E starts one waits, one below 2.
    EXPECT_EQ(r.rows[0], "low 1");
    EXPECT_EQ(r.rows[1], " 1  0");
}

TEST(BackgroundMusic, PlayStopHoldsTheTrapAndOffForgetsIt) {
    MusicRun r(
        "ON PLAY(1) GOSUB low: PLAY STOP\nPLAY \"MB T255 L64 CD\"\nSLEEP 1\nPRINT \"on\": PLAY ON: PRINT "
        "\"x\"\n"
        "ON PLAY(1) GOSUB low: PLAY OFF: PLAY \"MB CD\": SLEEP 1: PLAY ON: PRINT \"y\"\nEND\n"
        "low: PRINT \"low\": RETURN");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    EXPECT_EQ(r.rows[0], "on");
    EXPECT_EQ(r.rows[1], "low");
    EXPECT_EQ(r.rows[2], "x");
    EXPECT_EQ(r.rows[3], "y");
}

TEST(BackgroundMusic, ARunEndedByAnErrorLeavesTheSpeakerSilent) {
    MusicRun r("PLAY \"MB T120 L1 C D\": t = TIMER: DO: LOOP UNTIL TIMER - t > 1: x = 1 / 0");
    EXPECT_EQ(r.result.status, RunStatus::runtime_error);
    EXPECT_FALSE(r.m.speaker().sounding());
    // Later time on the clock reaches no alarm of the ended run.
    r.m.clock().advance(std::chrono::duration_cast<machine::MachineTime>(std::chrono::seconds(5)));
    const auto spans = r.m.speaker().spans();
    ASSERT_EQ(spans.size(), 1u);  // C, cut short at the error, about 1 s in
    EXPECT_NEAR(seconds_of(spans[0].end - spans[0].start), 1.0, 0.1);
    EXPECT_FALSE(r.m.speaker().sounding());
}

TEST(BackgroundMusic, SoundJoinsTheQueueUnderMb) {
    // T120 L4 C: half a second, 7/8 sounding; then SOUND's tones follow it
    // in the queue, each for its ticks, while the program goes on.
    MusicRun r("PLAY \"MB T120 L4 C\": SOUND 1000, 9.1: SOUND 2000, 18.2: PRINT PLAY(0)");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    EXPECT_EQ(r.rows[0], " 2");
    const auto spans = r.m.speaker().spans();
    ASSERT_EQ(spans.size(), 3u);
    const double tick = seconds_of(machine::timing::tick);
    const double start = seconds_of(spans[0].start);
    struct Want {
        double hz, from, length;
    };
    const std::array<Want, 3> want = {
        {{523.251, 0, 0.4375}, {1000, 0.5, 9.1 * tick}, {2000, 0.5 + 9.1 * tick, 18.2 * tick}}};
    for (std::size_t i = 0; i < spans.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(spans[i].frequency(), want[i].hz, 2.0);  // the divisor is a whole number
        EXPECT_NEAR(seconds_of(spans[i].start) - start, want[i].from, 1e-6);
        EXPECT_NEAR(seconds_of(spans[i].end - spans[i].start), want[i].length, 1e-6);
    }
}

TEST(BackgroundMusic, ForegroundSoundWaitsForTheQueueAndZeroStopsIt) {
    // Back in MF, SOUND starts when the queued note is over instead of
    // taking the speaker from it.
    MusicRun a("PLAY \"MB T120 L4 C\": PLAY \"MF\": SOUND 1000, 1: PRINT PLAY(0)");
    ASSERT_EQ(a.result.status, RunStatus::ended) << a.result.describe();
    EXPECT_EQ(a.rows[0], " 0");
    auto spans = a.m.speaker().spans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(seconds_of(spans[0].end - spans[0].start), 0.4375, 1e-6);
    EXPECT_NEAR(seconds_of(spans[1].start - spans[0].start), 0.5, 1e-6);
    EXPECT_NEAR(spans[1].frequency(), 1000, 0.5);
    // SOUND with no duration ends the note sounding and drops the rest.
    MusicRun b("PLAY \"MB T120 L1 CDE\": SLEEP 1: SOUND 100, 0: PRINT PLAY(0)");
    ASSERT_EQ(b.result.status, RunStatus::ended) << b.result.describe();
    EXPECT_EQ(b.rows[0], " 0");
    spans = b.m.speaker().spans();
    ASSERT_EQ(spans.size(), 1u);  // C (1.75 s) cut after SLEEP's 18 ticks; D and E never
    EXPECT_NEAR(spans[0].frequency(), 523.251, 0.5);
    EXPECT_NEAR(seconds_of(spans[0].end - spans[0].start), 18 * seconds_of(machine::timing::tick), 1e-3);
    EXPECT_FALSE(b.m.speaker().sounding());
}

TEST(Varptr, ThreeBytesTypeAndOffset) {
    MusicRun r(
        "a% = 1: b& = 2: c! = 3: d# = 4: e$ = \"x\"\n"
        "FOR i = 1 TO 5\nSELECT CASE i\nCASE 1: v$ = VARPTR$(a%): o = VARPTR(a%)\n"
        "CASE 2: v$ = VARPTR$(b&): o = VARPTR(b&)\nCASE 3: v$ = VARPTR$(c!): o = VARPTR(c!)\n"
        "CASE 4: v$ = VARPTR$(d#): o = VARPTR(d#)\nCASE 5: v$ = VARPTR$(e$): o = VARPTR(e$)\nEND SELECT\n"
        "PRINT LEN(v$); ASC(v$); CVI(MID$(v$, 2)) = o\nNEXT");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    const std::vector<std::string> want = {" 3  2 -1", " 3  20 -1", " 3  4 -1", " 3  8 -1", " 3  3 -1"};
    EXPECT_EQ(std::vector<std::string>(r.rows.begin(), r.rows.begin() + 5), want);
}

}  // namespace
