// The statements and functions of sound: SOUND, PLAY, BEEP, PLAY(n),
// VARPTR$, ON PLAY and PLAY ON/OFF/STOP (the music itself is run/sound.cpp).
#include "host/basic/code/language.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/code/trap_statements.hpp"
#include "host/basic/run/sound.hpp"

namespace qbcall::host::basic {

const CommandRun command_SOUND = [](Runtime& rt, const std::vector<NodePtr>& a) {
    const double f = a[0]->real(rt);
    sound(rt, f, a[1]->real(rt));
};

const CommandRun command_PLAY = [](Runtime& rt, const std::vector<NodePtr>& a) {
    play_music(rt, a[0]->str(rt));
};

const CommandRun command_BEEP = [](Runtime& rt, const std::vector<NodePtr>&) { beep(rt); };

// PLAY(n): the notes waiting in the background queue (n is not used).
const BuiltinCode builtin_PLAY{.whole = [](Runtime& rt, BuiltinCall& c) -> std::int32_t {
    (void)c.args[0]->whole(rt);
    return static_cast<std::int32_t>(notes_waiting(rt));
}};

// VARPTR$(variable): the variable's type (2 INTEGER, 3 STRING, 4 SINGLE,
// 8 DOUBLE, 20 LONG) and its offset in DGROUP, low byte first, the form
// PLAY's "X" and "=" read.
const BuiltinCode builtin_VARPTR_S{.str = [](Runtime& rt, BuiltinCall& c) {
    const std::uint16_t offset = c.refs[0]->address(rt);
    const std::uint8_t type = varptr_type(c.refs[0]->type);
    return std::string{static_cast<char>(type), static_cast<char>(offset & 0xFF),
                       static_cast<char>(offset >> 8)};
}};

// ON PLAY(n): n from 1 to 32 notes.
void OnPlay::exec(Runtime& rt) {
    const std::int32_t n = notes->whole(rt);
    if (n < 1 || n > static_cast<std::int32_t>(Music::queue_capacity)) fail(Error::illegal_function_call);
    PlayEvent& p = rt.events.play;
    p.trap.has_handler = true;
    p.trap.handler = target;
    p.below = static_cast<std::size_t>(n);
    rearm_events(rt);
}

void PlaySwitch::exec(Runtime& rt) {
    KeyTrap& t = rt.events.play.trap;
    if (state == KeyTrap::State::off) t.pending = false;
    t.state = state;
    rearm_events(rt);
}

}  // namespace qbcall::host::basic
