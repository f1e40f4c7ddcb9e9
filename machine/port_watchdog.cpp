#include "machine/port_watchdog.hpp"

#include <cstdio>
#include <string>

namespace qbcall::machine {

namespace {
std::string describe(std::uint16_t port, std::uint8_t value, std::uint64_t reads) {
    char text[160];
    std::snprintf(
        text, sizeof text,
        "port %04Xh polled %llu times in a row without change (it reads %02Xh): nothing will answer", port,
        static_cast<unsigned long long>(reads), value);
    return text;
}
}  // namespace

PortStalled::PortStalled(std::uint16_t port, std::uint8_t value, std::uint64_t reads)
    : EndlessWait(describe(port, value, reads)), port_(port), value_(value) {}

void PortWatchdog::stalled() {
    const auto port = static_cast<std::uint16_t>(port_);
    const auto value = value_;
    const auto reads = unchanged_;
    // A host that goes on after the report starts with a fresh count.
    restart();
    throw PortStalled(port, value, reads);
}

}  // namespace qbcall::machine
