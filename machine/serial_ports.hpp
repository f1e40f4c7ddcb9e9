// The serial ports: 8250 UARTs on the port bus, the BIOS table of their
// addresses and the BIOS serial service, interrupt 14h.
//
// Registers, by offset from a UART's base (DLAB = bit 7 of the line control):
//   +0  DLAB 0: receive buffer (reads 0, nothing arrives) / transmit holding
//       (written bytes are dropped); DLAB 1: divisor latch, low byte
//   +1  DLAB 0: interrupt enable (bits 3-0); DLAB 1: divisor latch, high byte
//   +2  interrupt identification: reads 01h, nothing pending
//   +3  line control: bits 1-0 word length - 5, bit 2 two stop bits,
//       bit 3 parity on, bit 4 even, bit 5 stick parity, bit 6 break, bit 7 DLAB
//   +4  modem control: bit 0 DTR, 1 RTS, 2 OUT1, 3 OUT2, 4 loopback
//   +5  line status: reads 60h, transmitter empty, nothing received
//   +6  modem status: bit 7 carrier detect, 6 ring, 5 DSR, 4 CTS; bit 3 the
//       carrier changed since the last read (reading clears it). In loopback
//       the lines read the modem control outputs: CTS = RTS, DSR = DTR,
//       ring = OUT1, carrier = OUT2
//   +7  scratch
// The divisor sets the speed: 115200 / divisor baud on the PC's 1.8432 MHz
// clock. Only the modem's carrier is modelled on the line side; the host sets
// it (set_carrier).
//
// The BIOS table at 0040:0000 holds the base of COM1 to COM4, 0 for a port
// that is absent; the machine fills it from its configuration (COM1 at 3F8h
// and COM2 at 2F8h by default) and the equipment word counts the ports.
// INT 14h function 03h (status), DX = port index from 0: AH = line status,
// AL = modem status, read from the UART the table names. For an index past
// the table or an absent port the registers come back unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "machine/ports.hpp"
#include "machine/registers.hpp"

namespace qbcall::machine {

class Memory;

namespace serial {
// Where COM1 to COM4 live when fitted.
inline constexpr std::array<std::uint16_t, 4> standard_bases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::uint16_t line_control = 3;
inline constexpr std::uint16_t modem_control = 4;
inline constexpr std::uint16_t line_status = 5;
inline constexpr std::uint16_t modem_status = 6;
inline constexpr std::uint8_t lcr_divisor_latch = 0x80;
inline constexpr std::uint8_t mcr_dtr = 0x01;
inline constexpr std::uint8_t msr_carrier = 0x80;
inline constexpr std::uint8_t msr_carrier_changed = 0x08;
}  // namespace serial

class Uart8250 final : public PortHandler {
public:
    Uart8250(PortBus& bus, std::uint16_t base);

    std::uint8_t read(std::uint16_t port) override;
    void write(std::uint16_t port, std::uint8_t value) override;

    std::uint16_t base() const { return base_; }
    std::uint16_t divisor() const { return divisor_; }
    std::uint8_t line_control() const { return line_control_; }
    std::uint8_t modem_control() const { return modem_control_; }
    bool dtr() const { return (modem_control_ & serial::mcr_dtr) != 0; }

    // The modem's Data Carrier Detect line.
    void set_carrier(bool on);
    bool carrier() const { return carrier_; }

private:
    bool latch() const { return (line_control_ & serial::lcr_divisor_latch) != 0; }
    std::uint8_t modem_status();

    std::uint16_t base_;
    std::uint16_t divisor_ = 0;
    std::uint8_t interrupt_enable_ = 0;
    std::uint8_t line_control_ = 0;
    std::uint8_t modem_control_ = 0;
    std::uint8_t scratch_ = 0;
    bool carrier_ = false;
    bool carrier_changed_ = false;
    PortRegistration registration_;
};

class SerialPorts {
public:
    // bases: the UART of COM1 to COM4, 0 where none is fitted.
    SerialPorts(Memory& memory, PortBus& bus, const std::array<std::uint16_t, 4>& bases);

    // Writes the BIOS table of port addresses, as the BIOS does at start-up.
    void fill_bios_table() const;
    unsigned count() const;

    // INT 14h: dispatches on AH; only 03h (status) is answered.
    void service(Registers& regs);
    void status(Registers& regs);

    // COMn as fitted (n from 1 to 4), or nullptr when it is absent.
    Uart8250* port(unsigned number);
    // Sets COMn's carrier; false when there is no such port.
    bool set_carrier(unsigned number, bool on);

private:
    Memory& memory_;
    PortBus& bus_;
    std::array<std::unique_ptr<Uart8250>, 4> uarts_;
};

}  // namespace qbcall::machine
