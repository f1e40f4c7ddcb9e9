// Event trapping on the machine clock.
#include "host/basic/events.hpp"

#include "host/basic/nodes.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

namespace {

void rearm(Runtime& rt) {
    rt.events.armed = rt.events.timer.has_handler && rt.events.timer.state != TimerEvent::State::off;
}

}  // namespace

void check_events(Runtime& rt) {
    TimerEvent& t = rt.events.timer;
    // A handler that has RETURNed lets its event be trapped again.
    if (t.running_depth != 0 && rt.gosubs.size() < t.running_depth) t.running_depth = 0;
    const auto now = rt.machine->clock().now();
    if (now >= t.due) {
        t.pending = true;
        // One trap however many intervals passed, and the next a whole interval on.
        while (t.due <= now) t.due += t.interval;
    }
    if (!t.pending || t.state != TimerEvent::State::on || t.running_depth != 0) return;
    if (rt.gosubs.size() >= 4096) throw BasicError(28, "Out of stack space");
    t.pending = false;
    rt.gosubs.push_back(rt.pc);
    t.running_depth = rt.gosubs.size();
    rt.pc = t.handler;
}

// n from 1 to 86400 seconds ("Illegal function call" else); the first trap
// comes n seconds after TIMER ON.
void OnTimer::exec(Runtime& rt) {
    const std::int32_t n = seconds->whole(rt);
    if (n < 1 || n > 86400) fail(5);
    TimerEvent& t = rt.events.timer;
    t.has_handler = true;
    t.handler = target;
    t.interval = std::chrono::duration_cast<machine::MachineTime>(std::chrono::seconds(n));
    t.due = rt.machine->clock().now() + t.interval;
    rearm(rt);
}

void TimerSwitch::exec(Runtime& rt) {
    TimerEvent& t = rt.events.timer;
    if (state == TimerEvent::State::on && t.state == TimerEvent::State::off)
        t.due = rt.machine->clock().now() + t.interval;
    if (state == TimerEvent::State::off) t.pending = false;
    t.state = state;
    rearm(rt);
}

}  // namespace qbcall::host::basic
