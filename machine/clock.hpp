// The machine clock and the BIOS time of day.
//
// Everything in the modelled PC that depends on time reads this one clock:
// the timer tick count, the video status ports' retrace bits and the
// speaker. Time is counted in cycles of the PC's 14.31818 MHz oscillator,
// from which the real machine derives all of them: the timer runs at a
// twelfth of it (1.19318 MHz), one timer tick is 65536 timer clocks
// (about 18.2 a second), a colour adapter's scan line is 912 cycles.
//
// Two kinds of clock:
//   - host time (interactive runs): the host's steady clock; a wait takes as
//     long as on the real machine.
//   - virtual time (batch runs and tests): time passes with the work the
//     program does, at a modelled speed of the machine (timing::cost: so
//     many cycles a BASIC statement, a routine call, an interrupt service,
//     a port access), and by the waits devices impose (a read of a video
//     status port lasts part of a scan line, a tone its length); never by
//     the act of looking. A program that polls the tick count sees it move
//     because its polling costs time, as on the real machine: a loop of
//     reads arrives at the next tick after as many reads as fit in a tick,
//     and a reading of the count's bytes one by one is torn only as rarely
//     as there. A wait the host models as a whole (SLEEP, the DELAY
//     routines) goes to the end of the polls that find nothing new in one
//     step, with the same result as making them one by one. Nothing depends
//     on the host's speed, load or wall clock.
//
// Work is counted cheaply: a host adds a routine's or a statement's cost to
// work_cycles(), a plain counter, and the clock takes the cycles counted
// into its time whenever it is asked the time or moved.
//
// The BIOS keeps the tick count at 0040:006C (a dword, ticks since
// midnight) and the midnight flag at 0040:0070, updated by the timer
// interrupt (08h) at every tick: the count goes up by one and on reaching
// 1800B0h (a day's ticks) goes back to 0 and sets the flag. The model does
// not run an interrupt per tick: update_bios_data_area() delivers at once
// the ticks that passed since the last update, with the same arithmetic, so
// a count a program set (INT 1Ah function 01h, or a POKE) goes on from
// where it was put. It is brought up to date whenever a program can see it:
// by the time-of-day service and by Machine::peek().
//
// The time-of-day service, interrupt 1Ah (AH):
//   00h  read the tick count: CX:DX = count, AL = midnight flag (then cleared)
//   01h  set the tick count from CX:DX and clear the midnight flag
// Other functions change nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ratio>

#include "machine/memory.hpp"
#include "machine/registers.hpp"

namespace qbcall::machine {

// Cycles of the 14.31818 MHz (315/22 MHz) oscillator.
using MachineTime = std::chrono::duration<std::int64_t, std::ratio<22, 315'000'000>>;

namespace timing {
inline constexpr MachineTime timer_clock{12};  // one input clock of the 8253 timer
inline constexpr std::int64_t timer_clocks_per_tick = 65536;
inline constexpr MachineTime tick{12 * timer_clocks_per_tick};
inline constexpr std::uint32_t ticks_per_day = 0x1800B0;
// Ticks a second, as the BIOS counts them (about 18.2065).
inline constexpr double ticks_per_second = 315'000'000.0 / 22.0 / 12.0 / 65536.0;

// Ticks from one reading of the tick count to a later one. A later count
// below the earlier one has passed midnight's return to 0, which is one
// tick like any other (waits shorter than a day only).
constexpr std::uint32_t elapsed_ticks(std::uint32_t earlier, std::uint32_t later) {
    return later >= earlier ? later - earlier : later + ticks_per_day - earlier;
}

// The modelled machine's speed on the virtual clock, in oscillator cycles
// (70 ns each): what compiled BASIC code and the library's routines cost on
// an AT-class PC of the late 1980s (a 286 at 10 to 12 MHz). Chosen so that
// the common busy waits and timing loops last about as long as there: a
// FOR loop of 1000 empty passes about 4.5 ms, 3000 readings of the tick
// count with a test and an assignment each about one tick.
namespace cost {
inline constexpr std::uint64_t statement = 64;      // one BASIC statement: about 4.5 us
inline constexpr std::uint64_t routine_call = 256;  // a CALL of a library routine, entry and return: 18 us
inline constexpr std::uint64_t interrupt = 128;     // an interrupt service (INT, the BIOS's work, IRET): 9 us
inline constexpr std::uint64_t port_access = 16;    // an IN or OUT on the bus: 1.1 us
}  // namespace cost
}  // namespace timing

enum class ClockMode { virtual_time, host_time };

class MachineClock {
public:
    // The time of day at power-on: the tick count starts there.
    MachineClock(Memory& memory, ClockMode mode, std::chrono::milliseconds time_of_day);

    ClockMode mode() const { return mode_; }

