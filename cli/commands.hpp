// The subcommands of the qbcall tool. Each adds itself to the application.
#pragma once

#include <CLI/CLI.hpp>

namespace qbcall::cli {

// What the command's exit status means.
namespace exit_status {
inline constexpr int ended = 0;          // the program ran to its end
inline constexpr int program_error = 1;  // a syntax or run-time error of the program
inline constexpr int usage = 2;          // a bad command line, or a file that cannot be read
inline constexpr int host_failure = 2;   // the host ran out of memory or refused a resource
inline constexpr int timed_out = 124;    // --timeout ran out before the program ended
inline constexpr int interrupted = 130;  // Ctrl-C (or Ctrl-Break), or SIGINT
inline constexpr int terminated = 143;   // SIGTERM, in a batch run
}  // namespace exit_status

inline constexpr const char* exit_status_help =
    "Exit status: 0 the program ended; 1 a program error (syntax or run time);\n"
    "2 a bad command line, a file that cannot be read or a host out of resources;\n"
    "124 --timeout ran out; "
    "130 interrupted (Ctrl-C); 143 a batch run ended by SIGTERM.";

// The demonstration, the default when no subcommand is given.
void add_demo_options(CLI::App& app);
int run_demo();

void add_routines_command(CLI::App& app);
// `status` receives the run's exit status.
void add_run_command(CLI::App& app, int& status);
// `qbcall record PROG.BAS --to SESSION.keys`: an interactive run that saves
// the keys typed, with the pauses between them.
void add_record_command(CLI::App& app, int& status);

}  // namespace qbcall::cli
