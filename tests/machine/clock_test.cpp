#include <gtest/gtest.h>

#include <vector>

#include "machine/bios_data_area.hpp"
#include "machine/endless_wait.hpp"
#include "machine/machine.hpp"

using namespace qbcall::machine;
using namespace std::chrono_literals;

namespace {

// A day's length as the BIOS counts it, and a time of day just before its end.
constexpr auto tick_ms = std::chrono::duration<double, std::milli>(timing::tick).count();

MachineConfig at(std::chrono::milliseconds time_of_day) {
    MachineConfig c;
    c.time_of_day = time_of_day;
    return c;
}

std::chrono::milliseconds ticks_before_midnight(int n) {
    return std::chrono::milliseconds(
        static_cast<std::int64_t>((timing::ticks_per_day - static_cast<std::uint32_t>(n)) * tick_ms + 1));
}

struct TickRead {
    std::uint32_t count;
    std::uint8_t midnight;
};

TickRead int1a_read(Machine& m) {
    Registers r;
    r.ax = 0x0000;
    m.interrupt(0x1A, r);
    return {(std::uint32_t{r.cx} << 16) | r.dx, r.al()};
}

std::uint32_t bda_ticks(const Machine& m) {
    return m.memory().read16(bda::segment, bda::timer_ticks) |
           (std::uint32_t{m.memory().read16(bda::segment, bda::timer_ticks + 2)} << 16);
}

TEST(MachineClock, TickCountStartsAtTheTimeOfDay) {
    Machine one_hour(at(1h));
    // 3600 s at 1193181.8 Hz / 65536 = 65543.2 ticks.
    EXPECT_EQ(bda_ticks(one_hour), 65543u);
    EXPECT_EQ(int1a_read(one_hour).count, 65543u);
    Machine midnight(at(0ms));
    EXPECT_EQ(bda_ticks(midnight), 0u);
    EXPECT_EQ(midnight.memory().read8(bda::segment, bda::timer_overflow), 0);
}

TEST(MachineClock, PollingOnTheVirtualClockSeesEveryTickInTurn) {
    Machine m(at(10s));
    const std::uint32_t start = int1a_read(m).count;
    const auto t0 = m.clock().now();
    std::vector<std::uint32_t> seen;
    std::uint32_t count = start;
    while (count < start + 180) {
        count = int1a_read(m).count;
        if (seen.empty() || seen.back() != count) seen.push_back(count);
    }
    // Every tick from the start to the target was observed, none skipped.
    ASSERT_EQ(seen.size(), 181u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], start + i);
    // The wait ended at the tick it waited for: 180 ticks of machine time at most.
    EXPECT_EQ(m.clock().ticks(), start + 180);
    EXPECT_LE(m.clock().now() - t0, 180 * timing::tick);
    EXPECT_GT(m.clock().now() - t0, 179 * timing::tick);
}

TEST(MachineClock, MidnightResetsTheCountAndRaisesTheFlagOnce) {
    Machine m(at(ticks_before_midnight(2)));
    EXPECT_EQ(int1a_read(m).count, timing::ticks_per_day - 2);
    TickRead r{};
    do {
        r = int1a_read(m);
    } while (r.count >= timing::ticks_per_day - 2);
    EXPECT_EQ(r.count, 0u);
    EXPECT_EQ(r.midnight, 1);
    // Reading the count clears the flag, in memory too.
    EXPECT_EQ(m.memory().read8(bda::segment, bda::timer_overflow), 0);
    EXPECT_EQ(int1a_read(m).midnight, 0);
}

TEST(MachineClock, ASetCountGoesOnFromWhereItWasPut) {
    Machine m(at(0ms));
    Registers set;
    set.ax = 0x0100;
    set.cx = 0x0001;
    set.dx = 0xFFFF;
    m.interrupt(0x1A, set);
    m.clock().advance(3 * timing::tick);
    EXPECT_EQ(int1a_read(m).count, 0x20002u);
    // A program's own store into the BIOS data area counts on the same way.
    m.memory().write16(bda::segment, bda::timer_ticks, 500);
    m.memory().write16(bda::segment, bda::timer_ticks + 2, 0);
    m.clock().advance(2 * timing::tick);
    EXPECT_EQ(m.clock().ticks(), 502u);
}

TEST(MachineClock, AJumpingSourceDeliversAllTheTicksAtOnce) {
    Machine m(at(0ms));
    MachineTime t{0};
    m.clock().set_source([&t] {
        t += 5 * timing::tick;
        return t;
    });
    const std::uint32_t a = int1a_read(m).count;
    const std::uint32_t b = int1a_read(m).count;
    EXPECT_EQ(b - a, 5u);
}

TEST(MachineClock, LookingTakesNoTimeAndTheWorkOfPollingDoes) {
    Machine m(at(0ms));
    // Looks alone (a PEEK of the count, the clock's own look) move nothing.
    const auto before = m.clock().now();
    for (int i = 0; i < 1000; ++i) {
        (void)m.peek(0x0000, 0x046C);
        (void)m.clock().observe_ticks();
    }
    EXPECT_EQ(m.clock().now(), before);
    // WHILE PEEK(&H46C) = t: WEND, with DEF SEG = 0: the WHILE statement is
    // the loop's work, and the tick arrives after a tick's worth of it.
    const std::uint8_t first = m.peek(0x0000, 0x046C);
    std::uint8_t now = first;
    std::int64_t passes = 0;
    while (now == first && passes < 100'000) {
        m.clock().work_cycles() += timing::cost::statement;
        now = m.peek(0x0000, 0x046C);
        ++passes;
    }
    EXPECT_EQ(now, static_cast<std::uint8_t>(first + 1));
    EXPECT_EQ(passes, (timing::tick.count() + static_cast<std::int64_t>(timing::cost::statement) - 1) /
                          static_cast<std::int64_t>(timing::cost::statement));
    // A byte elsewhere is read as it is and moves no clock.
    const auto at = m.clock().now();
    m.memory().write8(0x2000, 0, 0x5A);
    EXPECT_EQ(m.peek(0x2000, 0), 0x5A);
    EXPECT_EQ(m.clock().now(), at);
}

