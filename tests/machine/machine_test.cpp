/*
 * Checks the machine as a program inside it would see it: through memory, ports and interrupts.
 * The tests cover the BIOS data area for each display, the CRT status port in virtual and real
 * time, interrupt services, the claiming and releasing of ports, and memory kept by the host. Each
 * test builds its own machine or port bus, so none depends on what another left behind.
 */
#include "machine/machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "machine/bios_data_area.hpp"

using namespace qbcall::machine;

// The first two fields configure the machine; the others are what the BIOS data area must then
// hold.
struct DisplayCase {
    Display display;
    std::uint16_t columns;
    std::uint16_t equipment_video_bits;
    std::uint8_t mode;
    std::uint16_t crtc;
};

class BiosDataArea : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(BiosDataArea, DescribesTheConfiguredDisplay) {
    const auto c = GetParam();
    MachineConfig config;
    config.display = c.display;
    config.columns = c.columns;
    Machine m(config);
    const auto& mem = m.memory();
    // Bits 4 and 5 of the equipment word give the initial video mode: 0x10 is 40-column colour,
    // 0x20 is 80-column colour and 0x30 is monochrome.
    EXPECT_EQ(mem.read16(bda::segment, bda::equipment_word) & 0x30, c.equipment_video_bits);
    EXPECT_EQ(mem.read8(bda::segment, bda::video_mode), c.mode);
    EXPECT_EQ(mem.read16(bda::segment, bda::columns), c.display == Display::monochrome ? 80 : c.columns);
    EXPECT_EQ(mem.read16(bda::segment, bda::crtc_base), c.crtc);
    EXPECT_EQ(m.display(), c.display);
}

INSTANTIATE_TEST_SUITE_P(Displays, BiosDataArea,
                         ::testing::Values(DisplayCase{Display::colour, 80, 0x20, 3, 0x3D4},
                                           DisplayCase{Display::colour, 40, 0x10, 1, 0x3D4},
                                           DisplayCase{Display::monochrome, 80, 0x30, 7, 0x3B4}),
                         [](const ::testing::TestParamInfo<DisplayCase>& p) {
                             // Test names within a suite must differ, and two cases are colour, so
                             // the columns are part of the name: colour80, colour40, mono80.
                             return (p.param.display == Display::colour ? "colour" : "mono") +
                                    std::to_string(p.param.columns);
                         });

// In virtual time it is the reads that move the beam, so the result is exact: every read flips bit
// 0. A retrace start takes two flips, so ten flips count five starts.
TEST(CrtStatus, VirtualTimeAlternatesAndCountsRetraceStarts) {
    Machine m;
    std::uint8_t previous = m.in(0x3DA) & 1;
    int changes = 0;
    for (int i = 0; i < 10; ++i) {
        const std::uint8_t bit = m.in(0x3DA) & 1;
        changes += bit != previous;
        previous = bit;
    }
    EXPECT_EQ(changes, 10);
    EXPECT_EQ(m.crt_status(Display::colour).retraces_seen(), 5u);
    // Each display keeps its own count; reading the colour port leaves the monochrome one alone.
    EXPECT_EQ(m.crt_status(Display::monochrome).retraces_seen(), 0u);
    EXPECT_EQ(m.in(0x3BA) & 0xF0, 0xF0);  // undriven bits of the monochrome card
}

