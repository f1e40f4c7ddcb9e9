// Event trapping: ON TIMER(n) GOSUB and TIMER ON|OFF|STOP. The statement
// loop looks at the events between statements, as QuickBASIC's compiled
// code does, only while one is armed; a trapped event runs its handler as
// a GOSUB, and the event is held (as by TIMER STOP) until that handler
// RETURNs.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

#include "host/basic/run/key_traps.hpp"
#include "machine/clock.hpp"

namespace qbcall::host::basic {

struct Runtime;

struct TimerEvent {
    enum class State { off, on, stopped } state = State::off;
    bool has_handler = false;
    std::size_t handler = 0;  // statement index of the GOSUB target
    machine::MachineTime interval{0};
    machine::MachineTime due{0};    // when the next trap is due
    bool pending = false;           // came due while stopped: trapped at TIMER ON
    std::size_t running_depth = 0;  // GOSUB depth of the running handler; 0 none
};

// ON PLAY(n) GOSUB: trapped when the background queue goes from n notes
// waiting to n - 1.
struct PlayEvent {
    KeyTrap trap;  // state, handler and pending press, as a key's
    std::size_t below = 0;
};

struct Events {
    // Some event is on, or the host asks the run to stop: the statement loop
    // checks. Atomic because the host's stop sets it from another thread
    // or a signal handler (Machine::set_stop_listener); the loop's relaxed
    // load is a plain load.
    std::atomic<bool> armed{false};
    TimerEvent timer;
    KeyTraps keys;
    PlayEvent play;
    std::array<KeyTrap, 5> com{};  // ON COM(n) for COM1 to COM4 at 1 to 4
    bool trace = false;            // TRON
};

// Between statements: traps an event that is due.
void check_events(Runtime& rt);
// After an event statement: whether the statement loop must check.
void rearm_events(Runtime& rt);
// Runs a trapped event's handler as a GOSUB from where the program is;
// running_depth notes the GOSUB depth, so the event waits for its RETURN.
void run_handler(Runtime& rt, std::size_t handler, std::size_t& running_depth);
// The keys' part of check_events (keys.cpp): true when a handler was started.
bool check_key_events(Runtime& rt);
// Background music has started a note and `waiting` are left in its queue.
void note_play_event(Runtime& rt, std::size_t waiting);
// ON COM (com_files.cpp): a byte has come on a port whose trap is on.
bool check_com_events(Runtime& rt);
// TRON (device_statements.cpp): the number of a numbered line starting now.
void trace_line(Runtime& rt);

}  // namespace qbcall::host::basic
