// Event trapping: ON TIMER(n) GOSUB and TIMER ON|OFF|STOP. The statement
// loop looks at the events between statements, as QuickBASIC's compiled
// code does, only while one is armed; a trapped event runs its handler as
// a GOSUB, and the event is held (as by TIMER STOP) until that handler
// RETURNs.
#pragma once

#include <cstddef>

#include "machine/clock.hpp"

namespace qbcall::host::basic {

struct Runtime;

struct TimerEvent {
    enum class State { off, on, stopped } state = State::off;
    bool has_handler = false;
    std::size_t handler = 0;     // statement index of the GOSUB target
    machine::MachineTime interval{0};
    machine::MachineTime due{0};  // when the next trap is due
    bool pending = false;         // came due while stopped: trapped at TIMER ON
    std::size_t running_depth = 0;  // GOSUB depth of the running handler; 0 none
};

struct Events {
    bool armed = false;  // some event is on: the statement loop checks
    TimerEvent timer;
};

// Between statements: traps an event that is due.
void check_events(Runtime& rt);

}  // namespace qbcall::host::basic
