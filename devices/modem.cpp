// Module MODEM: the carrier and the modem control lines of a serial port.
#include "frame/call_context.hpp"
#include "machine/serial_ports.hpp"

namespace qbcall::routines {

namespace {
constexpr std::uint8_t serial_interrupt = 0x14;
constexpr std::uint8_t serial_status = 0x03;  // DX = port index from 0 -> AL = modem status
constexpr std::uint16_t com1_modem_control = 0x3FC;
constexpr std::uint16_t com2_modem_control = 0x2FC;
constexpr std::uint8_t all_lines_on = 0x0F;  // DTR, RTS, OUT1, OUT2
}  // namespace

// CARRIER port%, carrier%
// -1 while the modem reports Data Carrier Detect, else 0, through the BIOS.
void CARRIER(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(serial_status);
    regs.dx = static_cast<std::uint16_t>(call.unsigned_value(1) - 1u);
    call.interrupt(serial_interrupt, regs);
    call.result(2, machine::serial::msr_carrier & regs.al() ? -1 : 0);
}

// DTR port%, state%
// Writes the modem control register itself: COM1's for port 1, COM2's for
// any other number. Nonzero raises DTR, RTS, OUT1 and OUT2; 0 drops them.
void DTR(frame::CallContext& call) {
    const auto port = call.value(1) == 1 ? com1_modem_control : com2_modem_control;
    call.machine().out(port, call.value(2) != 0 ? all_lines_on : 0);
}

}  // namespace qbcall::routines
