/*
 * Models the serial ports at two levels: UART registers that answer on the port bus, and the BIOS
 * calls built on top of them. A BIOS call takes the port's address from the table in memory and
 * does its register work over the bus, so it shares the UART's state with programs and clears the
 * same read-once bits. Received bytes are pulled from the line when status or data is asked for,
 * never pushed. The constructor leaves the table alone, so service() finds a port only once
 * fill_bios_table() has run.
 */
#include "machine/serial_ports.hpp"

#include "machine/bios_data_area.hpp"
#include "machine/memory.hpp"

namespace qbcall::machine {

namespace {
constexpr std::uint8_t no_interrupt_pending = 0x01;
constexpr std::uint8_t iir_received_data = 0x04;
constexpr std::uint8_t ier_received_data = 0x01;
constexpr unsigned uart_clock_baud = 115200;  // 1.8432 MHz / 16
// The BIOS's receive service gives up after about a second without a byte.
constexpr unsigned bios_receive_wait_ms = 1000;

// Places the inputs in bits 7-4 of the modem status, leaving bits 3-0 free for the change flags.
std::uint8_t input_bits(const ModemInputs& in) {
    return static_cast<std::uint8_t>((in.cts ? 0x10 : 0) | (in.dsr ? 0x20 : 0) | (in.ring ? 0x40 : 0) |
                                     (in.carrier ? 0x80 : 0));
}
}  // namespace

// Claims eight ports, base to base + 7. The bus keeps this object's address, so it must not move
// while registered; registration_ is the last member and so is destroyed first, before the line
// and the registers it guards.
Uart8250::Uart8250(PortBus& bus, std::uint16_t base)
    : base_(base), registration_(bus.attach(base, static_cast<std::uint16_t>(base + 7), *this)) {}

void Uart8250::set_carrier(bool on) {
    // The flag stays set until a modem status read reports it, so a carrier that drops and returns
    // between two reads still shows as changed.
    if (on != carrier_) carrier_changed_ = true;
    carrier_ = on;
}

void Uart8250::attach(std::unique_ptr<SerialLine> line) {
    line_ = std::move(line);
    // A byte still unread from the old line is dropped, but the divisor, line control and modem
    // control survive the change of line.
    received_ready_ = false;
    overrun_ = false;
    input_changes_ = 0;
    if (!line_) return;
    told_ = settings();
    line_->configure(told_);
    line_->outputs((modem_control_ & serial::mcr_dtr) != 0, (modem_control_ & serial::mcr_rts) != 0);
    // The present inputs become the baseline, so lines that are already up do not read as changes
    // the first time.
    if (const auto in = line_->inputs()) last_inputs_ = *in;
}

// For example, divisor 12 with line control 1Bh gives 9600 baud, 8 data bits, one stop bit and
// even parity. The division rounds down: 1047 gives 110.
LineSettings Uart8250::settings() const {
    LineSettings s;
    s.baud = divisor_ == 0 ? 0 : uart_clock_baud / divisor_;
    s.data_bits = 5u + (line_control_ & 0x03u);
    s.stop_bits = (line_control_ & 0x04) != 0 ? 2 : 1;
    if ((line_control_ & 0x08) == 0)
        s.parity = LineSettings::Parity::none;
    else if ((line_control_ & 0x20) != 0)
        s.parity = (line_control_ & 0x10) != 0 ? LineSettings::Parity::space : LineSettings::Parity::mark;
    else
        s.parity = (line_control_ & 0x10) != 0 ? LineSettings::Parity::even : LineSettings::Parity::odd;
    return s;
}

void Uart8250::settings_changed() {
    if (!line_) return;
    const auto now = settings();
    // Setting or clearing the divisor latch bit alone changes no setting, so the line hears
    // nothing. The divisor arrives in two halves, and each may count as a change: going from 0 to
    // 180h passes through 80h, which is 900 baud.
    if (now == told_) return;
    told_ = now;
    line_->configure(now);
}

// In loopback the line is not asked, so its bytes wait there until loopback ends.
bool Uart8250::data_ready() {
    if (!received_ready_ && line_ && !loopback()) {
        if (const auto byte = line_->receive()) {
            received_ = *byte;
            received_ready_ = true;
        }
    }
    return received_ready_;
}

void Uart8250::transmit(std::uint8_t byte) {
    if (loopback()) {
        // The shift register's output is wired back to the receiver.
        if (received_ready_) overrun_ = true;
        // The new byte replaces an unread one, which is what the overrun bit reports.
        received_ = byte;
        received_ready_ = true;
        return;
    }
    // The result of send() is not kept here; the BIOS send service asks the line for its failure
    // text instead.
    if (line_) line_->send(byte);
}

std::uint8_t Uart8250::line_status() {
    std::uint8_t status = serial::lsr_transmitter_empty;
    if (data_ready()) status |= serial::lsr_data_ready;
    if (overrun_) status |= serial::lsr_overrun;
    overrun_ = false;  // reading the line status clears the error bits
    return status;
}

std::uint8_t Uart8250::interrupt_id() {
    // Reading the identification does not clear the condition: it holds until the data register is
    // read.
    if ((interrupt_enable_ & ier_received_data) != 0 && data_ready()) return iir_received_data;
    return no_interrupt_pending;
}

std::uint8_t Uart8250::modem_status() {
    std::uint8_t lines = 0;
    if (loopback()) {
        // The outputs come back on the inputs: DTR-DSR, RTS-CTS, OUT1-ring, OUT2-carrier.
        if ((modem_control_ & 0x01) != 0) lines |= 0x20;
        if ((modem_control_ & 0x02) != 0) lines |= 0x10;
        if ((modem_control_ & 0x04) != 0) lines |= 0x40;
        if ((modem_control_ & 0x08) != 0) lines |= 0x80;
    } else if (const auto in = line_ ? line_->inputs() : std::nullopt) {
        // Changes are measured from the previous read. If ring was up (40h) and now only CTS is
        // (10h), the result is 15h: CTS, its change bit and the ring's trailing edge. Ring going
        // up sets no change bit.
        const std::uint8_t was = input_bits(last_inputs_);
        const std::uint8_t now = input_bits(*in);
        const std::uint8_t changed = was ^ now;
        // Delta CTS, delta DSR, the ring's trailing edge, delta carrier.
        input_changes_ |= static_cast<std::uint8_t>(
            ((changed & 0x10) ? 0x01 : 0) | ((changed & 0x20) ? 0x02 : 0) |
            ((was & 0x40) && !(now & 0x40) ? 0x04 : 0) | ((changed & 0x80) ? 0x08 : 0));
        last_inputs_ = *in;
        const std::uint8_t result = static_cast<std::uint8_t>(now | input_changes_);
        input_changes_ = 0;
        return result;
    } else if (carrier_) {
        lines |= serial::msr_carrier;
    }
    if (carrier_changed_) lines |= serial::msr_carrier_changed;
    carrier_changed_ = false;
    return lines;
}

std::uint8_t Uart8250::read(std::uint16_t port) {
    switch (static_cast<std::uint16_t>(port - base_)) {
    case serial::data:
        if (latch()) return static_cast<std::uint8_t>(divisor_);
        // Fetches a waiting byte even if the program never polled the line status. When nothing
        // has arrived, the previous byte is returned again.
        data_ready();
        received_ready_ = false;
        return received_;
    case serial::interrupt_enable:
        return latch() ? static_cast<std::uint8_t>(divisor_ >> 8) : interrupt_enable_;
    case serial::interrupt_id:
        return interrupt_id();
    case serial::line_control:
        return line_control_;
    case serial::modem_control:
        return modem_control_;
    case serial::line_status:
        return line_status();
    case serial::modem_status:
        return modem_status();
    default:
        return scratch_;
    }
}

void Uart8250::write(std::uint16_t port, std::uint8_t value) {
    switch (static_cast<std::uint16_t>(port - base_)) {
    case serial::data:
        if (latch()) {
            divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
            settings_changed();
        } else {
            transmit(value);
        }
        break;
    case serial::interrupt_enable:
        if (latch()) {
            divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
            settings_changed();
        } else {
            interrupt_enable_ = value & 0x0F;
        }
        break;
    case serial::line_control:
        line_control_ = value;
        settings_changed();
        break;
    case serial::modem_control: {
        // The line is told only when DTR or RTS differs from before; OUT1, OUT2 and loopback
        // changes stay inside the UART.
        const auto before = modem_control_;
        modem_control_ = value & 0x1F;
        const std::uint8_t outputs = serial::mcr_dtr | serial::mcr_rts;
        if (line_ && ((before ^ modem_control_) & outputs) != 0)
            line_->outputs((modem_control_ & serial::mcr_dtr) != 0, (modem_control_ & serial::mcr_rts) != 0);
        break;
    }
    case 7:
        scratch_ = value;
        break;
    default:
        break;  // identification, line and modem status are read-only
    }
}

SerialPorts::SerialPorts(Memory& memory, PortBus& bus, const std::array<std::uint16_t, 4>& bases)
    : memory_(memory), bus_(bus) {
    // An absent port leaves its slot empty, so slot i is COM(i + 1) whatever else is fitted.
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

// The table is read afresh on each call, so a program that swaps its first two words makes DX = 0
// reach COM2.
std::uint16_t SerialPorts::base_of(std::uint16_t index) const {
    if (index >= uarts_.size()) return 0;
    return memory_.read16(bda::segment, static_cast<std::uint16_t>(bda::com_ports + 2 * index));
}

void SerialPorts::service(Registers& regs) {
    const auto base = base_of(regs.dx);
    if (base == 0) return;
    switch (regs.ah()) {
    case 0x00:
        initialise(regs, base);
        break;
    case 0x01:
        send(regs, base);
        break;
    case 0x02:
        receive(regs, base);
        break;
    case 0x03:
        status(regs);
        break;
    default:
        break;
    }
}

void SerialPorts::status(Registers& regs) {
    const auto base = base_of(regs.dx);
    if (base == 0) return;
    // These are real register reads: they clear the overrun and modem change bits, so a program
    // that reads the ports afterwards no longer sees them.
    regs.set_ah(bus_.in(static_cast<std::uint16_t>(base + serial::line_status)));
    regs.set_al(bus_.in(static_cast<std::uint16_t>(base + serial::modem_status)));
}

void SerialPorts::initialise(Registers& regs, std::uint16_t base) {
    // The BIOS's speeds, by the code in bits 7-5.
    static constexpr std::uint16_t divisors[8] = {1047, 768, 384, 192, 96, 48, 24, 12};
    const std::uint8_t al = regs.al();
    // AL = E3h, for instance, picks code 7, divisor 12 (9600 baud), and leaves 03h for line
    // control: 8 data bits, one stop bit, no parity.
    const std::uint16_t divisor = divisors[al >> 5];
    std::uint8_t lcr = al & 0x07;          // word length and stop bits
    if ((al & 0x08) != 0) lcr |= 0x08;     // parity on
    if ((al & 0x18) == 0x18) lcr |= 0x10;  // and even
    // The latch bit must be set first, or the divisor bytes would go out as data and into
    // interrupt enable.
    bus_.out(static_cast<std::uint16_t>(base + serial::line_control), serial::lcr_divisor_latch);
    bus_.out(static_cast<std::uint16_t>(base + serial::data), static_cast<std::uint8_t>(divisor));
    bus_.out(static_cast<std::uint16_t>(base + serial::interrupt_enable),
             static_cast<std::uint8_t>(divisor >> 8));
    // This value never has bit 7 set, so it also closes the latch; only then does the next write
    // reach interrupt enable rather than the divisor's high byte.
    bus_.out(static_cast<std::uint16_t>(base + serial::line_control), lcr);
    bus_.out(static_cast<std::uint16_t>(base + serial::interrupt_enable), 0);
    status(regs);
}

void SerialPorts::send(Registers& regs, std::uint16_t base) {
    // The BIOS raises DTR and RTS and waits for the transmitter; the model's
    // is always empty.
    const auto mcr = bus_.in(static_cast<std::uint16_t>(base + serial::modem_control));
    bus_.out(static_cast<std::uint16_t>(base + serial::modem_control),
             static_cast<std::uint8_t>(mcr | serial::mcr_dtr | serial::mcr_rts));
    const Uart8250* uart = uart_at(base);
    bus_.out(static_cast<std::uint16_t>(base + serial::data), regs.al());
    std::uint8_t status = bus_.in(static_cast<std::uint16_t>(base + serial::line_status));
    // Checked after the byte went out, since that very send may be the one that failed. An idle
    // status of 60h then becomes E0h.
    if (uart != nullptr && uart->line() != nullptr && !uart->line()->failure().empty())
        status |= serial::lsr_time_out;
    regs.set_ah(status);
}

void SerialPorts::receive(Registers& regs, std::uint16_t base) {
    const auto mcr = bus_.in(static_cast<std::uint16_t>(base + serial::modem_control));
    bus_.out(static_cast<std::uint16_t>(base + serial::modem_control),
             static_cast<std::uint8_t>(mcr | serial::mcr_dtr));
    Uart8250* uart = uart_at(base);
    // The wait is skipped when a byte is already there. Its result is not needed, because the line
    // status read below polls the line again.
    if (uart != nullptr && !uart->data_ready() && uart->line() != nullptr)
        uart->line()->wait(bios_receive_wait_ms);
    std::uint8_t status = bus_.in(static_cast<std::uint16_t>(base + serial::line_status));
    // On a time-out AL is left as it was. The mask 1Eh keeps only bits 4-1, so a status of 60h
    // returns as 80h, and 61h with a byte returns as 00h.
    if ((status & serial::lsr_data_ready) == 0) {
        regs.set_ah(static_cast<std::uint8_t>((status & 0x1E) | serial::lsr_time_out));
        return;
    }
    regs.set_al(bus_.in(static_cast<std::uint16_t>(base + serial::data)));
    regs.set_ah(static_cast<std::uint8_t>(status & 0x1E));
}

// With a null result the callers skip the steps that need a line, but their bus accesses still go
// out, and a port nobody claims reads FFh.
Uart8250* SerialPorts::uart_at(std::uint16_t base) {
    for (const auto& u : uarts_)
        if (u && u->base() == base) return u.get();
    return nullptr;  // the table names a port no UART answers
}

Uart8250* SerialPorts::port(unsigned number) {
    // Zero is refused before the subtraction, which would wrap round.
    return number >= 1 && number <= uarts_.size() ? uarts_[number - 1].get() : nullptr;
}

bool SerialPorts::set_carrier(unsigned number, bool on) {
    Uart8250* uart = port(number);
    if (uart == nullptr) return false;
    uart->set_carrier(on);
    return true;
}

bool SerialPorts::attach(unsigned number, std::unique_ptr<SerialLine> line) {
    Uart8250* uart = port(number);
    if (uart == nullptr) return false;
    // Ownership passes to the UART; when the port is absent, the line is destroyed with the
    // parameter instead.
    uart->attach(std::move(line));
    return true;
}

}  // namespace qbcall::machine
