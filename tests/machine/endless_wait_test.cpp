// Waits that can never end: the port bus's watchdog (identical reads of one
// port in a row end a poll loop that nothing can finish, and anything that
// could change the answer starts the count again) and a keyboard ring whose
// spoiled pointers hand out keys for ever.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/caller.hpp"
#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"
#include "routines/registry.hpp"

using namespace qbcall;
using machine::PortBus;
using machine::PortStalled;

namespace {

// A register that reads back what was last written to it.
struct Latch final : machine::PortHandler {
    std::uint8_t value = 0;
    std::uint8_t read(std::uint16_t) override { return value; }
    void write(std::uint16_t, std::uint8_t v) override { value = v; }
};

// Reads port n times; returns how many reads were made before one threw.
std::uint64_t reads_until_stalled(PortBus& bus, std::uint16_t port, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        try {
            bus.in(port);
        } catch (const PortStalled&) {
            return i + 1;
        }
    }
    return 0;
}

}  // namespace

TEST(PortWatchdog, EndsTheLimitthReadOfADeadPortAndNamesIt) {
    PortBus bus;
    bus.watchdog().set_limit(1000);
    for (int i = 0; i < 999; ++i) bus.in(0x0006);
    try {
        bus.in(0x0006);
        FAIL() << "the 1000th identical read did not stop";
    } catch (const PortStalled& e) {
        EXPECT_EQ(e.port(), 0x0006);
        EXPECT_EQ(e.value(), 0xFF);
        EXPECT_NE(std::string(e.what()).find("port 0006h"), std::string::npos) << e.what();
    }
    // Reported once; whoever goes on gets a fresh count.
    EXPECT_EQ(reads_until_stalled(bus, 0x0006, 2000), 1000u);
}

TEST(PortWatchdog, AnythingThatMayChangeTheAnswerStartsTheCountAgain) {
    struct Case {
        const char* name;
        void (*between)(PortBus&, int);  // done before every read of port 300h
    };
    const Case cases[] = {
        {"the value changes", [](PortBus& bus, int i) { bus.out(0x301, static_cast<std::uint8_t>(i & 1)); }},
        {"a write to any port", [](PortBus& bus, int) { bus.out(0x80, 0); }},
        {"a read of another port", [](PortBus& bus, int) { bus.in(0x2F8); }},
    };
    for (const auto& c : cases) {
        PortBus bus;
        Latch latch;
        auto reg = bus.attach(0x300, 0x301, latch);
        bus.watchdog().set_limit(100);
        for (int i = 0; i < 10'000; ++i) {
            c.between(bus, i);
            ASSERT_NO_THROW(bus.in(0x300)) << c.name << ", read " << i;
        }
        // Left alone, the latch is as dead as an open bus; the loop's last
        // read was the first of the run.
        EXPECT_EQ(reads_until_stalled(bus, 0x300, 1000), 99u) << c.name;
    }
}

TEST(PortWatchdog, LimitZeroWaitsAsTheMachineWould) {
    PortBus bus;
    bus.watchdog().set_limit(0);
    EXPECT_EQ(reads_until_stalled(bus, 0x0006, 3 * PortBus{}.watchdog().limit() / 100), 0u);
    EXPECT_GT(bus.watchdog().unchanged_reads(), 0u);
}

// A BIOS data area that names port 0 as the CRT controller puts the status
// port at 0006h, where nothing answers: every retrace wait would spin for
// ever. The run ends there instead, and the port is named.
TEST(PortWatchdog, RetraceWaitOnAStatusPortNobodyAnswersEndsTheCall) {
    struct Case {
        const char* routine;
        bool text_first;  // the first argument is a string, "HI"
        std::vector<std::int16_t> args;
    };
    const Case cases[] = {
        {"XQPRINT", true, {1, 1, 7, 0}},
        {"SCRSAVE", false, {0}},
        {"INSCHR", false, {1, 1}},
        {"RECOLOR", false, {7, 0x70}},
    };
    for (const auto& c : cases) {
        machine::Machine m;
        frame::Library lib(m, routines::registry());
        host::Caller caller(lib);
        m.memory().write16(machine::bda::segment, machine::bda::crtc_base, 0);
        std::vector<host::Arg> args;
        if (c.text_first) args.push_back(host::Caller::str("HI"));
        for (const auto v : c.args) args.push_back(host::Caller::integer(v));
        try {
            caller.call(c.routine, args);
            ADD_FAILURE() << c.routine << " returned from a wait on a dead port";
        } catch (const PortStalled& e) {
            EXPECT_EQ(e.port(), 0x0006) << c.routine;
        }
    }
}

namespace {

// Takes keys while INT 16h reports one waiting, as CLRKBD does; returns how
// many it took before the ring emptied, or throws.
std::uint64_t drain(machine::Machine& m, std::uint64_t at_most) {
    std::uint64_t n = 0;
    for (; n < at_most; ++n) {
        machine::Registers r{};
        r.ax = 0x0100;
        m.interrupt(0x16, r);
        if (r.zero) break;
        r.ax = 0x0000;
        m.interrupt(0x16, r);
    }
    return n;
}

void set_ring(machine::Machine& m, std::uint16_t start, std::uint16_t end, std::uint16_t head,
              std::uint16_t tail) {
    namespace bda = machine::bda;
    m.memory().write16(bda::segment, bda::keyboard_buffer_start_ptr, start);
    m.memory().write16(bda::segment, bda::keyboard_buffer_end_ptr, end);
    m.memory().write16(bda::segment, bda::keyboard_head, head);
    m.memory().write16(bda::segment, bda::keyboard_tail, tail);
}

}  // namespace

