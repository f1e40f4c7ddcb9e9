// The commands' table.

#include <array>
#include <cmath>
#include <ctime>
#include <thread>

#include "host/basic/code/graphics_statements.hpp"
#include "host/basic/code/language.hpp"
#include "host/basic/code/memory.hpp"
#include "host/basic/code/nodes.hpp"

namespace qbcall::host::basic {

namespace {

using Args = std::vector<NodePtr>;

std::int32_t arg_or(Runtime& rt, const Args& args, std::size_t k, std::int32_t fallback) {
    return k < args.size() && args[k] ? args[k]->whole(rt) : fallback;
}

// SLEEP n: n seconds of the machine's clock, counted in ticks, or less when
// a key is typed (it stays in the buffer for the program to read). The
// keys at hand are those already in the buffer and, on the host's clock,
// what the person typed meanwhile; a batch run's scripted keys are kept for
// the reads that want them. Ctrl-Break ends the wait and the program.
void sleep_seconds(Runtime& rt, std::int32_t seconds) {
    auto& m = *rt.machine;
    const double ticks = std::round(seconds * machine::timing::ticks_per_second);
    const bool live = m.clock().mode() == machine::ClockMode::host_time;
    // Each pass looks at the keyboard and the tick count, as BIOS services do.
    constexpr machine::MachineTime poll{2 * machine::timing::cost::interrupt};
    std::uint32_t last = m.clock().observe_ticks();
    double elapsed = 0;  // summed a reading at a time, so a wait may pass several midnights
    while (elapsed < ticks) {
        m.check_break();
        if (m.keyboard().pending() > 0 || (live && m.keyboard().peek_key())) return;
        const std::uint32_t now = m.clock().observe_ticks();
        elapsed += machine::timing::elapsed_ticks(last, now);
        last = now;
        // Nothing else to do until the next tick: the polls that find
        // nothing new pass in one step.
        if (elapsed < ticks) m.clock().poll_until_next_tick(poll);
    }
}

// SLEEP without a length (or 0): until a key is typed, which stays in the
// buffer for the program to read, or a trapped key comes. Ctrl-Break ends
// the wait and the program; a batch run past its key script ends there, as
// one that polls the keyboard on and on.
void sleep_for_key(Runtime& rt) {
    auto& m = *rt.machine;
    const bool live = m.clock().mode() == machine::ClockMode::host_time;
    for (;;) {
        m.check_break();
        if (rt.console.key_waiting() || m.keyboard().peek_key() || rt.events.keys.any_pending()) return;
        if (live) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// WAIT port, and [, xor]: reads the port until (value XOR xor) AND and is
// not 0. A port whose awaited bits never come is a wait the machine cannot
// end: a batch run's port watchdog, told the bits awaited, stops it after
// its limit of reads or machine time, naming the port; interactively it goes
// on until Ctrl-Break.
void wait_port(Runtime& rt, const Args& args) {
    const std::int32_t port = args[0]->whole(rt);
    const std::int32_t mask = args[1]->whole(rt);
    const std::int32_t flip = arg_or(rt, args, 2, 0);
    if (port < 0 || port > 65535 || mask < 0 || mask > 255 || flip < 0 || flip > 255)
        fail(Error::illegal_function_call);
    auto& m = *rt.machine;
    auto& watchdog = m.ports().watchdog();
    watchdog.await(static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(mask));
    for (std::uint32_t reads = 0;; ++reads) {
        if ((reads & 0xFFF) == 0) m.check_break();
        if (((m.in(static_cast<std::uint16_t>(port)) ^ flip) & mask) != 0) break;
    }
    watchdog.wrote();  // the wait ended: what follows is a run of its own
}

}  // namespace

const CommandRun command_CLS = [](Runtime& rt, const Args& args) {
    const std::int32_t what = arg_or(rt, args, 0, 1);
    if (what < 0 || what > 2) fail(Error::illegal_function_call);
    if (rt.graphics.mode()) return graphics_cls(rt, args.empty() || !args[0] ? -1 : what);
    rt.console.cls(what == 0   ? Console::Clear::screen
                   : what == 2 ? Console::Clear::viewport
                               : Console::Clear::default_);
};

const CommandRun command_LOCATE = [](Runtime& rt, const Args& args) {
    Console& c = rt.console;
    c.begin_output();
    const std::int32_t row = arg_or(rt, args, 0, c.row());
    const std::int32_t col = arg_or(rt, args, 1, c.column());
    if (row < 1 || row > c.rows() || col < 1 || col > c.width()) fail(Error::illegal_function_call);
    // Outside the text viewport only the key line's row can be reached.
    if ((row < c.view_top() || row > c.view_bottom()) && row != c.rows()) fail(Error::illegal_function_call);
    if (args.size() > 2 && args[2]) c.set_cursor_visible(args[2]->whole(rt) != 0);
    if (args.size() > 3 && args[3]) {
        // The cursor's scan lines, start and stop, 0 to 31; stop defaults to start.
        const std::int32_t start = args[3]->whole(rt);
        const std::int32_t stop = arg_or(rt, args, 4, start);
        if (start < 0 || start > 31 || stop < 0 || stop > 31) fail(Error::illegal_function_call);
        c.set_cursor_shape(static_cast<std::uint8_t>(start), static_cast<std::uint8_t>(stop));
    } else if (args.size() > 4 && args[4]) {
        fail(Error::illegal_function_call);
    }
    c.locate(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(col));
};

const CommandRun command_COLOR = [](Runtime& rt, const Args& args) {
    if (rt.graphics.mode()) return graphics_color(rt, args);
    const std::int32_t fg = arg_or(rt, args, 0, -1);
    const std::int32_t bg = arg_or(rt, args, 1, -1);
    const std::int32_t border = arg_or(rt, args, 2, -1);
    if (fg < -1 || fg > 31 || bg < -1 || bg > 15 || border < -1 || border > 15)
        fail(Error::illegal_function_call);
    rt.console.color(fg, bg);
    if (border >= 0) {
        // The overscan colour, through the BIOS into the colour-select register.
        machine::Registers regs;
        regs.ax = 0x0B00;
        regs.bx = static_cast<std::uint16_t>(border);
        rt.machine->interrupt(0x10, regs);
    }
};

const CommandRun command_RANDOMIZE = [](Runtime& rt, const Args& args) {
    // Without a seed, the machine's tick count, not the host's clock.
    const std::int32_t seed =
        arg_or(rt, args, 0, static_cast<std::int32_t>(rt.machine->clock().observe_ticks()));
    rt.rnd_seed = (rt.rnd_seed & 0xFF) | ((static_cast<std::uint32_t>(seed) & 0xFFFF) << 8);
};

const CommandRun command_SLEEP = [](Runtime& rt, const Args& args) {
    const std::int32_t seconds = arg_or(rt, args, 0, 0);
    if (seconds <= 0)
        sleep_for_key(rt);
    else
        sleep_seconds(rt, seconds);
};

const CommandRun command_POKE = [](Runtime& rt, const Args& args) {
    const std::int32_t address = args[0]->whole(rt);
    const std::int32_t value = args[1]->whole(rt);
    if (address < -32768 || address > 65535 || value < 0 || value > 255) fail(Error::illegal_function_call);
    rt.machine->poke(rt.def_seg, static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(value));
};

const CommandRun command_WAIT = wait_port;

const CommandRun command_OUT = [](Runtime& rt, const Args& args) {
    const std::int32_t port = args[0]->whole(rt);
    const std::int32_t value = args[1]->whole(rt);
    if (port < 0 || port > 65535 || value < 0 || value > 255) fail(Error::illegal_function_call);
    rt.machine->out(static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(value));
};

}  // namespace qbcall::host::basic
