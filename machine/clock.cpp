/*
 * Turns elapsed machine time into the tick count and midnight flag of the BIOS data area. Time
 * comes from an installed source, the host's steady clock or a virtual counter, which move_to()
 * advances. Cycles added through work_cycles() reach that counter in take_work(), run before the
 * time is read or moved. Readers of the count first call update_bios_data_area(), which passes
 * timer_interrupts() the ticks due beyond delivered_, so a count written by a program carries on
 * from its new value.
 */
#include "machine/clock.hpp"

#include <ctime>
#include <thread>

#include "machine/bios_data_area.hpp"
#include "machine/calendar.hpp"
#include "machine/endless_wait.hpp"

namespace qbcall::machine {

namespace {
// Looks in a row at an unmoved host clock before the host gets its moment.
constexpr std::uint32_t idle_looks = 64;
constexpr auto idle_pause = std::chrono::milliseconds(1);

std::uint32_t read32(const Memory& m, std::uint16_t offset) {
    return m.read16(bda::segment, offset) |
           (std::uint32_t{m.read16(bda::segment, static_cast<std::uint16_t>(offset + 2))} << 16);
}

void write32(Memory& m, std::uint16_t offset, std::uint32_t value) {
    m.write16(bda::segment, offset, static_cast<std::uint16_t>(value));
    m.write16(bda::segment, static_cast<std::uint16_t>(offset + 2), static_cast<std::uint16_t>(value >> 16));
}
}  // namespace

std::chrono::milliseconds host_time_of_day() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    // std::tm stops at whole seconds, so the fraction is taken from the same clock reading.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return std::chrono::milliseconds((tm.tm_hour * 3600LL + tm.tm_min * 60LL + tm.tm_sec) * 1000LL + ms);
}

std::int64_t host_date() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return calendar::days_from_civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

MachineClock::MachineClock(Memory& memory, ClockMode mode, std::chrono::milliseconds time_of_day)
    : memory_(memory), mode_(mode), epoch_(std::chrono::steady_clock::now()) {
    const auto day =
        std::chrono::duration_cast<std::chrono::milliseconds>(timing::tick * timing::ticks_per_day);
    // The remainder of a negative duration is negative: -1 h stays -1 h here, and the next line
    // makes it 23 h.
    auto t = time_of_day % std::chrono::milliseconds(std::chrono::hours(24));
    if (t < t.zero()) t += std::chrono::hours(24);
    // The BIOS's day of 1800B0h ticks ends some 0.12 s before 24:00: a time
    // after its end is its last moment, not the start of the same day.
    if (t >= day) t = day - std::chrono::milliseconds(1);
    start_of_day_ = std::chrono::duration_cast<MachineTime>(t);
    // The ticks before power-on are already in the starting count, so they are marked as
    // delivered; otherwise the first update would add them again.
    delivered_ = ticks_since_start_midnight();
    write32(memory_, bda::timer_ticks, static_cast<std::uint32_t>(delivered_));
    memory_.write8(bda::segment, bda::timer_overflow, 0);
}

// On the virtual clock this can run an alarm hook or throw at the time limit, because pending work
// is taken in first.
MachineTime MachineClock::now() {
    if (source_) return source_();
    if (mode_ == ClockMode::virtual_time) {
        take_work();
        return virtual_now_;
    }
    return std::chrono::duration_cast<MachineTime>(std::chrono::steady_clock::now() - epoch_);
}

MachineTime MachineClock::host_now() const {
    return std::chrono::duration_cast<MachineTime>(std::chrono::steady_clock::now() - epoch_);
}

void MachineClock::take_work() {
    const std::uint64_t pending = work_ - work_taken_;
    if (pending == 0) return;
    // Marked as taken before the move: an alarm hook may ask for the time and come back here, and
    // would count the same cycles twice.
    work_taken_ = work_;
    if (mode_ == ClockMode::virtual_time && !source_)
        move_to(virtual_now_ + MachineTime(static_cast<std::int64_t>(pending)));
}

void MachineClock::advance(MachineTime d) {
    if (mode_ != ClockMode::virtual_time || source_) return;
    take_work();
    if (d > d.zero()) move_to(virtual_now_ + d);
}

void MachineClock::poll_until_next_tick(MachineTime per_poll) {
    if (mode_ != ClockMode::virtual_time || source_ || per_poll <= per_poll.zero()) return;
    take_work();
    const MachineTime next = (ticks_since_start_midnight() + 1) * timing::tick - start_of_day_;
    // Adding per_poll less one cycle rounds the division up. With 1000 cycles to go and 300 a
    // poll, 1299 / 300 gives 4 polls, and time moves on by 1200.
    const std::int64_t polls = (next - virtual_now_ + per_poll - MachineTime(1)) / per_poll;
    if (polls > 0) move_to(virtual_now_ + polls * per_poll);
}

