// Event trapping on the machine clock.
#include "host/basic/events.hpp"

#include "host/basic/nodes.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

void rearm_events(Runtime& rt) {
    rt.events.armed = (rt.events.timer.has_handler && rt.events.timer.state != TimerEvent::State::off) ||
                      rt.events.keys.armed();
}

void run_handler(Runtime& rt, std::size_t handler, std::size_t& running_depth) {
    if (rt.gosubs.size() >= 4096) throw BasicError(28, "Out of stack space");
    rt.gosubs.push_back(rt.pc);
    running_depth = rt.gosubs.size();
    rt.pc = handler;
}

void check_events(Runtime& rt) {
    if (rt.events.keys.armed() && check_key_events(rt)) return;
    TimerEvent& t = rt.events.timer;
    if (!t.has_handler || t.state == TimerEvent::State::off) return;
    // A handler that has RETURNed lets its event be trapped again.
    if (t.running_depth != 0 && rt.gosubs.size() < t.running_depth) t.running_depth = 0;
    const auto now = rt.machine->clock().now();
    if (now >= t.due) {
        t.pending = true;
        // One trap however many intervals passed, and the next a whole interval on.
        while (t.due <= now) t.due += t.interval;
    }
    if (!t.pending || t.state != TimerEvent::State::on || t.running_depth != 0) return;
    t.pending = false;
    run_handler(rt, t.handler, t.running_depth);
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
    rearm_events(rt);
}

void TimerSwitch::exec(Runtime& rt) {
    TimerEvent& t = rt.events.timer;
    if (state == TimerEvent::State::on && t.state == TimerEvent::State::off)
        t.due = rt.machine->clock().now() + t.interval;
    if (state == TimerEvent::State::off) t.pending = false;
    t.state = state;
    rearm_events(rt);
}

}  // namespace qbcall::host::basic
