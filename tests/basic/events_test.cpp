// ON TIMER on the virtual machine clock: traps between statements, held by
// TIMER STOP and trapped at TIMER ON, dropped by TIMER OFF.
#include <gtest/gtest.h>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "routines/registry.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

// Gives each program a machine of its own, so clock and screen start afresh. A run that does not
// end normally is reported by EXPECT, and its rows are still returned.
std::vector<std::string> run_rows(std::string_view source) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    const auto result = host::basic::run_source(caller, source, "T.BAS", {});
    EXPECT_EQ(result.status, RunStatus::ended) << result.describe();
    auto rows = host::basic::screen_rows(m);
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

TEST(OnTimer, FiresEachIntervalOfTheMachineClock) {
    // The loop spans 3.5 s, so traps come at 1, 2 and 3 s. The SLEEP under TIMER STOP passes 4 and
    // 5 s, yet only one trap is held, taken before "on" is printed.
    const auto rows = run_rows(
        "ON TIMER(1) GOSUB tick\nTIMER ON\nt = TIMER\nDO: LOOP UNTIL TIMER - t >= 3.5\n"
        "TIMER STOP\nSLEEP 2\nPRINT \"stopped\"; n\nTIMER ON\nPRINT \"on\"; n\n"
        "TIMER OFF\nSLEEP 3\nPRINT \"off\"; n\nEND\n"
        "tick: n = n + 1: PRINT \"tick\"; n;: RETURN");
    EXPECT_EQ(rows, (std::vector<std::string>{"tick 1 tick 2 tick 3 stopped 3", "tick 4 on 4", "off 4"}));
}

TEST(OnTimer, AHandlerIsNotReenteredBeforeItReturns) {
    // The handler takes 3 s; the intervals that pass meanwhile give one trap after it.
    const auto rows = run_rows(
        "ON TIMER(1) GOSUB slow\nTIMER ON\nSLEEP 2\nPRINT \"depth\"; maxd; \"runs\"; runs\nEND\n"
        "slow: d = d + 1: IF d > maxd THEN maxd = d\nruns = runs + 1\nIF runs = 1 THEN SLEEP 3\nd = d - 1: "
        "RETURN");
    // d goes up on entry and down before RETURN, so a nested trap would make maxd 2.
    EXPECT_EQ(rows, (std::vector<std::string>{"depth 1 runs 2"}));
}

TEST(OnTimer, BadIntervalIsAnIllegalFunctionCall) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    // No TIMER ON is needed: the ON TIMER statement itself, at 1:1, rejects 0. run_rows would not
    // do here, as it expects a normal end.
    const auto result = host::basic::run_source(caller, "ON TIMER(0) GOSUB t\nt: RETURN", "T.BAS", {});
    EXPECT_EQ(result.status, RunStatus::runtime_error);
    EXPECT_NE(result.describe().find("T.BAS:1:1: Illegal function call"), std::string::npos)
        << result.describe();
}

}  // namespace
