/*
 * Carries the run command's environment settings and arguments over to the modelled DOS.
 * add_program_options ties the options to a ProgramOptions; after parsing, configure_program
 * merges the settings into the configuration before the machine is built, and start_program writes
 * the command tail into the built machine's memory. Both check DOS's size limits and return a
 * message when one is exceeded.
 */
#include "cli/program_options.hpp"

#include "cli/cp437.hpp"
#include "machine/dos/environment.hpp"

namespace qbcall::cli {

// CLI11 keeps references to the vectors in options, so that object must outlive the parse. Without
// allow_extra_args(false), one --env would also swallow the arguments that follow it.
void add_program_options(CLI::App& run, ProgramOptions& options) {
    run.add_option(
           "--env", options.environment,
           "add NAME=VALUE to the program's DOS environment (repeatable; the host's environment is not "
           "passed on)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    run.add_option("arguments", options.arguments,
                   "the program's command line (COMMAND$); when one begins with -, put -- before them all");
}

// config is changed as the settings are read, so after a returned message it may hold some of
// them.
std::optional<std::string> configure_program(const ProgramOptions& options, machine::MachineConfig& config) {
    Cp437Input to_cp437;
    std::size_t bytes = 4;  // the empty string, the count word and an empty program name
    for (const auto& s : config.environment) bytes += s.size() + 1;
    for (const auto& given : options.environment) {
        const auto setting = machine::dos::environment_string(to_cp437.feed(given));
        if (!setting) return "--env wants NAME=VALUE, not " + given;
        // The name keeps its '=', so that A= does not match AB=1. The setting must contain one:
        // otherwise npos + 1 wraps to 0 and the empty name would match every string.
        const std::string name = setting->substr(0, setting->find('=') + 1);
        // A later setting replaces an earlier one and its bytes: A=1 counts 4 with its terminator,
        // and a following A=22 takes those 4 off and adds 5.
        std::erase_if(config.environment, [&](const std::string& s) {
            if (!s.starts_with(name)) return false;
            bytes -= s.size() + 1;
            return true;
        });
        config.environment.push_back(*setting);
        bytes += setting->size() + 1;
    }
    if (bytes > machine::dos::environment_bytes)
        return "--env: the environment holds " + std::to_string(bytes) + " bytes; DOS's block has room for " +
               std::to_string(machine::dos::environment_bytes);
    return std::nullopt;
}

std::optional<std::string> start_program(const ProgramOptions& options, machine::Machine& machine) {
    Cp437Input to_cp437;
    std::string tail;
    // Each argument brings its own leading blank, which counts towards the limit: A and BC make a
    // tail of 5 characters.
    for (const auto& a : options.arguments) tail += " " + to_cp437.feed(a);
    if (tail.size() > machine::dos::most_command_tail)
        return "the arguments after the program make a command line of " + std::to_string(tail.size()) +
               " characters; DOS passes at most " + std::to_string(machine::dos::most_command_tail);
    machine::dos::write_command_tail(machine.memory(), tail);
    return std::nullopt;
}

}  // namespace qbcall::cli
