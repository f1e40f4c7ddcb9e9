// qbcall run PROGRAM.BAS
#include <iostream>
#include <string>

#include "cli/commands.hpp"

namespace qbcall::cli {

void add_run_command(CLI::App& app) {
    auto* run = app.add_subcommand("run", "Run a QuickBASIC program that calls the library");
    static std::string program;
    run->add_option("program", program, "the .BAS file")->required();
    run->callback([] {
        std::cerr << "qbcall run: the BASIC host is not part of this build yet\n";
        throw CLI::RuntimeError(2);
    });
}

}  // namespace qbcall::cli
