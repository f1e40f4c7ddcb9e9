// qbcall: the command-line tool around the library.
#include <exception>
#include <iostream>
#include <new>

#include "cli/commands.hpp"

int main(int argc, char** argv) {
    CLI::App app{"qbcall: routines that QuickBASIC programs CALL, on a modelled IBM PC"};
    app.set_version_flag("--version", std::string("qbcall ") + QBCALL_VERSION);
    app.footer(qbcall::cli::exit_status_help);
    app.require_subcommand(0, 1);
    int status = 0;
    qbcall::cli::add_demo_options(app);
    qbcall::cli::add_routines_command(app);
    qbcall::cli::add_run_command(app, status);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // CLI11's own codes (106, 109, ...) are its business: a bad command
        // line is status 2, whatever was wrong with it.
        app.exit(e);
        return qbcall::cli::exit_status::usage;
    } catch (const std::bad_alloc&) {
        // A host with too little memory (ulimit -v) ends the run with a
        // message, not an abort.
        std::cerr << "qbcall: out of memory\n";
        return qbcall::cli::exit_status::host_failure;
    } catch (const std::exception& e) {
        // Likewise a host that refuses what the command needs, such as a
        // descriptor for the character set conversion (ulimit -n).
        std::cerr << "qbcall: " << e.what() << "\n";
        return qbcall::cli::exit_status::host_failure;
    }
    if (app.get_subcommands().empty()) return qbcall::cli::run_demo();
    return status;
}
