// SHELL: the command interpreter a program starts, inside the machine.
//
// SHELL "line" runs the line as COMMAND /C does, SHELL alone the
// interpreter's prompt on the screen until EXIT. The interpreter is the
// machine's own (machine/dos/command_shell): every name goes through the
// machine's drives and nothing outside the machine is started, so no host
// file or host program can be reached. COMSPEC names it, as DOS's EXEC
// finds it: a COMSPEC naming another file (a program for the processor the
// model does not have) is "File not found" (53), as DOS fails the EXEC.
//
// DATE and TIME typed there set the machine's clock, which DATE$, TIME$ and
// TIMER then read.
//
// What DOS keeps for the program while the interpreter runs: its open
// files (the buffered output written out first, so the commands see the
// files as the program left them), its screen, and its environment, of
// which the interpreter works on a copy (a SET there is gone when SHELL
// returns).
//
// A .BAS program the interpreter finds on the drives runs in the same
// machine as a compiled program would, with its own variables, files and
// environment, and the interpreter goes on when it ends. The caller's data
// segment (its variables, strings, stack and file buffers) is saved for the
// while in a block of DOS's memory, as the resident program's memory would
// be held, and put back when the program returns; a machine without 64 KiB
// free for it gives "Out of memory" (7), which also bounds how deep SHELLs
// nest. A fault of the program run (a syntax or run-time error) is shown on
// the screen as a compiled program shows it, and the interpreter goes on; a
// run the host ends (the key script used up, a time limit, Ctrl-Break) ends
// the caller's run too.
#include "host/basic/code/shell_statements.hpp"

#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

#include "host/source_files.hpp"
#include "machine/bios_keyboard.hpp"
#include "machine/calendar.hpp"
#include "machine/dos/command_shell.hpp"
#include "machine/dos/dos.hpp"
#include "machine/dos/environment.hpp"
#include "machine/dos/names.hpp"
#include "machine/machine.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::host::basic {

namespace {

namespace dos = machine::dos;

constexpr std::uint16_t psp_segment = 0x0F00;
constexpr std::size_t psp_bytes = 0x100;

// Bytes of the modelled memory from segment:0, kept aside and put back.
std::vector<std::uint8_t> save_bytes(const machine::Memory& memory, std::uint16_t segment, std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    memory.read_block(segment, 0, bytes);
    return bytes;
}

// The interpreter COMSPEC names: the machine's own COMMAND.COM, wherever
// it is said to be; none, the default one.
void check_comspec(const machine::Memory& memory) {
    for (const std::string& s : dos::read_environment(memory)) {
        if (dos::to_upper(s.substr(0, s.find('='))) != "COMSPEC") continue;
        std::string value = dos::to_upper(s.substr(s.find('=') + 1));
        const auto slash = value.find_last_of("\\/:");
        if (slash != std::string::npos) value.erase(0, slash + 1);
        while (!value.empty() && value.back() == ' ') value.pop_back();
        if (value != "COMMAND.COM" && value != "COMMAND") fail(Error::file_not_found);
        return;
    }
}

// A .BAS program the interpreter runs: the caller's data segment saved in
// a DOS block around it.
bool run_program_file(Runtime& rt, const std::string& name, const std::string& tail) {
    if (!rt.run_nested) return false;  // a run-time with no compiler behind it
    machine::Machine& m = *rt.machine;
    std::optional<IncludedFile> file;
    try {
        file = read_dos_source(m, name);
    } catch (const IncludeError& e) {
        rt.console.begin_output();
        rt.console.put(name + ": " + e.what());
        rt.console.newline();
        rt.console.end_output();
        return true;
    }
    if (!file) return false;

    dos::MemoryArena& arena = m.dos().memory_arena();
    const auto block = arena.allocate(0x1000);  // 64 KiB in paragraphs
    if (!block) fail(Error::out_of_memory);
    const std::uint16_t segment = rt.segment;
    std::vector<std::uint8_t> bytes(0x10000);
    m.memory().read_block(segment, 0, bytes);
    m.memory().write_block(*block, 0, bytes);
    const host::DataSegment saved = *rt.ds;
    const auto psp = save_bytes(m.memory(), psp_segment, psp_bytes);
    auto environment = dos::read_environment(m.memory());
    const std::string shell_name = dos::environment_program(m.memory());
    (void)dos::write_environment(m.memory(), environment, name);
    dos::write_command_tail(m.memory(), tail.empty() ? std::string() : " " + tail);

    // Whatever way the program ends, the caller gets its segment back.
    struct Restore {
        Runtime& rt;
        std::uint16_t block;
        const host::DataSegment& saved;
        const std::vector<std::uint8_t>& psp;
        const std::vector<std::string>& environment;
        const std::string& shell_name;
        ~Restore() {
            machine::Machine& m = *rt.machine;
            std::vector<std::uint8_t> bytes(0x10000);
            m.memory().read_block(block, 0, bytes);
            m.memory().write_block(rt.segment, 0, bytes);
            (void)m.dos().memory_arena().free(block);
            *rt.ds = saved;
            m.memory().write_block(psp_segment, 0, psp);
            (void)dos::write_environment(m.memory(), environment, shell_name);
            m.set_stop_listener(&rt.events.armed);
            if (m.stop_requested()) rt.events.armed = true;
        }
    } restore{rt, *block, saved, psp, environment, shell_name};

    rt.ds->clear_from(rt.program->data_start);
    rt.run_nested(rt, file->text, name);
    return true;
}

}  // namespace

void ShellStmt::exec(Runtime& rt) {
    std::optional<std::string> line;
    if (command) line = command->str(rt);
    machine::Machine& m = *rt.machine;
    check_comspec(m.memory());
    rt.files.flush();
    // The interpreter's environment is a copy: what it sets is gone after.
    const auto environment = dos::read_environment(m.memory());
    const std::string program_name = dos::environment_program(m.memory());
    const auto psp = save_bytes(m.memory(), psp_segment, psp_bytes);
    struct Restore {
        machine::Machine& m;
        const std::vector<std::string>& environment;
        const std::string& program_name;
        const std::vector<std::uint8_t>& psp;
        ~Restore() {
            m.memory().write_block(psp_segment, 0, psp);
            (void)dos::write_environment(m.memory(), environment, program_name);
        }
    } restore{m, environment, program_name, psp};

    dos::CommandShell::Hooks hooks;
    hooks.run_basic = [&rt](const std::string& program, const std::string& tail) {
        return run_program_file(rt, program, tail);
    };
    hooks.clear_screen = [&rt] { rt.console.cls(Console::Clear::screen); };
    // DATE and TIME set the machine's clock: its date, and the BIOS's tick
    // count through its time-of-day service.
    hooks.set_clock = [&m](std::time_t t) {
        std::tm tm{};
        if (::localtime_r(&t, &tm) == nullptr) return;
        m.set_date(machine::calendar::days_from_civil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
        const auto seconds = static_cast<std::uint64_t>(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
        const auto ticks = static_cast<std::uint32_t>(seconds * 1'193'180 / 65'536);
        machine::Registers r;
        r.set_ah(0x01);
        r.cx = static_cast<std::uint16_t>(ticks >> 16);
        r.dx = static_cast<std::uint16_t>(ticks);
        m.interrupt(0x1A, r);
    };
    dos::CommandShell shell(m, std::move(hooks));
    if (line)
        shell.run(*line);
    else
        shell.interact();
}

}  // namespace qbcall::host::basic