TEST(CrtStatus, RealTimeFollowsTheClock) {
    MachineConfig config;
    config.video_timing = VideoTiming::real_time;
    config.clock = ClockMode::host_time;
    Machine m(config);
    // A full retrace wait (out of retrace, then into it) ends within a few lines.
    const auto start = std::chrono::steady_clock::now();
    for (int line = 0; line < 100; ++line) {
        // Leaves a retrace already under way, so that the second loop ends at the start of a new
        // one. Without this, several passes could end within the same retrace.
        while ((m.in(0x3DA) & 1) != 0) {
        }
        while ((m.in(0x3DA) & 1) == 0) {
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(m.crt_status(Display::colour).retraces_seen(), 100u);
    // 100 scan lines at 15.7 kHz take about 6.4 ms; a real wait cannot be instant.
    EXPECT_GE(elapsed, std::chrono::milliseconds(5));
}

TEST(Machine, InterruptServicesAnswerByVector) {
    Machine m;
    Registers r;
    r.ax = 0x1234;
    m.interrupt(0x60, r);  // no service: as an IRET
    EXPECT_EQ(r.ax, 0x1234);
    // The service works on the caller's registers. AH is 0x12, so AL becomes 0x13 and AX goes from
    // 0x1234 to 0x1213.
    m.set_service(0x60, [](Registers& regs) { regs.set_al(static_cast<std::uint8_t>(regs.ah() + 1)); });
    m.interrupt(0x60, r);
    EXPECT_EQ(r.ax, 0x1213);
}

TEST(Machine, TwoMachinesShareNoMemory) {
    Machine a;
    Machine b;
    a.memory().write8(0x2000, 0, 0x55);
    EXPECT_EQ(b.memory().read8(0x2000, 0), 0);
}

TEST(Ports, RegistrationEndsWithItsOwner) {
    // The latch ignores the port number, so a byte written at 0x301 can be read at 0x300. That
    // shows both ends of the range reach the handler.
    struct Latch : PortHandler {
        std::uint8_t value = 0;
        std::uint8_t read(std::uint16_t) override { return value; }
        void write(std::uint16_t, std::uint8_t v) override { value = v; }
    } latch;
    PortBus bus;
    {
        // The registration lasts as long as this object. It needs a name: a discarded result would
        // release the ports at the end of the statement.
        auto reg = bus.attach(0x300, 0x301, latch);
        bus.out(0x301, 0x42);
        EXPECT_EQ(bus.in(0x300), 0x42);
    }
    EXPECT_EQ(bus.in(0x300), 0xFF);  // open bus once released
}

TEST(Ports, NewestHandlerAnswersUntilItIsReleased) {
    struct Fixed : PortHandler {
        explicit Fixed(std::uint8_t v) : value(v) {}
        std::uint8_t value;
        std::uint8_t read(std::uint16_t) override { return value; }
        void write(std::uint16_t, std::uint8_t) override {}
    } older(0x11), newer(0x22);
    PortBus bus;
    const auto kept = bus.attach(0x300, 0x30F, older);
    EXPECT_EQ(bus.in(0x305), 0x11);
    {
        const auto over = bus.attach(0x305, 0x305, newer);
        EXPECT_EQ(bus.in(0x305), 0x22);  // the port just read goes to the newcomer
        EXPECT_EQ(bus.in(0x304), 0x11);
        EXPECT_EQ(bus.in(0x305), 0x22);
    }
    // Releasing the newer handler uncovers the older one, which was never detached.
    EXPECT_EQ(bus.in(0x305), 0x11);
    EXPECT_EQ(bus.in(0x310), 0xFF);
}

TEST(CrtStatus, FrameHookFollowsTheRetraces) {
    Machine m;
    int frames = 0;
    m.crt_status(Display::colour).on_frame([&frames] { ++frames; });
    // 2 * 262 * 3 is 1572 reads, or 786 scan lines; at 262 lines a frame that is three calls of
    // the hook.
    for (int i = 0; i < 2 * 262 * 3; ++i) m.in(0x3DA);  // two reads per scan line
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(m.crt_status(Display::colour).retraces_seen(), 3u * 262u);
}

// A machine made in storage the host keeps starts as a machine with memory
// of its own, whatever the machine before it left there, and leaves the
// storage to the host.
TEST(MachineStorage, StartsAsAFreshMachineWhateverTheLastOneLeft) {
    MachineConfig config;
    // A fixed time keeps the clock from making a difference between two machines built one after
    // the other.
    config.time_of_day = std::chrono::hours(9);
    std::vector<std::uint8_t> storage(memory_size);
    config.memory_storage = storage.data();
    {
        Machine used(config);
        // Each fill covers 64 KiB: the bottom of memory with the interrupt vectors and BIOS data,
        // colour text memory and beyond, and the top of the first megabyte.
        used.memory().fill(0x0000, 0x0000, 0x10000, 0xAA);
        used.memory().fill(0xB800, 0x0000, 0x10000, 0x55);
        used.memory().fill(0xF000, 0x0000, 0x10000, 0xCC);
        // If the machine were not using this storage, the comparison at the end would prove
        // nothing.
        ASSERT_EQ(used.memory().linear_bytes().data(), storage.data());
    }
    EXPECT_EQ(storage[0xB8000], 0x55) << "the storage outlives its machine";
    Machine again(config);
    // From here the configuration offers no storage, so the next machine is the untouched one to
    // compare with.
    config.memory_storage = nullptr;
    const Machine fresh(config);
    const auto a = again.memory().linear_bytes();
    const auto b = fresh.memory().linear_bytes();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
}
