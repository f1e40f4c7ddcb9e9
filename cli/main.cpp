// qbcall: the command-line tool around the library.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>

#include "cli/commands.hpp"

namespace {

// The command-line library makes its static validators before main runs. A
// host so short of memory (ulimit -v) that one of those allocations fails
// cannot even make the exception that says so, and the C++ run time
// terminates: the command still ends with a message and its status for a
// host failure, not an abort. Installed ahead of every other static object,
// and only until main starts (where bad_alloc is caught as it should be).
[[noreturn]] void terminate_for_want_of_memory() {
    static constexpr char message[] = "qbcall: out of memory\n";
    (void)!::write(2, message, sizeof message - 1);
    ::_exit(qbcall::cli::exit_status::host_failure);
}

struct StartupTerminate {
    std::terminate_handler previous = std::set_terminate(terminate_for_want_of_memory);
};
__attribute__((init_priority(101))) const StartupTerminate startup_terminate;

}  // namespace

int main(int argc, char** argv) {
    std::set_terminate(startup_terminate.previous);
    // Named, so that Usage shows the command and not the path it was run by.
    CLI::App app{"qbcall: routines that QuickBASIC programs CALL, on a modelled IBM PC", "qbcall"};
    app.set_version_flag("-V,--version", std::string("qbcall ") + QBCALL_VERSION);
    app.footer(qbcall::cli::exit_status_help);
    app.require_subcommand(0, 1);
    int status = 0;
    qbcall::cli::add_demo_options(app);
    qbcall::cli::add_routines_command(app);
    qbcall::cli::add_run_command(app, status);
    qbcall::cli::add_record_command(app, status);
    CLI::App* help = app.add_subcommand("help", "Print this help message and exit");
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
        // line is status 2, whatever was wrong with it. The message names the
        // command (and the subcommand) it comes from, as every other does.
        std::string who = "qbcall";
        for (const CLI::App* sub : app.get_subcommands()) who += " " + sub->get_name();
        // A value the option refuses is said in one line; anything else
        // points at the help.
        std::cerr << who << ": " << e.what() << "\n";
        if (dynamic_cast<const CLI::ValidationError*>(&e) == nullptr)
            std::cerr << "Run with --help for more information.\n";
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
    if (help->parsed()) {
        std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
        return 0;
    }
    const int result = app.get_subcommands().empty() ? qbcall::cli::run_demo() : status;
    // The command ends here without taking its command-line parser apart
    // (some hundreds of strings, vectors and functions, a tenth of a short
    // run's start-up): the end of the process frees them. std::exit still
    // flushes the output streams.
    std::exit(result);
}
