// Module SETCOMM: speed and framing of a serial port, programmed into its UART.
#include "frame/call_context.hpp"
#include "machine/bios_data_area.hpp"
#include "machine/serial_ports.hpp"

namespace qbcall::routines {

namespace {

namespace bda = machine::bda;
namespace serial = machine::serial;

constexpr std::uint8_t seven_bits_one_stop_even = 0x1A;
constexpr std::uint8_t parity_enable = 0x08;
constexpr std::uint8_t even_parity = 0x10;
constexpr std::uint8_t two_stop_bits = 0x04;
constexpr std::uint8_t eight_bits = 0x01;  // with bit 1, already set: word length 11b

}  // namespace

// SETCOMM port%, baud%, parity%, data%, stop%
// baud% 0-7 (low 3 bits) is 300 to 38400 baud, divisor 3 * 2^(7 - code);
// parity% 0 none, 1 odd, anything else even; data% 8 or seven bits; stop% 2
// or one. The port's base comes from the BIOS table, port numbers repeating
// every four; an absent port sets port% to 0 and nothing is written.
// Interrupts are off while the divisor latch is open.
void SETCOMM(frame::CallContext& call) {
    auto line_control = seven_bits_one_stop_even;
    const auto parity = call.value(3);
    if (parity == 0) line_control &= static_cast<std::uint8_t>(~(parity_enable | even_parity));
    if (parity == 1) line_control &= static_cast<std::uint8_t>(~even_parity);
    if (call.low_byte(5) == 2) line_control |= two_stop_bits;
    if (call.low_byte(4) == 8) line_control |= eight_bits;
    const auto divisor = static_cast<std::uint16_t>(3u << (7u - (call.low_byte(2) & 7u)));

    const auto index = static_cast<std::uint16_t>((call.unsigned_value(1) - 1u) & 3u);
    const auto base =
        call.memory().read16(bda::segment, static_cast<std::uint16_t>(bda::com_ports + 2 * index));
    if (base == 0) {
        call.result(1, 0);
        return;
    }
    auto& m = call.machine();
    const auto lcr = static_cast<std::uint16_t>(base + serial::line_control);
    m.disable_interrupts();
    m.out(lcr, serial::lcr_divisor_latch);
    m.out(static_cast<std::uint16_t>(base + 1), static_cast<std::uint8_t>(divisor >> 8));
    m.out(base, static_cast<std::uint8_t>(divisor));
    m.out(lcr, line_control);
    m.enable_interrupts();
}

}  // namespace qbcall::routines
