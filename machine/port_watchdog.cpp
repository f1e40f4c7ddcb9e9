/*
 * Ends a stalled poll loop: the inline observe() in the header counts the unchanged reads, asks
 * out_of_time() on every 1024th of them, and calls stalled() at either limit. That clears the run
 * and throws PortStalled, whose message is built here from the run's figures.
 */
#include "machine/port_watchdog.hpp"

#include <cstdio>
#include <string>

namespace qbcall::machine {

namespace {
// A partial WAIT mask is reported first, then a cycle of several values, then a single steady
// value. A WAIT for all eight bits therefore reads like a plain poll.
std::string describe(std::uint32_t source, std::uint8_t value, std::uint8_t awaited, std::uint64_t reads,
                     unsigned values_seen) {
    char what[40];
    char text[200];
    const bool memory = (source & PortStalled::memory_source) != 0;
    // The flag bit is removed to leave the address: 10B8000h is printed as B8000h.
    const auto at = source & ~PortStalled::memory_source;
    if (memory)
        std::snprintf(what, sizeof what, "memory at %05Xh read", static_cast<unsigned>(at));
    else
        std::snprintf(what, sizeof what, "port %04Xh polled", static_cast<unsigned>(at));
    const auto n = static_cast<unsigned long long>(reads);
    const char* reads_as = memory ? "holds" : "reads";
    if (awaited != 0xFF)
        std::snprintf(text, sizeof text,
                      "%s %llu times in a row without change in the awaited bits %02Xh (it %s %02Xh): "
                      "nothing will answer",
                      what, n, awaited, reads_as, value);
    else if (values_seen > 1)
        std::snprintf(text, sizeof text,
                      "%s %llu times in a row without a value it had not given before (it %s %02Xh, one of "
                      "%u values that come round): nothing will answer",
                      what, n, reads_as, value, values_seen);
    else
        std::snprintf(text, sizeof text,
                      "%s %llu times in a row without change (it %s %02Xh): nothing will answer", what, n,
                      reads_as, value);
    return text;
}
}  // namespace

PortStalled::PortStalled(std::uint32_t source, std::uint8_t value, std::uint8_t awaited, std::uint64_t reads,
                         unsigned values_seen)
    : EndlessWait(describe(source, value, awaited, reads, values_seen)), source_(source), value_(value) {}

// since_ is the time of the last change, not of the first read. Without a clock, or with a zero
// limit, time never runs out.
bool PortWatchdog::out_of_time() const {
    return clock_ != nullptr && time_limit_ > time_limit_.zero() && clock_->current() - since_ >= time_limit_;
}

void PortWatchdog::stalled(std::uint8_t value, std::uint8_t bits) {
    // Copied first because restart() wipes source_ and unchanged_, which the exception still has
    // to report.
    const auto source = source_;
    const auto reads = unchanged_;
    const auto distinct = distinct_;
    // A host that goes on after the report starts with a fresh count.
    restart();
    throw PortStalled(source, value, bits, reads, distinct);
}

}  // namespace qbcall::machine
