// The BASIC host's front door: compile a program's text and run it on a
// caller's data segment, with every fault of the program turned into a
// report (nothing a program does can end the process).
//
//   machine::Machine m;  frame::Library lib(m, routines::registry());  host::Caller caller(lib);
//   auto result = basic::run_source(caller, "PRINT 1 + 1", "DEMO.BAS", {});
//   // result.status == RunStatus::ended; the screen shows " 2"
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frame/registry.hpp"
#include "host/basic/lang/tokens.hpp"
#include "host/basic/run/run.hpp"
#include "host/caller.hpp"

namespace qbcall::host::basic {

// Compiles; throws SyntaxError. Variables start at data_start in the data
// segment, which must be the heap's first free byte when the program runs.
std::unique_ptr<Program> compile(std::string_view source, const std::string& file_name,
                                 const IncludeLoader& loader, const frame::Registry& registry,
                                 std::uint16_t data_start);

enum class RunStatus {
    ended,
    syntax_error,
    runtime_error,
    call_error,
    keyboard_exhausted,
    keys_used_up,  // polled the keyboard on and on after the key script ran out: a normal end
    mouse_exhausted,
    interrupted,      // Ctrl-Break (machine::BreakRequested)
    endless_wait,     // a poll the machine can never end (machine::EndlessWait)
    statement_limit,  // RunLimits::statements ran out
    stopped,          // the host ended the run from outside (machine::RunStopped)
};

// Bounds of a run, for hosts that must end whatever the program does.
struct RunLimits {
    std::uint64_t statements = 0;  // statements executed before the run stops; 0 = no limit
};

struct RunResult {
    RunStatus status = RunStatus::ended;
    int code = 0;         // the BASIC error number of a runtime error
    std::string message;  // BASIC's wording
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::optional<std::string> source_line;  // the text of that line, in code page 437
    // One line for the user, where the fault is and what it is, alike for
    // faults found before the run and during it: "PROG.BAS:3:7: Expected:
    // THEN", "PROG.BAS:12:5: Division by zero (error 11)".
    std::string describe() const;
};

// The text of line `line` (from 1) of a source, without its line end;
// nullopt past the last line.
std::optional<std::string> line_of(std::string_view text, std::uint32_t line);

// A host out of memory (std::bad_alloc) is no fault of the program: it is
// never reported as a BASIC error, never trapped by ON ERROR, and leaves
// compile, run_source and run_program as the exception it is.
RunResult run_source(host::Caller& caller, std::string_view source, const std::string& file_name,
                     const IncludeLoader& loader, const RunLimits& limits = {});
RunResult run_program(host::Caller& caller, const Program& program, const RunLimits& limits = {});

}  // namespace qbcall::host::basic
