// How a batch run ends from outside: Ctrl-C (SIGINT), SIGTERM and the one
// time limit of --timeout, which covers the whole run (reading the program,
// compiling it, running it and writing its outputs).
//
// Before the program runs there is nothing to keep, and each of them ends
// the command at once with its message. While it runs they stop it at the
// next statement or wait (Machine::request_stop), and the run ends as any
// run ends: the final screen is shown and every output is written whole
// (the picture, the sound up to the moment it stopped, the printed pages).
// Writing them has a second or so more: past the limit, the sound still
// being written is cut where it has got to (a whole, shorter WAV file);
// three seconds past it, or at a second Ctrl-C or SIGTERM, the command ends
// at once, and the outputs not yet in place are not written at all (their
// targets are as they were). The status is 124 for the time limit, 130 for
// SIGINT and 143 for SIGTERM.
//
// A batch run without --timeout still has a limit on compiling
// (batch_compile_limit): a program that takes longer than that to compile
// is far beyond any real one, and the run stops with a message.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "host/basic/program.hpp"
#include "machine/machine.hpp"

namespace qbcall::cli {

inline constexpr std::chrono::seconds batch_compile_limit{30};

// Checks a --timeout value: the message for a bad one ("expected seconds
// > 0, got 0"), or nullopt.
std::optional<std::string> timeout_problem(const std::string& text);

class RunControl {
public:
    // For a batch run: installs the signal handlers and starts the clock of
    // the time limit (timeout_seconds 0: none). An interactive run makes
    // none (the terminal has its own handling of signals).
    RunControl(double timeout_seconds, std::string program_name);
    ~RunControl();
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // The phases of the run, in order.
    void compiling();
    void running(machine::Machine& machine);
    void writing_outputs();

    // False once the sound being written must be cut (the time limit has
    // run out, or a signal came while the outputs were written).
    static bool keep_recording();

    // When the run was ended from outside: its status and the message that
    // says so (where the program was, from `result`).
    std::optional<int> stopped_status() const;
    std::string stopped_message(const host::basic::RunResult& result) const;

private:
    void watch();
    struct Watch;
    Watch* watch_ = nullptr;
    double timeout_;
    std::string program_;
};

}  // namespace qbcall::cli
