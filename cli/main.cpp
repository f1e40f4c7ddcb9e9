// qbcall: the command-line tool around the library.
#include <exception>
#include <iostream>

#include "cli/commands.hpp"

int main(int argc, char** argv) {
    CLI::App app{"qbcall: routines that QuickBASIC programs CALL, on a modelled IBM PC"};
    app.require_subcommand(0, 1);
    qbcall::cli::add_demo_options(app);
    qbcall::cli::add_routines_command(app);
    qbcall::cli::add_run_command(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    if (app.get_subcommands().empty()) return qbcall::cli::run_demo();
    return 0;
}