// An odd tail is never reached by a head that steps in words: the buffer
// never empties and a program emptying it would take keys for ever.
TEST(EndlessWait, ASpoiledKeyboardRingEndsTheRunInBatchAndSpinsInteractively) {
    machine::Machine m;
    set_ring(m, 0x1E, 0x3E, 0x1E, 0x1F);
    try {
        drain(m, 100'000);
        FAIL() << "keys kept coming";
    } catch (const machine::EndlessWait& e) {
        EXPECT_NE(std::string(e.what()).find("0040:001Ah"), std::string::npos) << e.what();
    }
    m.keyboard().set_idle_poll_limit(0);  // interactive: the machine goes round as the real one does
    EXPECT_EQ(drain(m, 100'000), 100'000u);
}

TEST(EndlessWait, AProgramFeedingTheRingItselfIsNotStopped) {
    // A program that stores keys into the ring and moves the tail on takes
    // out many more keys than the ring holds, none of them pressed.
    machine::Machine m;
    namespace bda = machine::bda;
    set_ring(m, 0x1E, 0x3E, 0x1E, 0x1E);
    const auto feed = [&m] {
        const auto tail = m.memory().read16(bda::segment, bda::keyboard_tail);
        m.memory().write16(bda::segment, tail, 0x1E61);
        m.memory().write16(bda::segment, bda::keyboard_tail,
                           static_cast<std::uint16_t>(tail + 2 == 0x3E ? 0x1E : tail + 2));
    };
    for (int i = 0; i < 100'000; ++i) {
        feed();
        ASSERT_EQ(drain(m, 2), 1u) << "key " << i;
    }
    // Kept one key ahead, the ring never empties, but its tail moves.
    feed();
    for (int i = 0; i < 100'000; ++i) {
        feed();
        machine::Registers r{};
        ASSERT_NO_THROW(m.interrupt(0x16, r)) << "key " << i;
    }
}

// A device whose value goes round a few values while the loop waits for
// another (the retrace bits of a status port) is no change once each value
// has come: the run ends `limit` reads after the last new one.
TEST(PortWatchdog, ValuesThatComeRoundAgainAreNoChange) {
    struct Cycle final : machine::PortHandler {
        std::uint8_t n = 0;
        std::uint8_t read(std::uint16_t) override { return static_cast<std::uint8_t>(n++ % 4 * 3); }
        void write(std::uint16_t, std::uint8_t) override {}
    } cycle;
    PortBus bus;
    auto reg = bus.attach(0x300, 0x300, cycle);
    bus.watchdog().set_limit(100);
    // Reads 1 to 4 each bring a new value, then 99 more end it.
    EXPECT_EQ(reads_until_stalled(bus, 0x300, 1000), 103u);
    try {
        for (;;) bus.in(0x300);
    } catch (const PortStalled& e) {
        EXPECT_NE(std::string(e.what()).find("without a value it had not given before"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("one of 4 values"), std::string::npos) << e.what();
    }
}

// On a machine the watchdog also sees the program's work on the clock: more
// than a poll loop's pass between two reads, an interrupt service or a look
// at the tick count start the run again, and a bound of machine time ends it.
TEST(PortWatchdog, WorkBetweenReadsAndLooksAtTheClockStartTheRunAgain) {
    struct Case {
        const char* name;
        void (*between)(machine::Machine&);
        bool ends;
    };
    const Case cases[] = {
        {"a statement of work", [](machine::Machine& m) { m.clock().work_cycles() += 64; }, true},
        {"more than a poll's work",
         [](machine::Machine& m) { m.clock().work_cycles() += 2 * machine::PortWatchdog::poll_work; }, false},
        {"a look at the tick count", [](machine::Machine& m) { (void)m.clock().observe_ticks(); }, false},
        {"an interrupt service",
         [](machine::Machine& m) {
             machine::Registers r;
             m.interrupt(0x11, r);
         },
         false},
    };
    for (const auto& c : cases) {
        machine::Machine m;
        m.ports().watchdog().set_limit(100);
        int reads = 0;
        try {
            for (; reads < 10'000; ++reads) {
                c.between(m);
                (void)m.in(0x300);
            }
        } catch (const PortStalled&) {
        }
        EXPECT_EQ(reads < 10'000, c.ends) << c.name << ": " << reads;
    }
    // Without a limit of reads, machine time alone ends a run.
    machine::Machine m;
    m.ports().watchdog().set_limit(1'000'000'000);
    m.ports().watchdog().set_time_limit(
        std::chrono::duration_cast<machine::MachineTime>(std::chrono::seconds(1)));
    const auto t0 = m.clock().now();
    EXPECT_THROW(
        for (;;) {
            m.clock().work_cycles() += 64;
            (void)m.in(0x300);
        },
        PortStalled);
    EXPECT_NEAR(std::chrono::duration<double>(m.clock().now() - t0).count(), 1.0, 0.01);
}
