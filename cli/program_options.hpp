// The run command's options for what DOS hands the program: the command
// line after the program's name and the environment.
//
//   qbcall run PROG.BAS [--env NAME=VALUE ...] [ARGUMENT ...]
//   qbcall run PROG.BAS [options] -- ARGUMENT ...   (arguments beginning with -)
//       the arguments become the program's command line (COMMAND$), joined
//       by blanks as COMMAND.COM passes them, in code page 437; --env
//       (repeatable) adds a variable to the program's environment, which
//       otherwise holds only COMSPEC, PATH and PROMPT: the host's own
//       environment is never copied in.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.hpp"

namespace qbcall::cli {

struct ProgramOptions {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

void add_program_options(CLI::App& run, ProgramOptions& options);

// Before the machine is built: the environment. Returns the message for a
// bad option, naming it.
std::optional<std::string> configure_program(const ProgramOptions& options, machine::MachineConfig& config);

// Once it is built: the command line in the program segment prefix.
// Returns the message for one too long for DOS.
std::optional<std::string> start_program(const ProgramOptions& options, machine::Machine& machine);

}  // namespace qbcall::cli
