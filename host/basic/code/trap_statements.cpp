// The statements of event trapping: ON TIMER, TIMER ON/OFF/STOP, ON KEY,
// KEY ON/OFF/STOP, KEY LIST, KEY n, text$ (the traps and the key line
// themselves are run/events.cpp and run/keys.cpp).
#include "host/basic/code/trap_statements.hpp"

#include "machine/machine.hpp"

namespace qbcall::host::basic {

namespace {
constexpr std::uint8_t left_arrow = 0x1B;  // KEY LIST shows a carriage return so

std::int32_t key_number(Runtime& rt, const NodePtr& key) {
    const std::int32_t n = key->whole(rt);
    if (!KeyTraps::valid(n)) fail(Error::illegal_function_call);
    return n;
}
}  // namespace

// n from 1 to 86400 seconds ("Illegal function call" else); the first trap
// comes n seconds after TIMER ON.
void OnTimer::exec(Runtime& rt) {
    const std::int32_t n = seconds->whole(rt);
    if (n < 1 || n > 86400) fail(Error::illegal_function_call);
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

void OnKey::exec(Runtime& rt) {
    KeyTrap& t = rt.events.keys.trap(key_number(rt, key));
    t.has_handler = true;
    t.handler = target;
    rt.events.keys.quiet = 0;
    rt.events.keys.attach(*rt.machine);
    rearm_events(rt);
}

void KeySwitch::exec(Runtime& rt) {
    KeyTrap& t = rt.events.keys.trap(key_number(rt, key));
    if (state == KeyTrap::State::off) t.pending = false;
    t.state = state;
    rt.events.keys.quiet = 0;
    rt.events.keys.attach(*rt.machine);
    rearm_events(rt);
}

// KEY LIST shows each function key's text on a line of its own.
void KeyLine::exec(Runtime& rt) {
    Console& c = rt.console;
    if (what != What::list) {
        c.show_key_line(what == What::on);
        return;
    }
    for (std::size_t k = 1; k <= Console::soft_key_count; ++k) {
        std::string line = "F" + std::to_string(k) + " ";
        for (char ch : c.soft_key(k))
            line += ch == '\r' ? static_cast<char>(left_arrow) : ch < 0x20 && ch >= 0 ? ' ' : ch;
        c.begin_output();
        c.put(line);
        c.newline();
        c.end_output();
    }
}

// KEY n, text$: soft keys 1-10 and 30, 31 (F11, F12); keys 15-25 defined
// for traps by two characters, the shift flags and the scan code.
void KeyDefine::exec(Runtime& rt) {
    const std::int32_t n = key->whole(rt);
    std::string value = text->str(rt);
    if (n >= 15 && n <= 25) {
        if (value.size() != 2) fail(Error::illegal_function_call);
        rt.events.keys.define(n, {static_cast<std::uint8_t>(value[0]), static_cast<std::uint8_t>(value[1])});
        return;
    }
    if (n >= 1 && n <= 10)
        rt.console.set_soft_key(static_cast<std::size_t>(n), std::move(value));
    else if (n == 30 || n == 31)
        rt.console.set_soft_key(static_cast<std::size_t>(n - 30 + 11), std::move(value));
    else
        fail(Error::illegal_function_call);
}

}  // namespace qbcall::host::basic
