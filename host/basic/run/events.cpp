// Event trapping on the machine clock.
#include "host/basic/run/events.hpp"

#include "host/basic/run/run.hpp"
#include "host/basic/run/sound.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

void rearm_events(Runtime& rt) {
    const KeyTrap& play = rt.events.play.trap;
    // On the host's clock background music moves on between statements.
    const bool music =
        rt.machine->clock().mode() != machine::ClockMode::virtual_time && rt.music.notes_left() > 0;
    rt.events.armed = (rt.events.timer.has_handler && rt.events.timer.state != TimerEvent::State::off) ||
                      rt.events.keys.armed() || (play.has_handler && play.state != KeyTrap::State::off) ||
                      music;
    if (rt.events.trace) rt.events.armed = true;
    for (const KeyTrap& com : rt.events.com)
        if (com.has_handler && com.state != KeyTrap::State::off) rt.events.armed = true;
    // A stop asked for while the flag was worked out is not lost: the host
    // sets the stop before the flag, and this reads the stop after it.
    if (rt.machine->stop_requested()) rt.events.armed = true;
}

void note_play_event(Runtime& rt, std::size_t waiting) {
    PlayEvent& p = rt.events.play;
    if (p.trap.has_handler && p.trap.state != KeyTrap::State::off && waiting + 1 == p.below)
        p.trap.pending = true;
}

void run_handler(Runtime& rt, std::size_t handler, std::size_t& running_depth) {
    if (rt.gosubs.size() >= 4096) throw BasicError(Error::out_of_stack_space);
    rt.gosubs.push_back(rt.pc);
    running_depth = rt.gosubs.size();
    rt.pc = handler;
}

namespace {

// ON PLAY(n): the music moved on, and its trap is taken like a key's.
bool check_play_event(Runtime& rt) {
    if (rt.machine->clock().mode() != machine::ClockMode::virtual_time) {
        play_due(rt);
        if (rt.music.notes_left() == 0) rearm_events(rt);
    } else if (rt.music.machine != nullptr) {
        rt.machine->clock().now();  // the statements' work moves the music on: its alarms are due
    }
    KeyTrap& t = rt.events.play.trap;
    if (t.running_depth != 0 && rt.gosubs.size() < t.running_depth) t.running_depth = 0;
    if (!t.pending || t.state != KeyTrap::State::on || t.running_depth != 0 || !t.has_handler) return false;
    t.pending = false;
    run_handler(rt, t.handler, t.running_depth);
    return true;
}

}  // namespace

void check_events(Runtime& rt) {
    if (rt.machine->stop_requested()) [[unlikely]] {
        // The run stops at the statement it would run next.
        rt.error_located = true;
        rt.error_pos = rt.program->code[rt.pc]->pos;
        throw machine::RunStopped();
    }
    if (rt.events.trace) trace_line(rt);
    if (rt.events.keys.armed() && check_key_events(rt)) return;
    if (check_play_event(rt)) return;
    if (check_com_events(rt)) return;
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

}  // namespace qbcall::host::basic