TEST(MachineClock, PollingUntilTheNextTickGoesThereInWholePolls) {
    Machine m(at(0ms));
    m.clock().advance(MachineTime{1000});
    const MachineTime per_poll{300};
    m.clock().poll_until_next_tick(per_poll);
    // The first whole poll at or after the tick, as polling one by one ends.
    const auto polls = (timing::tick - MachineTime{1000} + per_poll - MachineTime{1}) / per_poll;
    EXPECT_EQ(m.clock().now(), MachineTime{1000} + polls * per_poll);
    EXPECT_EQ(m.clock().ticks(), 1u);
    // The host's clock passes by itself: nothing to do there.
    MachineConfig live = at(0ms);
    live.clock = ClockMode::host_time;
    Machine h(live);
    const auto t = h.clock().ticks();
    h.clock().poll_until_next_tick(per_poll);
    EXPECT_LE(h.clock().ticks() - t, 1u);
}

struct RetraceCase {
    const char* name;
    std::uint16_t port;
    VideoTiming timing;
    std::int64_t lines;
    MachineTime line;
};

class VerticalRetrace : public ::testing::TestWithParam<RetraceCase> {};

TEST_P(VerticalRetrace, BitThreeIsSetForTheRetracePartOfEachFrame) {
    const auto& c = GetParam();
    MachineConfig config;
    config.video_timing = c.timing;
    Machine m(config);
    auto in_retrace = [&] { return (m.in(c.port) & status_vertical_retrace) != 0; };
    // Reads a frame can hold, with a margin: a loop that ends later is a hang.
    const int limit = static_cast<int>(c.lines * 16);
    int reads = 0;
    // WHILE (INP(port) AND 8) = 0: WEND, then the same for the end of the retrace.
    while (!in_retrace() && reads < limit) ++reads;
    ASSERT_LT(reads, limit);
    const auto start = m.clock().now();
    reads = 0;
    while (in_retrace() && reads < limit) ++reads;
    ASSERT_LT(reads, limit);
    while (!in_retrace() && reads < 2 * limit) ++reads;
    // From one retrace's start to the next is one frame of machine time.
    const auto frame = m.clock().now() - start;
    EXPECT_GE(frame, c.line * c.lines);
    EXPECT_LE(frame, c.line * (c.lines + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, VerticalRetrace,
    ::testing::Values(RetraceCase{"colour", 0x3DA, VideoTiming::virtual_time, 262, MachineTime{912}},
                      RetraceCase{"mono", 0x3BA, VideoTiming::virtual_time, 370, MachineTime{777}},
                      RetraceCase{"colour_real_time", 0x3DA, VideoTiming::real_time, 262, MachineTime{912}}),
    [](const ::testing::TestParamInfo<RetraceCase>& p) { return std::string(p.param.name); });

TEST(MachineClock, RetraceWaitsTakeMachineTime) {
    Machine m(at(0ms));
    // Two reads a scan line: a tick's worth of reads moves the tick count on.
    const auto reads = timing::tick / (MachineTime{912} / 2);
    for (std::int64_t i = 0; i < reads; ++i) (void)m.in(0x3DA);
    EXPECT_EQ(m.clock().ticks(), 0u);
    (void)m.in(0x3DA);
    EXPECT_EQ(m.clock().ticks(), 1u);
}

TEST(MachineClock, ATimeLimitEndsPollingAndRetraceWaitsAtIt) {
    Machine m(at(10s));
    const auto limit = m.clock().now() + 10 * timing::tick;
    m.clock().set_time_limit(limit);
    const std::uint32_t start = m.clock().ticks();
    // Polling the tick count (each poll a time-of-day service, which takes
    // machine time) goes up to the limit.
    std::uint32_t count = start;
    const auto poll_ticks = [&] {
        for (;;) count = int1a_read(m).count;
    };
    EXPECT_THROW(poll_ticks(), EndlessWait);
    EXPECT_EQ(count, start + 10);
    EXPECT_LE(m.clock().now(), limit);
    // Every way of moving the clock stops there, and the time stays put.
    const auto stopped = m.clock().now();
    const auto poll_retrace = [&] {
        for (;;) (void)m.in(0x3DA);
    };
    EXPECT_THROW(poll_retrace(), EndlessWait);
    EXPECT_THROW(m.clock().advance(timing::tick), EndlessWait);
    EXPECT_LE(m.clock().now(), limit);
    EXPECT_GE(m.clock().now(), stopped);
    // Zero is no limit.
    m.clock().set_time_limit(MachineTime::zero());
    m.clock().advance(timing::tick);
    EXPECT_GT(m.clock().now(), limit);
}

TEST(CtrlBreak, IsNotedOnceAndInTheBiosDataArea) {
    Machine m;
    EXPECT_NO_THROW(m.check_break());
    m.ctrl_break();
    EXPECT_TRUE(m.break_pending());
    EXPECT_EQ(m.memory().read8(bda::segment, bda::break_flag) & 0x80, 0x80);
    EXPECT_THROW(m.check_break(), BreakRequested);
    EXPECT_FALSE(m.break_pending());
    EXPECT_NO_THROW(m.check_break());
}

}  // namespace
