// The 8250 UARTs of COM1-COM4, the BIOS table of their addresses and INT 14h.
#include <gtest/gtest.h>

#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

using namespace qbcall::machine;

namespace {

std::uint16_t table(Machine& m, int i) {
    return m.memory().read16(bda::segment, static_cast<std::uint16_t>(bda::com_ports + 2 * i));
}

TEST(SerialPortsTest, TableAndEquipmentWordFollowTheFittedPorts) {
    Machine plain;
    EXPECT_EQ(table(plain, 0), 0x3F8);
    EXPECT_EQ(table(plain, 1), 0x2F8);
    EXPECT_EQ(table(plain, 2), 0);
    EXPECT_EQ(table(plain, 3), 0);
    EXPECT_EQ((plain.memory().read16(bda::segment, bda::equipment_word) >> 9) & 7, 2);
    EXPECT_EQ(plain.serial().port(3), nullptr);
    EXPECT_EQ(plain.in(0x3EE), 0xFF);  // nothing answers where no UART is

    MachineConfig config;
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
    EXPECT_EQ(m.in(0x2FE), 0xA0);
    EXPECT_EQ(m.in(0x2FC), 0x19);
    m.out(0x2FC, 0xFF);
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

}  // namespace
