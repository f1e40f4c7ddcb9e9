// Module DELAY: waits on the BIOS tick count, in seconds or in ticks.
#include "frame/call_context.hpp"
#include "machine/clock.hpp"

namespace qbcall::routines {

namespace {
constexpr std::uint8_t time_of_day = 0x1A;
constexpr std::uint8_t read_tick_count = 0x00;
// Whole ticks a second, as the waits count them (18, not 18.2).
constexpr std::uint32_t ticks_per_second = 18;

std::uint32_t tick_count(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(read_tick_count);
    call.interrupt(time_of_day, regs);
    return (std::uint32_t{regs.cx} << 16) | regs.dx;
}

// Polls the tick count until `ticks` ticks have passed since the first
// reading. The ticks are counted as elapsed time, not awaited as one exact
// value: a tick the loop does not see (a late poll, a coarse clock) ends
// the wait at the next reading instead of a day later, and the count's
// return to 0 at midnight is one tick like any other, so a wait across it
// ends on time. Ctrl-Break ends the wait and the program.
void wait_ticks(frame::CallContext& call, std::uint32_t ticks) {
    const std::uint32_t start = tick_count(call);
    std::uint32_t elapsed = 0;
    while (elapsed < ticks) {
        call.machine().check_break();
        elapsed = machine::timing::elapsed_ticks(start, tick_count(call));
        // Until the next tick each poll (a time-of-day service) finds the
        // same count: the machine clock passes them in one step.
        if (elapsed < ticks)
            call.machine().clock().poll_until_next_tick(
                machine::MachineTime{machine::timing::cost::interrupt});
    }
}
}  // namespace

// DELAY seconds%
// Waits seconds x 18 ticks; 0 returns at once, without reading the clock.
void DELAY(frame::CallContext& call) {
    const std::uint32_t seconds = call.unsigned_value(1);
    if (seconds == 0) return;
    wait_ticks(call, seconds * ticks_per_second);
}

// DELAY18TH ticks%
// Waits that many ticks (unsigned, up to 65535); 0 returns at once.
void DELAY18TH(frame::CallContext& call) {
    const std::uint32_t ticks = call.unsigned_value(1);
    if (ticks == 0) return;
    wait_ticks(call, ticks);
}

}  // namespace qbcall::routines
