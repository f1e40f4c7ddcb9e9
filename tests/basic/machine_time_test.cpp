// Machine time in a batch run: it passes with the work the program does (a
// cost per statement, call, interrupt and port access) and with the waits
// devices impose, never with the act of looking, so a multi-byte reading of
// the tick count is not torn, waits keep their lengths and nothing depends
// on the time of day the machine starts at.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "tests/basic/run_with_keys.hpp"

using namespace qbcall;
using host::basic::RunStatus;
using testing_support::run_with_keys;

namespace {

// Power-on `before` ticks ahead of tick count `count` (a fraction allowed).
std::chrono::milliseconds before_tick(std::uint32_t count, double before) {
    const double ms = (count - before) * 1000.0 / machine::timing::ticks_per_second;
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::ceil(ms)));
}

machine::MachineConfig starting_at(std::chrono::milliseconds time_of_day) {
    machine::MachineConfig c;
    c.time_of_day = time_of_day;
    return c;
}

double seconds_of(machine::MachineTime t) {
    return std::chrono::duration<double>(t).count();
}

// The reading QuickBASIC programs commonly make of the BIOS tick count, 3000
// times in a row: a jump of +257 or -254 between two readings is a reading
// torn by the low byte's carry between its PEEKs.
constexpr const char* torn_readings =
    "DEF SEG = &H40\n"
    "prev& = PEEK(&H6C) + 256& * PEEK(&H6D) + 65536 * PEEK(&H6E)\n"
    "first& = prev&\n"
    "FOR i = 1 TO 3000\n"
    "  t& = PEEK(&H6C) + 256& * PEEK(&H6D) + 65536 * PEEK(&H6E)\n"
    "  IF t& - prev& = 257 OR t& - prev& = -254 THEN torn = torn + 1\n"
    "  IF t& < prev& OR t& - prev& > 1 THEN odd = odd + 1\n"
    "  prev& = t&\n"
    "NEXT\n"
    "PRINT torn; odd; prev& - first&\n";

TEST(MachineTime, ThreeThousandReadingsOfTheTickCountAreWholeAndTakeAboutATick) {
    // Started just before the low byte's carries (FFh to 100h, FFFFh to
    // 10000h) at several phases of the tick, and far from them.
    struct Start {
        std::uint32_t count;
        double before;
    };
    for (const Start s : {Start{0x100, 0.02}, Start{0x100, 0.5}, Start{0x100, 0.98}, Start{0x200, 0.3},
                          Start{0x10000, 0.1}, Start{0x10000, 0.9}, Start{0x12345, 0.0}}) {
        SCOPED_TRACE(std::to_string(s.count) + " less " + std::to_string(s.before));
        machine::Machine m(starting_at(before_tick(s.count, s.before)));
        const auto t0 = m.clock().now();
        const auto out = run_with_keys(m, torn_readings);
        ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
        // No torn reading, none going back or skipping a tick; one or two ticks seen pass.
        EXPECT_TRUE(out.rows[0] == " 0  0  1" || out.rows[0] == " 0  0  0" || out.rows[0] == " 0  0  2")
            << out.rows[0];
        // About a tick of machine time (55 ms) for the 3000 readings.
        const double took = seconds_of(m.clock().now() - t0);
        EXPECT_GT(took, 0.5 / machine::timing::ticks_per_second);
        EXPECT_LT(took, 2.0 / machine::timing::ticks_per_second);
    }
}

