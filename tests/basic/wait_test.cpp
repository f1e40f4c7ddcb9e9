// WAIT on the modelled ports, ended by the port's answer or, when none can
// come, by the batch run's port watchdog; SLEEP on the machine clock and
// woken by a key.
#include <gtest/gtest.h>

#include "tests/basic/run_with_keys.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

using testing_support::run_with_keys;

struct Case {
    const char* name;
    const char* source;
    const char* keys;
    const char* first_row;
};

class WaitAndSleep : public ::testing::TestWithParam<Case> {};

TEST_P(WaitAndSleep, Ends) {
    machine::Machine m;
    const auto out = run_with_keys(m, GetParam().source, GetParam().keys);
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    EXPECT_EQ(out.rows[0], GetParam().first_row);
}

const Case cases[] = {
    {"wait_for_vertical_retrace", "WAIT &H3DA, 8: PRINT INP(&H3DA) AND 8", "", " 8"},
    {"wait_for_the_end_of_retrace", "WAIT &H3DA, 8: WAIT &H3DA, 8, 8: PRINT INP(&H3DA) AND 8", "", " 0"},
    {"wait_on_a_port_that_answers_at_once", "OUT &H61, 3: WAIT &H61, 2: PRINT \"on\"", "", "on"},
    {"wait_on_an_open_bus", "WAIT &H300, &H80: PRINT \"ff\"", "", "ff"},
    {"sleep_takes_machine_time", "t = TIMER: SLEEP 5: PRINT CINT(TIMER - t)", "", " 5"},
    {"sleep_without_length_leaves_the_key", "SLEEP: PRINT INKEY$", "x", "x"},
    {"sleep_is_woken_by_a_trapped_key",
     "ON KEY(1) GOSUB h: KEY(1) ON: SLEEP: PRINT \"woke\"; n\nEND\nh: n = n + 1: RETURN", "{F1}", "woke 1"},
};

