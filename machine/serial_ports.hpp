// The serial ports: 8250 UARTs on the port bus, the BIOS table of their
// addresses and the BIOS serial service, interrupt 14h.
//
// Registers, by offset from a UART's base (DLAB = bit 7 of the line control):
//   +0  DLAB 0: receive buffer (the last byte received; reading it clears
//       data ready) / transmit holding (the byte goes to the line at once);
//       DLAB 1: divisor latch, low byte
//   +1  DLAB 0: interrupt enable (bits 3-0); DLAB 1: divisor latch, high byte
//   +2  interrupt identification: 04h a received byte waits (with receive
//       interrupts enabled), else 01h nothing pending (the transmitter never
//       holds a byte long enough to interrupt for it)
//   +3  line control: bits 1-0 word length - 5, bit 2 two stop bits,
//       bit 3 parity on, bit 4 even, bit 5 stick parity, bit 6 break, bit 7 DLAB
//   +4  modem control: bit 0 DTR, 1 RTS, 2 OUT1, 3 OUT2, 4 loopback
//   +5  line status: bit 0 data ready, bit 1 overrun, bits 5-6 transmitter
//       empty (always: a byte written is on the line at once)
//   +6  modem status: bit 7 carrier detect, 6 ring, 5 DSR, 4 CTS; bits 3-0
//       the carrier, ring, DSR and CTS changed since the last read (reading
//       clears them). In loopback the lines read the modem control outputs:
//       CTS = RTS, DSR = DTR, ring = OUT1, carrier = OUT2
//   +7  scratch
// The divisor sets the speed: 115200 / divisor baud on the PC's 1.8432 MHz
// clock.
//
// The data path. A port with no line attached (machine/serial_line.hpp) is a
// port with nothing plugged in: what it sends is lost, nothing arrives, and
// of the modem's lines only the carrier is there, set by the host
// (set_carrier). With a line, the bytes written to the transmit register go
// to it, the bytes it has received come in one at a time through the receive
// buffer (a byte waits in the line until the program reads the one before,
// so none is lost however slowly the program polls), and its modem inputs,
// where it has them, are what the modem status reads. In loopback the
// transmitter feeds the receiver and nothing reaches the line.
//
// The BIOS table at 0040:0000 holds the base of COM1 to COM4, 0 for a port
// that is absent; the machine fills it from its configuration (COM1 at 3F8h
// and COM2 at 2F8h by default) and the equipment word counts the ports.
// INT 14h, DX = port index from 0, through the port the table names (for an
// index past the table or an absent port the registers come back unchanged):
//   00h  initialise: AL bits 7-5 speed (110, 150, 300, 600, 1200, 2400, 4800,
//        9600), bits 4-3 parity (x0 none, 01 odd, 11 even), bit 2 two stop
//        bits, bits 1-0 word length - 5; then as 03h
//   01h  send AL: AH = line status, bit 7 set when the line could not take it
//   02h  receive: AL = the byte, AH = line status without the transmitter
//        bits; AH bit 7 (time-out) when nothing arrived within the BIOS's
//        wait
//   03h  status: AH = line status, AL = modem status
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "machine/ports.hpp"
#include "machine/registers.hpp"
#include "machine/serial_line.hpp"

namespace qbcall::machine {

class Memory;

namespace serial {
// Where COM1 to COM4 live when fitted.
inline constexpr std::array<std::uint16_t, 4> standard_bases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::uint16_t data = 0;
inline constexpr std::uint16_t interrupt_enable = 1;
inline constexpr std::uint16_t interrupt_id = 2;
inline constexpr std::uint16_t line_control = 3;
inline constexpr std::uint16_t modem_control = 4;
inline constexpr std::uint16_t line_status = 5;
inline constexpr std::uint16_t modem_status = 6;
inline constexpr std::uint8_t lcr_divisor_latch = 0x80;
inline constexpr std::uint8_t mcr_dtr = 0x01;
inline constexpr std::uint8_t mcr_rts = 0x02;
inline constexpr std::uint8_t mcr_loopback = 0x10;
inline constexpr std::uint8_t lsr_data_ready = 0x01;
inline constexpr std::uint8_t lsr_overrun = 0x02;
inline constexpr std::uint8_t lsr_transmitter_empty = 0x60;
inline constexpr std::uint8_t lsr_time_out = 0x80;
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

    // The modem's Data Carrier Detect line, where no line attached has one.
    void set_carrier(bool on);
    bool carrier() const { return carrier_; }

    // Plugs a line into the port (nullptr unplugs it); the line is told the
    // settings and outputs the program has made so far.
    void attach(std::unique_ptr<SerialLine> line);
    SerialLine* line() const { return line_.get(); }
    // Speed and framing as the divisor and line control now say.
    LineSettings settings() const;
    // Takes the next byte the line has into the receive buffer if the
    // buffer is free; true when a byte waits there.
    bool data_ready();

private:
    bool latch() const { return (line_control_ & serial::lcr_divisor_latch) != 0; }
    bool loopback() const { return (modem_control_ & serial::mcr_loopback) != 0; }
    std::uint8_t modem_status();
    std::uint8_t line_status();
    std::uint8_t interrupt_id();
    void transmit(std::uint8_t byte);
    void settings_changed();

    std::uint16_t base_;
    std::uint16_t divisor_ = 0;
    std::uint8_t interrupt_enable_ = 0;
    std::uint8_t line_control_ = 0;
    std::uint8_t modem_control_ = 0;
    std::uint8_t scratch_ = 0;
    bool carrier_ = false;
    bool carrier_changed_ = false;
    std::uint8_t received_ = 0;
    bool received_ready_ = false;
    bool overrun_ = false;
    ModemInputs last_inputs_;
    std::uint8_t input_changes_ = 0;
    LineSettings told_;
    std::unique_ptr<SerialLine> line_;
    PortRegistration registration_;
};

class SerialPorts {
public:
    // bases: the UART of COM1 to COM4, 0 where none is fitted.
    SerialPorts(Memory& memory, PortBus& bus, const std::array<std::uint16_t, 4>& bases);

    // Writes the BIOS table of port addresses, as the BIOS does at start-up.
    void fill_bios_table() const;
    unsigned count() const;

    // INT 14h: dispatches on AH (00h to 03h).
    void service(Registers& regs);
    void status(Registers& regs);

    // COMn as fitted (n from 1 to 4), or nullptr when it is absent.
    Uart8250* port(unsigned number);
    // Plugs a line into COMn; false when there is no such port.
    bool attach(unsigned number, std::unique_ptr<SerialLine> line);
    // Sets COMn's carrier; false when there is no such port.
    bool set_carrier(unsigned number, bool on);

private:
    // The base the BIOS table gives port index DX, or 0.
    std::uint16_t base_of(std::uint16_t index) const;
    Uart8250* uart_at(std::uint16_t base);
    void initialise(Registers& regs, std::uint16_t base);
    void send(Registers& regs, std::uint16_t base);
    void receive(Registers& regs, std::uint16_t base);

    Memory& memory_;
    PortBus& bus_;
    std::array<std::unique_ptr<Uart8250>, 4> uarts_;
};

}  // namespace qbcall::machine
