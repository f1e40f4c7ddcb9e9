// The demonstration: a screen written by the library's routines.
#include "cli/commands.hpp"

namespace qbcall::cli {

void add_demo_options(CLI::App&) {}
int run_demo() { return 0; }

}  // namespace qbcall::cli