    // How long the machine has been running (the work counted so far taken in).
    MachineTime now();

    // The time now as now() gives it, without taking the work in or calling
    // an alarm, for a watchdog that must not set devices going.
    MachineTime current() const {
        if (source_) return source_();
        if (mode_ == ClockMode::virtual_time)
            return virtual_now_ + MachineTime(static_cast<std::int64_t>(work_ - work_taken_));
        return host_now();
    }

    // Cycles of work done by the program (timing::cost), added by the host
    // and the devices; on the virtual clock they pass as machine time.
    std::uint64_t& work_cycles() { return work_; }

    // Looks at the tick count so far (observe_ticks), for a watchdog that
    // tells a loop which also watches the clock from one that cannot end.
    std::uint64_t looks() const { return looks_; }

    // A program that polls the clock with nothing else to do until the tick
    // count moves, each poll costing `per_poll`: on the virtual clock, time
    // moves on by as many polls as end at or after the next tick, in one
    // step. On the host's clock it does nothing (time passes by itself).
    void poll_until_next_tick(MachineTime per_poll);
    // A device that takes time: in virtual time the clock moves on by d; on
    // the host's clock time passes by itself and this does nothing.
    void advance(MachineTime d);

    // A clock of the host's kind driven by another source (the time since
    // power-on), e.g. a test clock that jumps several ticks at once.
    using Source = std::function<MachineTime()>;
    void set_source(Source source);

    // Brings the tick count and the midnight flag at 0040:006C/0070 up to
    // date, as the timer interrupt would have kept them.
    void update_bios_data_area();

    // A program looks at the tick count (the time-of-day service, a PEEK):
    // brings it up to date and returns it. Looking takes no time of its own
    // (what the program does to look is its work). On the host's clock,
    // after a run of looks that find the count unchanged, the host is given
    // a moment (the idle hook, and a short sleep) rather than being spun at
    // full speed.
    std::uint32_t observe_ticks();

    // A device's timer (virtual time only): when the clock is moved past
    // `when`, it stops there first and calls the hook once, so what the hook
    // does (a port write that ends a tone) happens at that machine time. The
    // hook may set the next alarm. One alarm at a time; a new one replaces
    // it. On the host's clock alarms are not called: time passes by itself
    // and the device looks at the clock instead.
    void set_alarm(MachineTime when, std::function<void()> hook);
    void clear_alarm() { alarm_hook_ = nullptr; }

    // A bound on virtual time (zero: none), for a run that must end within
    // a stretch of the machine's time however long the program waits
    // (a SLEEP of years costs a poll of the tick count per tick): moving
    // the clock past it throws EndlessWait and leaves the time where it was.
    void set_time_limit(MachineTime limit) { time_limit_ = limit; }

    // Called while a program polls a clock that has not moved (host time
    // only): the host may read its terminal meanwhile, e.g. for Ctrl-Break.
    void on_idle(std::function<void()> hook) { idle_hook_ = std::move(hook); }

    // Midnights passed since power-on.
    std::int64_t days_passed() { return ticks_since_start_midnight() / timing::ticks_per_day; }

    // Interrupt 1Ah: dispatches on AH.
    void service(Registers& regs);
    void read_tick_count(Registers& regs);  // 00h
    void set_tick_count(Registers& regs);   // 01h

    // The tick count and midnight flag as the BIOS data area holds them now
    // (brought up to date first), for hosts and tests.
    std::uint32_t ticks();
    bool midnight_flag();

private:
    MachineTime host_now() const;
    // Moves virtual time to t, calling the alarms on the way.
    void move_to(MachineTime t);
    // Takes the work counted since the last time into virtual time.
    void take_work();
    // Ticks since the midnight before power-on, at the current time.
    std::int64_t ticks_since_start_midnight();
    void timer_interrupts(std::int64_t count);

    Memory& memory_;
    ClockMode mode_;
    MachineTime start_of_day_;
    MachineTime virtual_now_{0};
    std::chrono::steady_clock::time_point epoch_;
    Source source_;
    std::int64_t delivered_ = 0;  // ticks since start midnight already counted into the BIOS data area
    std::optional<std::int64_t> last_observed_;
    std::uint32_t same_looks_ = 0;
    std::function<void()> idle_hook_;
    MachineTime alarm_at_{0};
    std::function<void()> alarm_hook_;
    MachineTime time_limit_{0};
    std::uint64_t work_ = 0;
    std::uint64_t work_taken_ = 0;
    std::uint64_t looks_ = 0;
};

// The host's local time of day, for a clock that starts now.
std::chrono::milliseconds host_time_of_day();
// The host's local date, in days from 1970-01-01.
std::int64_t host_date();

}  // namespace qbcall::machine
