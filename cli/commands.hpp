// The subcommands of the qbcall tool. Each adds itself to the application.
#pragma once

#include <CLI/CLI.hpp>

namespace qbcall::cli {

// The demonstration, the default when no subcommand is given.
void add_demo_options(CLI::App& app);
int run_demo();

void add_routines_command(CLI::App& app);
void add_run_command(CLI::App& app);

}  // namespace qbcall::cli
