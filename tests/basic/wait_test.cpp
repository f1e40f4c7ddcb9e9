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
    EXPECT_NE(told.find("port 0300h polled 1000 times in a row without change (it reads FFh)"),
              std::string::npos)
        << told;
    EXPECT_EQ(out.rows[0], "before");
    EXPECT_EQ(out.rows[1], "");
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