INSTANTIATE_TEST_SUITE_P(Basic, WaitAndSleep, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(Wait, TheWatchdogEndsAWaitThatCannotEndNamingThePortAndLine) {
    machine::Machine m;
    m.ports().watchdog().set_limit(1000);
    const auto out = run_with_keys(m, "PRINT \"before\"\nWAIT &H300, 1, 1\nPRINT \"after\"");
    EXPECT_EQ(out.result.status, RunStatus::endless_wait);
    const std::string told = out.result.describe();
    EXPECT_NE(told.find("T.BAS:2:"), std::string::npos) << told;
    EXPECT_NE(told.find("port 0300h polled 1000 times in a row without change in the awaited bits 01h "
                        "(it reads FFh)"),
              std::string::npos)
        << told;
    EXPECT_EQ(out.rows[0], "before");
    EXPECT_EQ(out.rows[1], "");
}

// A WAIT whose awaited bits never come although other bits of the port
// keep changing (the retrace bits 0 and 3 of the colour card's status
// port, 0 and 3 of the monochrome card's too, whose bits 4-7 read 1).
TEST(Wait, AWaitForBitsThatNeverComeEndsAfterItsMachineTime) {
    struct Row {
        const char* wait;
        const char* bits;
        const char* reads;
    };
    const Row rows[] = {
        {"&H3DA, 16", "10h", "01h"},    {"&H3DA, 32", "20h", "01h"},       {"&H3DA, 64", "40h", "01h"},
        {"&H3DA, 128", "80h", "01h"},   {"&H3DA, 240", "F0h", "01h"},      {"&H3DA, 0", "00h", "01h"},
        {"&H3DA, 16, 0", "10h", "01h"}, {"&H3BA, 240, 240", "F0h", "F1h"}, {"&H3BA, 6", "06h", "F1h"},
    };
    for (const Row& c : rows) {
        SCOPED_TRACE(c.wait);
        machine::Machine m;
        const auto t0 = m.clock().now();
        const auto out =
            run_with_keys(m, std::string("PRINT \"before\"\nWAIT ") + c.wait + "\nPRINT \"after\"");
        ASSERT_EQ(out.result.status, RunStatus::endless_wait) << out.result.describe();
        const std::string told = out.result.describe();
        EXPECT_NE(told.find("T.BAS:2:6: The program would wait for ever: port "), std::string::npos) << told;
        EXPECT_NE(told.find(std::string("times in a row without change in the awaited bits ") + c.bits +
                            " (it reads " + c.reads + "): nothing will answer"),
                  std::string::npos)
            << told;
        EXPECT_EQ(out.rows[0], "before");
        EXPECT_EQ(out.rows[1], "");
        // The watchdog's bound of machine time, 30 seconds, ended it.
        const double took = std::chrono::duration<double>(m.clock().now() - t0).count();
        EXPECT_NEAR(took, 30.0, 0.1);
    }
}

TEST(Wait, WaitsWhoseBitsComeEnd) {
    for (const char* wait : {"&H3DA, 1", "&H3DA, 8", "&H3DA, 9", "&H3DA, 1, 1", "&H3DA, 16, 16", "&H3DA, 255",
                             "&H3BA, 8", "&H3BA, 16", "&H3BA, 128, 0"}) {
        SCOPED_TRACE(wait);
        machine::Machine m;
        const auto out =
            run_with_keys(m, std::string("FOR i = 1 TO 100: WAIT ") + wait + ": NEXT: PRINT \"ok\"");
        ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
        EXPECT_EQ(out.rows[0], "ok");
    }
}

// Loops that poll a port or a byte of memory in BASIC, whose awaited pattern
// can or cannot come.
TEST(Wait, PollingLoopsEndWhenTheyCanAndAreEndedWhenTheyCannot) {
    struct Row {
        const char* name;
        const char* source;
        const char* told;  // nullptr: the program ends
    };
    const Row rows[] = {
        {"inp_and_a_bit_the_card_never_sets", "PRINT 1\nDO: LOOP UNTIL INP(&H3DA) AND 16\nPRINT 2",
         "T.BAS:2:5: The program would wait for ever: port 03DAh polled 826368 times in a row without a "
         "value it "
         "had not given before (it reads 01h, one of 4 values that come round): nothing will answer"},
        {"peek_of_a_flag_nothing_sets", "PRINT 1\nDEF SEG = 0: WHILE (PEEK(&H417) AND 64) = 0: WEND\nPRINT 2",
         "T.BAS:2:14: The program would wait for ever: memory at 00417h read 3356672 times in a row without "
         "change "
         "(it holds 00h): nothing will answer"},
        // 2000 frames (33 s) synchronised to the retrace with work between
        // the waits, and the same with WAIT: each wait ends.
        {"retrace_synchronised_loop",
         "FOR f = 1 TO 2000: DO: LOOP UNTIL INP(&H3DA) AND 8: DO: LOOP WHILE INP(&H3DA) AND 8\n"
         "LOCATE 1, 1: PRINT f: NEXT",
         nullptr},
        {"retrace_synchronised_waits", "FOR f = 1 TO 2000: WAIT &H3DA, 8: WAIT &H3DA, 8, 8: NEXT", nullptr},
        // A poll that also watches the clock ends by time, after longer than the watchdog's bound.
        {"poll_with_a_timeout", "t = TIMER: DO: LOOP UNTIL (INP(&H3DA) AND 16) OR TIMER - t > 40", nullptr},
        {"poll_of_the_tick_count", "DEF SEG = 0: t = PEEK(&H46C): DO: LOOP WHILE PEEK(&H46C) = t", nullptr},
    };
    for (const Row& c : rows) {
        SCOPED_TRACE(c.name);
        machine::Machine m;
        const auto out = run_with_keys(m, c.source);
        if (c.told == nullptr) {
            EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
        } else {
            EXPECT_EQ(out.result.status, RunStatus::endless_wait);
            EXPECT_EQ(out.result.describe(), c.told);
            EXPECT_EQ(out.rows[0], " 1");
        }
    }
}

TEST(Sleep, ALimitOfMachineTimeEndsASleepOfYears) {
    // SLEEP counts ticks as they come; one of some 63 years would poll the
    // tick count for hours. A run with a bound on machine time ends there,
    // at the SLEEP's line, with what was printed before it.
    machine::Machine m;
    m.clock().set_time_limit(m.clock().now() +
                             std::chrono::duration_cast<machine::MachineTime>(std::chrono::seconds(600)));
    const auto out = run_with_keys(m, "PRINT \"before\"\nSLEEP 2004318070\nPRINT \"after\"");
    EXPECT_EQ(out.result.status, RunStatus::endless_wait) << out.result.describe();
    EXPECT_NE(out.result.describe().find("T.BAS:2:"), std::string::npos) << out.result.describe();
    EXPECT_EQ(out.rows[0], "before");
    EXPECT_EQ(out.rows[1], "");
}

TEST(Wait, BadArgumentsAreIllegalFunctionCalls) {
    for (const char* source : {"WAIT &H10000, 1", "WAIT -1, 1", "WAIT &H3DA, 256", "WAIT &H3DA, 8, -1"}) {
        machine::Machine m;
        const auto out = run_with_keys(m, source);
        EXPECT_EQ(out.result.status, RunStatus::runtime_error) << source;
        EXPECT_EQ(out.result.code, 5) << source;
    }
}

TEST(Sleep, AKeyAlreadyTypedEndsItEarlyAndStays) {
    machine::Machine m;
    m.keyboard().press_char('k');
    const auto out = run_with_keys(m, "t = TIMER: SLEEP 5: PRINT TIMER - t < 1; INKEY$");
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    EXPECT_EQ(out.rows[0], "-1 k");
}

TEST(Sleep, WithoutKeysLeftABatchRunEndsThere) {
    // SLEEP looks for a key as an INKEY$ loop does: past the script's end
    // the batch run ends as one that polls on and on.
    machine::Machine m;
    const auto out = run_with_keys(m, "PRINT \"a\": SLEEP: PRINT \"b\"");
    EXPECT_EQ(out.result.status, RunStatus::keys_used_up) << out.result.describe();
    EXPECT_EQ(out.rows[0], "a");
}

}  // namespace