TEST(MachineTime, WaitsKeepTheirLengths) {
    struct Case {
        const char* name;
        const char* source;
        double seconds;  // machine time the run takes
        double within;
    };
    const Case cases[] = {
        // DELAY counts 18 ticks a second, DELAY18TH ticks.
        {"delay", "DECLARE SUB DELAY (s%)\nCALL DELAY(1)", 18 / machine::timing::ticks_per_second,
         1 / machine::timing::ticks_per_second},
        {"delay_10", "DECLARE SUB DELAY (s%)\nCALL DELAY(10)", 180 / machine::timing::ticks_per_second,
         1 / machine::timing::ticks_per_second},
        {"delay18th", "DECLARE SUB DELAY18TH (t%)\nCALL DELAY18TH(5)", 5 / machine::timing::ticks_per_second,
         1 / machine::timing::ticks_per_second},
        // SLEEP n is round(n x 18.2) ticks.
        {"sleep", "SLEEP 3", 55 / machine::timing::ticks_per_second, 1 / machine::timing::ticks_per_second},
        // A TIMER loop waits a second, give or take a tick.
        {"timer_loop", "t = TIMER: DO: LOOP UNTIL TIMER - t >= 1", 1.0,
         1 / machine::timing::ticks_per_second},
        // SOUND's duration is in ticks; PLAY's notes in the tempo's time.
        {"sound", "SOUND 440, 9.1", 0.5, 0.01},
        {"play", "PLAY \"T120 L4 CDEF\"", 2.0, 0.01},
        // The common busy wait: an empty FOR loop, some 4.5 us a pass.
        {"for_loop", "FOR i = 1 TO 20000: NEXT", 20000 * 4.47e-6, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const double phase : {0.0, 0.5, 0.99}) {
            machine::Machine m(starting_at(before_tick(1000, phase)));
            const auto t0 = m.clock().now();
            const auto out = run_with_keys(m, c.source);
            ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
            EXPECT_NEAR(seconds_of(m.clock().now() - t0), c.seconds, c.within) << phase;
        }
    }
}

TEST(MachineTime, TheTickCountReadAroundADelaySeesItsTicks) {
    // The check that once saw DELAY 1 take 276 ticks and DELAY 10 take -74.
    const char* source =
        "DECLARE SUB DELAY (s%)\nDEF SEG = &H40\n"
        "FOR n = 1 TO 10 STEP 9\n"
        "  a& = PEEK(&H6C) + 256& * PEEK(&H6D) + 65536 * PEEK(&H6E)\n"
        "  CALL DELAY(n)\n"
        "  b& = PEEK(&H6C) + 256& * PEEK(&H6D) + 65536 * PEEK(&H6E)\n"
        "  PRINT b& - a&\n"
        "NEXT\n";
    for (const double before : {0.001, 0.5, 0.999}) {
        machine::Machine m(starting_at(before_tick(0x100, before)));
        const auto out = run_with_keys(m, source);
        ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
        EXPECT_TRUE(out.rows[0] == " 18" || out.rows[0] == " 19") << out.rows[0];
        EXPECT_TRUE(out.rows[1] == " 180" || out.rows[1] == " 181") << out.rows[1];
    }
}

TEST(MachineTime, ABusyProgramSeesTheTimerEventAndTimerMove) {
    // No wait and no look at the clock between the traps: the loop's own
    // work moves time on, so ON TIMER comes and the loop ends.
    machine::Machine m;
    const auto out = run_with_keys(m,
                                   "ON TIMER(1) GOSUB h: TIMER ON\n"
                                   "DO: n& = n& + 1: LOOP UNTIL hits = 3\n"
                                   "PRINT hits; n& > 100000\nEND\n"
                                   "h: hits = hits + 1: RETURN");
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    EXPECT_EQ(out.rows[0], " 3 -1");
}

TEST(MachineTime, ABatchRunShowsTheSameWhateverTheHost) {
    // What the program measures is machine time: two runs print the same.
    const char* source =
        "t = TIMER: FOR i = 1 TO 30000: x = x + SIN(i): NEXT\n"
        "PRINT TIMER - t; PEEK(&H46C)\nDEF SEG = 0: PRINT PEEK(&H46C)";
    std::string first;
    for (int run = 0; run < 2; ++run) {
        machine::Machine m(starting_at(std::chrono::hours(9)));
        const auto out = run_with_keys(m, source);
        ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
        if (run == 0)
            first = out.screen();
        else
            EXPECT_EQ(out.screen(), first);
    }
}

}  // namespace
