// The SETCOMM and MODEM modules against the UART models and a spy on the bus.
#include <gtest/gtest.h>

#include "host/caller.hpp"
#include "machine/bios_data_area.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

// Programs the serial ports through SETCOMM, CARRIER and DTR and checks the outcome either in the
// UART models or as the exact list of bytes a spy saw on the bus. Each recorded write also carries
// the interrupt state at that moment, so comparing one list proves ports, values, order and
// protection together. The spy has to be set up before the call it watches, and its list is
// cleared when a test wants the next call on its own.
struct PortWrite {
    std::uint16_t port;
    std::uint8_t value;
    bool interrupts;
    friend bool operator==(const PortWrite&, const PortWrite&) = default;
};

std::ostream& operator<<(std::ostream& os, const PortWrite& w) {
    return os << std::hex << w.port << "<-" << int(w.value) << (w.interrupts ? "" : " (cli)");
}

// Records every write to the serial port ranges, then hands it on.
class BusSpy final : public machine::PortHandler {
public:
    explicit BusSpy(machine::Machine& m) : m_(m) {
        for (const auto base : machine::serial::standard_bases)
            regs_.push_back(m.ports().attach(base, static_cast<std::uint16_t>(base + 7), *this));
    }
    std::uint8_t read(std::uint16_t) override { return 0xFF; }
    void write(std::uint16_t port, std::uint8_t value) override {
        writes.push_back({port, value, m_.interrupts_enabled()});
    }
    std::vector<PortWrite> writes;

private:
    machine::Machine& m_;
    std::vector<machine::PortRegistration> regs_;
};

class SerialRoutines : public ::testing::Test {
protected:
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};

    // The port is a variable because SETCOMM sets it to 0 when the port is absent. It is passed by
    // value, yet the tests read the answer from their own copy, so IntegerVar behaves as a handle
    // to shared storage.
    void setcomm(host::IntegerVar port, int baud, int parity, int data, int stop) {
        caller.call("SETCOMM", {port, caller.integer(static_cast<std::int16_t>(baud)),
                                caller.integer(static_cast<std::int16_t>(parity)),
                                caller.integer(static_cast<std::int16_t>(data)),
                                caller.integer(static_cast<std::int16_t>(stop))});
    }
};

TEST_F(SerialRoutines, SetcommDivisorForEachSpeed) {
    // Only the low three bits of the speed count, and the divisor is 384 >> code: 8 acts as 0, -1
    // as 7 and 105h as 5, which gives 12.
    const std::pair<int, std::uint16_t> speeds[] = {{0, 384}, {1, 192}, {2, 96},    {3, 48},
                                                    {4, 24},  {5, 12},  {6, 6},     {7, 3},
                                                    {8, 384}, {-1, 3},  {0x105, 12}};
    auto port = caller.integer_variable(1);
    for (const auto& [code, divisor] : speeds) {
        setcomm(port, code, 0, 8, 1);
        EXPECT_EQ(m.serial().port(1)->divisor(), divisor) << "code " << code;
        EXPECT_EQ(115200 / divisor, 300 << (code & 7)) << "code " << code;
    }
    EXPECT_EQ(port.get(), 1);
}

TEST_F(SerialRoutines, SetcommLineControlBytes) {
    struct Case {
        int parity, data, stop;
        std::uint8_t lcr;
    };
    // Bits 0 and 1 hold the data bits less five, bit 2 the second stop bit, bit 3 turns parity on
    // and bit 4 makes it even. Even, seven bits, two stops is thus 2 + 4 + 8 + 16 = 30, or 1Eh.
    // The last row shows that 16 data bits act as seven and 3 stop bits as one.
    const Case cases[] = {
        {0, 8, 1, 0x03},                            // no parity, 8N1
        {2, 7, 2, 0x1E},                            // even, seven bits, two stops
        {1, 7, 1, 0x0A},                            // odd
        {1, 8, 2, 0x0F},         {-1, 8, 1, 0x1B},  // anything but 0 and 1 is even
        {256, 7, 1, 0x1A},                          // the parity is the whole word: 256 is not 0
        {0, 0x108, 0x102, 0x07},                    // data and stop bits by their low bytes
        {0, 16, 3, 0x02},
    };
    auto port = caller.integer_variable(2);
    for (const auto& c : cases) {
        setcomm(port, 5, c.parity, c.data, c.stop);
        EXPECT_EQ(m.serial().port(2)->line_control(), c.lcr)
            << "parity " << c.parity << " data " << c.data << " stop " << c.stop;
    }
}

