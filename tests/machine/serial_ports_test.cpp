// The 8250 UARTs of COM1-COM4, the BIOS table of their addresses and INT 14h.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

using namespace qbcall::machine;

namespace {

// Reads one word of the BIOS port table. Here i counts from 0, while port() and set_carrier()
// count from 1, so table(m, 1) belongs to port(2).
std::uint16_t table(Machine& m, int i) {
    return m.memory().read16(bda::segment, static_cast<std::uint16_t>(bda::com_ports + 2 * i));
}

TEST(SerialPortsTest, TableAndEquipmentWordFollowTheFittedPorts) {
    Machine plain;
    EXPECT_EQ(table(plain, 0), 0x3F8);
    EXPECT_EQ(table(plain, 1), 0x2F8);
    EXPECT_EQ(table(plain, 2), 0);
    EXPECT_EQ(table(plain, 3), 0);
    // Bits 9-11 of the equipment word hold the number of serial ports, hence the shift by 9 and
    // the mask 7.
    EXPECT_EQ((plain.memory().read16(bda::segment, bda::equipment_word) >> 9) & 7, 2);
    EXPECT_EQ(plain.serial().port(3), nullptr);
    EXPECT_EQ(plain.in(0x3EE), 0xFF);  // nothing answers where no UART is

    MachineConfig config;
    // COM2 is left out between fitted ports. Its table entry stays 0 and the later ones do not
    // move up, while the equipment word counts the three that are there.
    config.serial_ports = {0x3F8, 0, 0x3E8, 0x2E8};
    Machine m(config);
    EXPECT_EQ(table(m, 1), 0);
    EXPECT_EQ(table(m, 2), 0x3E8);
    EXPECT_EQ(table(m, 3), 0x2E8);
    EXPECT_EQ((m.memory().read16(bda::segment, bda::equipment_word) >> 9) & 7, 3);
    EXPECT_EQ(m.serial().port(2), nullptr);
    ASSERT_NE(m.serial().port(4), nullptr);
    EXPECT_EQ(m.serial().port(4)->base(), 0x2E8);
    EXPECT_FALSE(m.serial().set_carrier(2, true));
    EXPECT_EQ(m.in(0x2FE), 0xFF);
}

TEST(SerialPortsTest, DivisorLatchSharesTheFirstTwoRegisters) {
    Machine m;
    m.out(0x3F9, 0x0F);  // interrupt enable
    // Bit 7 of line control turns 3F8h and 3F9h into the low and high divisor bytes, so 80h and
    // 01h make 0180h. The 0Fh written before must survive underneath.
    m.out(0x3FB, 0x80);
    m.out(0x3F9, 0x01);
    m.out(0x3F8, 0x80);
    EXPECT_EQ(m.in(0x3F8), 0x80);
    EXPECT_EQ(m.in(0x3F9), 0x01);
    m.out(0x3FB, 0x03);
    const auto* uart = m.serial().port(1);
    EXPECT_EQ(uart->divisor(), 0x0180);
    EXPECT_EQ(uart->line_control(), 0x03);
    EXPECT_EQ(m.in(0x3F9), 0x0F);  // the enable register again
    EXPECT_EQ(m.in(0x3F8), 0x00);  // nothing received
    // Idle state: 01h means no interrupt is pending, and 60h in line status means both transmitter
    // registers are empty.
    EXPECT_EQ(m.in(0x3FA), 0x01);
    EXPECT_EQ(m.in(0x3FD), 0x60);
    EXPECT_EQ(m.serial().port(2)->divisor(), 0);  // COM2 untouched
}

TEST(SerialPortsTest, ModemStatusShowsTheCarrierAndItsChange) {
    Machine m;
    EXPECT_EQ(m.in(0x3FE), 0x00);
    ASSERT_TRUE(m.serial().set_carrier(1, true));
    EXPECT_EQ(m.in(0x3FE), 0x88);  // carrier, and it changed
    EXPECT_EQ(m.in(0x3FE), 0x80);  // the change was read
    m.serial().set_carrier(1, false);
    EXPECT_EQ(m.in(0x3FE), 0x08);
    EXPECT_EQ(m.in(0x2FE), 0x00);
    // Loopback: the modem control outputs come back as the inputs.
    m.out(0x2FC, 0x10 | 0x08 | 0x01);
    // OUT2 (08h) returns as carrier (80h) and DTR (01h) as data set ready (20h), together A0h.
    EXPECT_EQ(m.in(0x2FE), 0xA0);
    EXPECT_EQ(m.in(0x2FC), 0x19);
    m.out(0x2FC, 0xFF);
    // Only the low five bits of modem control are kept.
    EXPECT_EQ(m.in(0x2FC), 0x1F);
    EXPECT_EQ(m.in(0x2FE), 0xF0);
}

TEST(SerialPortsTest, StatusServiceReadsThePortTheTableNames) {
    Machine m;
    m.serial().set_carrier(2, true);
    struct Case {
        std::uint16_t dx;
        std::uint16_t ax;
    };
    for (const auto& c : {Case{1, 0x6088}, Case{1, 0x6080}, Case{0, 0x6000}, Case{2, 0x0377}, Case{4, 0x0377},
                          Case{0xFFFF, 0x0377}}) {
        Registers r;
        r.ax = 0x0377;
        r.dx = c.dx;
        m.interrupt(0x14, r);
        EXPECT_EQ(r.ax, c.ax) << "DX " << c.dx;
    }
    // The table is what counts: pointing COM1's entry at COM2's UART.
    m.memory().write16(bda::segment, bda::com_ports, 0x2F8);
    Registers r;
    r.ax = 0x0300;
    m.interrupt(0x14, r);
    EXPECT_EQ(r.al(), 0x80);
}

// A line whose far end is the test: what the UART sent, what it will receive.
struct TestLine final : SerialLine {
    struct State {
        std::vector<std::uint8_t> sent;
        std::deque<std::uint8_t> to_receive;
        std::optional<ModemInputs> inputs;
        std::vector<LineSettings> settings;
        std::vector<std::pair<bool, bool>> outputs;
        std::string failure;
    };
    explicit TestLine(State& s) : state(s) {}
    bool send(std::uint8_t byte) override {
        if (!state.failure.empty()) return false;
        state.sent.push_back(byte);
        return true;
    }
    std::optional<std::uint8_t> receive() override {
        if (state.to_receive.empty()) return std::nullopt;
        const auto b = state.to_receive.front();
        state.to_receive.pop_front();
        return b;
    }
    std::optional<ModemInputs> inputs() override { return state.inputs; }
    void outputs(bool dtr, bool rts) override { state.outputs.emplace_back(dtr, rts); }
    void configure(const LineSettings& s) override { state.settings.push_back(s); }
    std::string failure() const override { return state.failure; }
    State& state;
};

TEST(SerialPortsTest, BytesTravelThroughTheRegistersOfAnAttachedLine) {
    Machine m;
    TestLine::State line;
    line.to_receive = {'O', 'K'};
    ASSERT_TRUE(m.serial().attach(1, std::make_unique<TestLine>(line)));
    EXPECT_FALSE(m.serial().attach(3, std::make_unique<TestLine>(line)));  // no COM3

    for (const char c : std::string("AT\r")) m.out(0x3F8, static_cast<std::uint8_t>(c));
    EXPECT_EQ(line.sent, (std::vector<std::uint8_t>{'A', 'T', '\r'}));

    // Each byte waits in the line until the one before has been read.
    EXPECT_EQ(m.in(0x3FD), 0x61);
    EXPECT_EQ(m.in(0x3FD), 0x61);
    EXPECT_EQ(line.to_receive.size(), 1u);
    EXPECT_EQ(m.in(0x3F8), 'O');
    EXPECT_EQ(m.in(0x3F8), 'K');
    EXPECT_EQ(m.in(0x3FD), 0x60);
    EXPECT_EQ(m.in(0x3F8), 'K');  // the buffer keeps the last byte

    // With receive interrupts enabled the identification names a waiting byte.
    m.out(0x3F9, 0x01);
    EXPECT_EQ(m.in(0x3FA), 0x01);
    line.to_receive.push_back('!');
    EXPECT_EQ(m.in(0x3FA), 0x04);
    EXPECT_EQ(m.in(0x3F8), '!');
    EXPECT_EQ(m.in(0x3FA), 0x01);

    // Loopback: the transmitter feeds the receiver, the line sees nothing, and
    // a second byte before the first is read is an overrun.
    m.out(0x3FC, 0x10);
    m.out(0x3F8, 0x55);
    m.out(0x3F8, 0x66);
    EXPECT_EQ(m.in(0x3FD), 0x63);
    EXPECT_EQ(m.in(0x3FD), 0x61);  // reading the status cleared the overrun
    EXPECT_EQ(m.in(0x3F8), 0x66);
    EXPECT_EQ(line.sent.size(), 3u);
}

TEST(SerialPortsTest, TheLineHearsTheSettingsAndOutputsAndGivesTheModemLines) {
    Machine m;
    TestLine::State line;
    line.inputs = ModemInputs{};
    m.serial().attach(2, std::make_unique<TestLine>(line));
    ASSERT_EQ(line.settings.size(), 1u);  // told at once
    EXPECT_EQ(line.settings[0].baud, 0u);

    m.out(0x2FB, 0x80);
    m.out(0x2F8, 12);
    m.out(0x2F9, 0);
    m.out(0x2FB, 0x1A);  // 7 data bits, even parity, one stop bit
    ASSERT_FALSE(line.settings.empty());
    const auto s = line.settings.back();
    EXPECT_EQ(s.baud, 9600u);
    EXPECT_EQ(s.data_bits, 7u);
    EXPECT_EQ(s.parity, LineSettings::Parity::even);
    EXPECT_EQ(s.stop_bits, 1u);
    m.out(0x2FB, 0x2B);  // stick parity, odd: mark
    EXPECT_EQ(line.settings.back().parity, LineSettings::Parity::mark);

    m.out(0x2FC, 0x03);
    m.out(0x2FC, 0x0B);  // OUT2 alone changes neither line
    m.out(0x2FC, 0x00);
    EXPECT_EQ(line.outputs,
              (std::vector<std::pair<bool, bool>>{{false, false}, {true, true}, {false, false}}));

    EXPECT_EQ(m.in(0x2FE), 0x00);
    line.inputs = ModemInputs{true, true, true, true};
    EXPECT_EQ(m.in(0x2FE), 0xFB);  // all four, and CTS, DSR and carrier changed
    line.inputs = ModemInputs{true, true, false, false};
    EXPECT_EQ(m.in(0x2FE), 0x3C);  // the ring ended, the carrier dropped
    EXPECT_EQ(m.in(0x2FE), 0x30);
}

TEST(SerialPortsTest, BiosServiceInitialisesSendsAndReceives) {
    Machine m;
    TestLine::State line;
    line.to_receive = {'x'};
    m.serial().attach(1, std::make_unique<TestLine>(line));
    struct Init {
        std::uint8_t al;
        unsigned baud, data_bits, stop_bits;
        LineSettings::Parity parity;
    };
    for (const auto& c : {Init{0xE3, 9600, 8, 1, LineSettings::Parity::none},
                          Init{0x1A, 110, 7, 1, LineSettings::Parity::even},
                          Init{0x8E, 1200, 7, 2, LineSettings::Parity::odd},
                          Init{0x53, 300, 8, 1, LineSettings::Parity::none}}) {
        Registers r;
        r.ax = c.al;
        r.dx = 0;
        m.interrupt(0x14, r);
        EXPECT_EQ(r.ah(), 0x61) << int(c.al);  // a byte waits, transmitter empty
        const auto s = line.settings.back();
        EXPECT_EQ(s.baud, c.baud) << int(c.al);
        EXPECT_EQ(s.data_bits, c.data_bits) << int(c.al);
        EXPECT_EQ(s.stop_bits, c.stop_bits) << int(c.al);
        EXPECT_EQ(s.parity, c.parity) << int(c.al);
    }

    Registers r;
    r.ax = 0x0141;
    m.interrupt(0x14, r);
    EXPECT_EQ(line.sent, (std::vector<std::uint8_t>{'A'}));
    EXPECT_EQ(r.ah() & 0x80, 0);
    EXPECT_EQ(m.in(0x3FC) & 0x03, 0x03);  // DTR and RTS raised to send

    r.ax = 0x0200;
    m.interrupt(0x14, r);
    EXPECT_EQ(r.al(), 'x');
    EXPECT_EQ(r.ah(), 0x00);
    r.ax = 0x0200;
    m.interrupt(0x14, r);
    EXPECT_EQ(r.ah(), 0x80);  // nothing came: time-out
    EXPECT_EQ(r.al(), 0x00);

    line.failure = "the peer hung up";
    r.ax = 0x0142;
    m.interrupt(0x14, r);
    EXPECT_EQ(r.ah() & 0x80, 0x80);
    EXPECT_EQ(line.sent.size(), 1u);
}

}  // namespace
