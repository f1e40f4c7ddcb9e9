// The watchdog of the port bus: it ends a poll loop that can never finish.
//
// A program or routine that waits for a device polls its status port until
// a bit changes. When nothing answers the port (an open bus reads FFh for
// ever) or the device's state cannot change, the real machine hangs. In a
// batch run nobody is there to press reset, so the bus counts how many reads
// in a row went to one port and gave one value; any other port read, any
// other value or any write starts the count afresh. At the limit the read
// throws PortStalled, which a host reports like an exhausted key script.
//
// A legitimate wait changes the value it polls long before the limit: the
// retrace bit flips every read in virtual time and 15 734 times a second in
// real time, so 10 million identical reads in a row (a fraction of a second
// of host time) only happen when the loop would never end. Interactive runs
// set the limit to 0 and wait as the machine would.
//
// What it does not see: a loop waiting on one bit while another bit of the
// same port keeps changing, and a loop that alternates between two dead
// ports. Neither is done by any routine of the library.
#pragma once

#include <cstdint>

#include "machine/endless_wait.hpp"

namespace qbcall::machine {

class PortStalled : public EndlessWait {
public:
    PortStalled(std::uint16_t port, std::uint8_t value, std::uint64_t reads);
    std::uint16_t port() const { return port_; }
    std::uint8_t value() const { return value_; }

private:
    std::uint16_t port_;
    std::uint8_t value_;
};

class PortWatchdog {
public:
    static constexpr std::uint64_t default_limit = 10'000'000;

    // Identical reads in a row that end the run; 0 lets them go on for ever.
    void set_limit(std::uint64_t reads) { limit_ = reads; }
    std::uint64_t limit() const { return limit_; }

    // A read of port gave value; throws PortStalled at the limit.
    void read(std::uint16_t port, std::uint8_t value) {
        if (port == port_ && value == value_) {
            if (++unchanged_ >= limit_ && limit_ != 0) stalled();
            return;
        }
        port_ = port;
        value_ = value;
        unchanged_ = 1;
    }
    // A write drives a device, so what it reads next may be an answer.
    void wrote() { restart(); }

    // Identical reads in the current run of them.
    std::uint64_t unchanged_reads() const { return unchanged_; }

private:
    [[noreturn]] void stalled();
    void restart() {
        port_ = no_port;
        unchanged_ = 0;
    }

    static constexpr std::uint32_t no_port = 0x10000;
    std::uint64_t limit_ = default_limit;
    std::uint32_t port_ = no_port;
    std::uint8_t value_ = 0;
    std::uint64_t unchanged_ = 0;
};

}  // namespace qbcall::machine
