#include "machine/serial_ports.hpp"

#include "machine/bios_data_area.hpp"
#include "machine/memory.hpp"

namespace qbcall::machine {

namespace {
constexpr std::uint8_t no_interrupt_pending = 0x01;
constexpr std::uint8_t transmitter_empty = 0x60;  // holding register and shift register empty
constexpr std::uint8_t loopback = 0x10;
}  // namespace

Uart8250::Uart8250(PortBus& bus, std::uint16_t base)
    : base_(base), registration_(bus.attach(base, static_cast<std::uint16_t>(base + 7), *this)) {}

void Uart8250::set_carrier(bool on) {
    if (on != carrier_) carrier_changed_ = true;
    carrier_ = on;
}

std::uint8_t Uart8250::modem_status() {
    std::uint8_t lines = 0;
    if ((modem_control_ & loopback) != 0) {
        // The outputs come back on the inputs: DTR-DSR, RTS-CTS, OUT1-ring, OUT2-carrier.
        if ((modem_control_ & 0x01) != 0) lines |= 0x20;
        if ((modem_control_ & 0x02) != 0) lines |= 0x10;
        if ((modem_control_ & 0x04) != 0) lines |= 0x40;
        if ((modem_control_ & 0x08) != 0) lines |= 0x80;
    } else if (carrier_) {
        lines |= serial::msr_carrier;
    }
    if (carrier_changed_) lines |= serial::msr_carrier_changed;
    carrier_changed_ = false;
    return lines;
}

std::uint8_t Uart8250::read(std::uint16_t port) {
    switch (static_cast<std::uint16_t>(port - base_)) {
    case 0:
        return latch() ? static_cast<std::uint8_t>(divisor_) : 0;
    case 1:
        return latch() ? static_cast<std::uint8_t>(divisor_ >> 8) : interrupt_enable_;
    case 2:
        return no_interrupt_pending;
    case serial::line_control:
        return line_control_;
    case serial::modem_control:
        return modem_control_;
    case serial::line_status:
        return transmitter_empty;
    case serial::modem_status:
        return modem_status();
    default:
        return scratch_;
    }
}

void Uart8250::write(std::uint16_t port, std::uint8_t value) {
    switch (static_cast<std::uint16_t>(port - base_)) {
    case 0:
        if (latch()) divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
        break;  // a byte to send: nothing is on the line to take it
    case 1:
        if (latch())
            divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
        else
            interrupt_enable_ = value & 0x0F;
        break;
    case serial::line_control:
        line_control_ = value;
        break;
    case serial::modem_control:
        modem_control_ = value & 0x1F;
        break;
    case 7:
        scratch_ = value;
        break;
    default:
        break;  // identification, line and modem status are read-only
    }
}

SerialPorts::SerialPorts(Memory& memory, PortBus& bus, const std::array<std::uint16_t, 4>& bases)
    : memory_(memory), bus_(bus) {
    for (std::size_t i = 0; i < bases.size(); ++i)
        if (bases[i] != 0) uarts_[i] = std::make_unique<Uart8250>(bus_, bases[i]);
}

void SerialPorts::fill_bios_table() const {
    for (std::size_t i = 0; i < uarts_.size(); ++i)
        memory_.write16(bda::segment, static_cast<std::uint16_t>(bda::com_ports + 2 * i),
                        uarts_[i] ? uarts_[i]->base() : std::uint16_t{0});
}

unsigned SerialPorts::count() const {
    unsigned n = 0;
    for (const auto& u : uarts_) n += u ? 1u : 0u;
    return n;
}

void SerialPorts::service(Registers& regs) {
    if (regs.ah() == 0x03) status(regs);
}

void SerialPorts::status(Registers& regs) {
    if (regs.dx >= uarts_.size()) return;
    const auto base = memory_.read16(bda::segment, static_cast<std::uint16_t>(bda::com_ports + 2 * regs.dx));
    if (base == 0) return;
    regs.set_ah(bus_.in(static_cast<std::uint16_t>(base + serial::line_status)));
    regs.set_al(bus_.in(static_cast<std::uint16_t>(base + serial::modem_status)));
}

Uart8250* SerialPorts::port(unsigned number) {
    return number >= 1 && number <= uarts_.size() ? uarts_[number - 1].get() : nullptr;
}

bool SerialPorts::set_carrier(unsigned number, bool on) {
    Uart8250* uart = port(number);
    if (uart == nullptr) return false;
    uart->set_carrier(on);
    return true;
}

}  // namespace qbcall::machine
