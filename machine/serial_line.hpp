// The far end of a serial cable: what a UART's bytes and modem lines reach.
//
// A UART with no line attached behaves as a port with nothing plugged in:
// what it sends is lost and nothing arrives. The host attaches a line (a
// host serial device, a pseudo-terminal, a TCP connection, a pair of files)
// that carries the bytes both ways; the machine itself knows only this
// interface, so the model stays free of the host's devices.
//
// Every call is made while the machine runs a routine or a BASIC statement,
// so none may block for long: `receive` answers at once with what has
// arrived, `send` hands the byte over (a line may keep a little for a peer
// that is slow to take it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qbcall::machine {

// Speed and framing, as the UART's divisor latch and line control register
// say them.
struct LineSettings {
    unsigned baud = 0;  // 0 when the divisor is 0 (not programmed)
    unsigned data_bits = 8;
    enum class Parity { none, odd, even, mark, space } parity = Parity::none;
    unsigned stop_bits = 1;
    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// The modem's lines as the UART's modem status register reads them.
struct ModemInputs {
    bool cts = false;
    bool dsr = false;
    bool ring = false;
    bool carrier = false;
    friend bool operator==(const ModemInputs&, const ModemInputs&) = default;
};

class SerialLine {
public:
    virtual ~SerialLine() = default;

    // A byte the UART has sent. False when the line is gone (`failure` says why).
    virtual bool send(std::uint8_t byte) = 0;
    // The next byte that has arrived, without waiting; nullopt when none has.
    virtual std::optional<std::uint8_t> receive() = 0;
    // Waits up to `milliseconds` of host time for a byte to arrive (the
    // BIOS's receive service waits about a second for one); true when one
    // is there. A line whose bytes are all there from the start (a file)
    // never needs to wait.
    virtual bool wait(unsigned /*milliseconds*/) { return false; }
    // No byte will ever arrive again (a file's bytes are all taken): a
    // reader that waits for one would wait for ever.
    virtual bool exhausted() const { return false; }
    // The modem's inputs, where the line has them; nullopt leaves them as the
    // host set them (the carrier of `--serial COMn=carrier`).
    virtual std::optional<ModemInputs> inputs() { return std::nullopt; }
    // The UART's DTR and RTS outputs, whenever the program changes them.
    virtual void outputs(bool /*dtr*/, bool /*rts*/) {}
    // Speed and framing, whenever the program changes them.
    virtual void configure(const LineSettings& /*settings*/) {}
    // Why the line stopped carrying bytes; empty while it works.
    virtual std::string failure() const { return {}; }
};

}  // namespace qbcall::machine