TEST_F(SerialRoutines, SetcommProgramsTheLatchWithInterruptsOff) {
    BusSpy spy(m);
    auto port = caller.integer_variable(5);  // repeats every four: COM1
    setcomm(port, 5, 0, 8, 1);
    // Writing 80h to line control swaps the divisor latch in at the data and interrupt enable
    // addresses, and the final write swaps it out. An interrupt handler that used 3F8h in between
    // would hit the latch instead of the data, so all four writes go out with interrupts off.
    const std::vector<PortWrite> expected = {
        {0x3FB, 0x80, false}, {0x3F9, 0x00, false}, {0x3F8, 0x0C, false}, {0x3FB, 0x03, false}};
    EXPECT_EQ(spy.writes, expected);
    EXPECT_TRUE(m.interrupts_enabled());
    EXPECT_EQ(m.interrupt_flag_counts().disables, 1u);
    EXPECT_EQ(port.get(), 5);
    spy.writes.clear();
    auto six = caller.integer_variable(6);
    setcomm(six, 0, 2, 7, 2);
    const std::vector<PortWrite> com2 = {
        {0x2FB, 0x80, false}, {0x2F9, 0x01, false}, {0x2F8, 0x80, false}, {0x2FB, 0x1E, false}};
    EXPECT_EQ(spy.writes, com2);
}

TEST_F(SerialRoutines, SetcommOnAnAbsentPortWritesNothing) {
    BusSpy spy(m);
    // COM3 and COM4 have no table entry; port 0 is COM4 by the repetition;
    // a COM1 whose entry a program cleared is absent too.
    for (const int number : {3, 4, 0, 7, -1}) {
        auto port = caller.integer_variable(static_cast<std::int16_t>(number));
        setcomm(port, 5, 0, 8, 1);
        EXPECT_EQ(port.get(), 0) << number;
    }
    // A zero word in the BIOS table of port addresses is what makes a port absent for SETCOMM.
    m.memory().write16(machine::bda::segment, machine::bda::com_ports, 0);
    auto port = caller.integer_variable(1);
    setcomm(port, 5, 0, 8, 1);
    EXPECT_EQ(port.get(), 0);
    EXPECT_TRUE(spy.writes.empty());
    // The absence is found before interrupts are turned off.
    EXPECT_EQ(m.interrupt_flag_counts().disables, 0u);
}

TEST_F(SerialRoutines, CarrierAsTheModemReportsIt) {
    m.serial().set_carrier(1, true);
    auto carrier = caller.integer_variable(99);
    // COM1 is read twice because the carrier has to hold as a level, not just as a change. Unlike
    // in SETCOMM, port 5 does not wrap round to COM1.
    const std::pair<std::int16_t, int> cases[] = {{1, -1}, {1, -1}, {2, 0}, {3, 0}, {0, 0}, {5, 0}};
    for (const auto& [port, expected] : cases) {
        caller.call("CARRIER", {caller.integer(port), carrier});
        EXPECT_EQ(carrier.get(), expected) << "port " << port;
    }
    m.serial().set_carrier(1, false);
    m.serial().set_carrier(2, true);
    caller.call("CARRIER", {caller.integer(1), carrier});
    EXPECT_EQ(carrier.get(), 0);
    caller.call("CARRIER", {caller.integer(2), carrier});
    EXPECT_EQ(carrier.get(), -1);
}

TEST_F(SerialRoutines, DtrWritesCom1OrCom2ModemControl) {
    BusSpy spy(m);
    struct Case {
        std::int16_t port, state;
        PortWrite write;
    };
    // Port 1 selects COM1, while 0, 3 and 257 go to COM2 just as 2 does. A nonzero state, even 256
    // with its zero low byte, writes 0Fh: DTR, RTS and both user outputs.
    const Case cases[] = {
        {1, -1, {0x3FC, 0x0F, true}},  {1, 0, {0x3FC, 0x00, true}}, {3, 1, {0x2FC, 0x0F, true}},
        {2, 256, {0x2FC, 0x0F, true}}, {0, 0, {0x2FC, 0x00, true}}, {257, 1, {0x2FC, 0x0F, true}},
    };
    for (const auto& c : cases) {
        spy.writes.clear();
        caller.call("DTR", {caller.integer(c.port), caller.integer(c.state)});
        EXPECT_EQ(spy.writes, std::vector<PortWrite>{c.write}) << "port " << c.port << " state " << c.state;
    }
}

TEST(SerialDtr, Port3RaisesCom2EvenWhenCom3IsFitted) {
    machine::MachineConfig config;
    config.serial_ports = {0x3F8, 0x2F8, 0x3E8, 0};
    machine::Machine m(config);
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    caller.call("DTR", {caller.integer(3), caller.integer(1)});
    EXPECT_TRUE(m.serial().port(2)->dtr());
    EXPECT_EQ(m.serial().port(2)->modem_control(), 0x0F);
    // COM3 is fitted and stays untouched, so the choice does not depend on the port table.
    EXPECT_FALSE(m.serial().port(3)->dtr());
    EXPECT_FALSE(m.serial().port(1)->dtr());
    caller.call("DTR", {caller.integer(1), caller.integer(1)});
    EXPECT_TRUE(m.serial().port(1)->dtr());
    caller.call("DTR", {caller.integer(3), caller.integer(0)});
    EXPECT_FALSE(m.serial().port(2)->dtr());
    EXPECT_TRUE(m.serial().port(1)->dtr());
}

}  // namespace
