// qbcall routines: the registry, one line a routine.
#include <fmt/core.h>

#include "cli/commands.hpp"
#include "frame/registry.hpp"

namespace qbcall::cli {

void add_routines_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("routines", "List the library's routines with their argument counts");
    cmd->callback([] {
        const auto& registry = frame::Registry::standard();
        std::size_t built = 0;
        fmt::print("{:<12} {:>4}  {:<9} {:<9} {}\n", "ROUTINE", "ARGS", "MODULE", "FOLDER", "STATE");
        for (const auto& r : registry.all()) {
            if (r.built()) ++built;
            fmt::print("{:<12} {:>4}  {:<9} {:<9} {}\n", r.name, r.arg_count, r.module, r.folder,
                       r.built() ? "built" : "not yet");
        }
        fmt::print("{} routines, {} built\n", registry.all().size(), built);
    });
}

}  // namespace qbcall::cli