void MachineClock::set_alarm(MachineTime when, std::function<void()> hook) {
    alarm_at_ = when;
    alarm_hook_ = std::move(hook);
}

void MachineClock::move_to(MachineTime t) {
    if (time_limit_ > time_limit_.zero() && t > time_limit_)
        throw EndlessWait("the run's time on the machine clock is spent");
    while (alarm_hook_ && alarm_at_ <= t) {
        if (alarm_at_ > virtual_now_) virtual_now_ = alarm_at_;
        // The hook is taken out and cleared before it is called, so an alarm it sets is not wiped
        // out afterwards. The loop then tests that new alarm against t as well.
        auto hook = std::move(alarm_hook_);
        alarm_hook_ = nullptr;
        hook();
    }
    if (t > virtual_now_) virtual_now_ = t;
}

void MachineClock::set_source(Source source) {
    source_ = std::move(source);
    mode_ = ClockMode::host_time;
    // The new source's time zero is power-on: the ticks counted so far stay.
    delivered_ = ticks_since_start_midnight();
    last_observed_.reset();
}

std::int64_t MachineClock::ticks_since_start_midnight() {
    return (start_of_day_ + now()) / timing::tick;
}

void MachineClock::timer_interrupts(std::int64_t count) {
    if (count <= 0) return;
    // What count interrupts 08h do: add one each time, and at a day's ticks
    // go back to 0 and raise the midnight flag. A count set beyond a day
    // (only a program can put one there) counts on without wrapping, as
    // the BIOS's compare for equality lets it.
    const std::uint64_t value = read32(memory_, bda::timer_ticks);
    std::uint64_t next = value + static_cast<std::uint64_t>(count);
    if (value < timing::ticks_per_day && next >= timing::ticks_per_day) {
        // From 1573039, three ticks make 1573042; less the day's 1573040 that leaves 2, with the
        // flag raised.
        next = (next - timing::ticks_per_day) % timing::ticks_per_day;
        memory_.write8(bda::segment, bda::timer_overflow, 1);
    }
    write32(memory_, bda::timer_ticks, static_cast<std::uint32_t>(next));
}

void MachineClock::update_bios_data_area() {
    const std::int64_t current = ticks_since_start_midnight();
    timer_interrupts(current - delivered_);
    // Never moves back: if a source returns an earlier time, its ticks are not delivered a second
    // time when it catches up.
    if (current > delivered_) delivered_ = current;
}

std::uint32_t MachineClock::observe_ticks() {
    ++looks_;
    update_bios_data_area();
    const std::uint32_t count = read32(memory_, bda::timer_ticks);
    // Looks are compared by ticks delivered, not by the count in memory, which a program can
    // rewrite without time having passed.
    const std::int64_t seen = delivered_;
    if (last_observed_ == seen) {
        if (mode_ == ClockMode::host_time && ++same_looks_ >= idle_looks) {
            same_looks_ = 0;
            if (idle_hook_) idle_hook_();
            if (!source_) std::this_thread::sleep_for(idle_pause);
        }
    } else {
        same_looks_ = 0;
    }
    last_observed_ = seen;
    return count;
}

std::uint32_t MachineClock::ticks() {
    update_bios_data_area();
    return read32(memory_, bda::timer_ticks);
}

bool MachineClock::midnight_flag() {
    update_bios_data_area();
    return memory_.read8(bda::segment, bda::timer_overflow) != 0;
}

void MachineClock::service(Registers& regs) {
    switch (regs.ah()) {
    case 0x00:
        read_tick_count(regs);
        break;
    case 0x01:
        set_tick_count(regs);
        break;
    default:
        break;
    }
}

void MachineClock::read_tick_count(Registers& regs) {
    // This must come before the flag is read, since the update inside it may be what raises the
    // flag. Clearing the flag afterwards reports a midnight once.
    const std::uint32_t count = observe_ticks();
    regs.cx = static_cast<std::uint16_t>(count >> 16);
    regs.dx = static_cast<std::uint16_t>(count);
    regs.set_al(memory_.read8(bda::segment, bda::timer_overflow));
    memory_.write8(bda::segment, bda::timer_overflow, 0);
}

void MachineClock::set_tick_count(Registers& regs) {
    // Ticks already due go into the old count; left pending, they would be added to the new one at
    // the next update.
    update_bios_data_area();
    write32(memory_, bda::timer_ticks, (std::uint32_t{regs.cx} << 16) | regs.dx);
    memory_.write8(bda::segment, bda::timer_overflow, 0);
}

}  // namespace qbcall::machine
