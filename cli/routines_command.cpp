// qbcall routines: the registry, one line a routine.
#include <fmt/core.h>

#include <memory>

#include "cli/commands.hpp"
#include "cli/routine_docs.hpp"
#include "frame/registry.hpp"
#include "routines/registry.hpp"

namespace qbcall::cli {

void add_routines_command(CLI::App& app) {
    auto* cmd = app.add_subcommand("routines", "List the library's routines with their argument counts");
    struct Texts {
        bool declare = false, manual = false, c_header = false;
    };
    // The flags are bound to these fields by reference and are set during parsing, after this
    // function has returned. The callback's copy of the pointer keeps them alive; a local struct
    // would be gone by then.
    auto texts = std::make_shared<Texts>();
    auto* declare = cmd->add_flag("--declare", texts->declare,
                                  "Print the BASIC DECLARE line of every routine (examples/qblib.bi)");
    auto* manual =
        cmd->add_flag("--manual", texts->manual, "Print the reference manual in Markdown (docs/routines.md)");
    auto* c_header =
        cmd->add_flag("--c-header", texts->c_header, "Print the C declarations of the exported routines");
    // An exclusion works in both directions, so these three pairs cover all combinations: at most
    // one flag is set when the callback runs, and the order of its tests does not matter.
    declare->excludes(manual)->excludes(c_header);
    manual->excludes(c_header);
    cmd->callback([texts] {
        const auto& registry = routines::registry();
        // The text goes in as an argument, not as the format string, because the C header holds
        // braces. No newline is added, so redirected output equals the generated text exactly.
        if (texts->declare) return fmt::print("{}", basic_include_file(registry));
        if (texts->manual) return fmt::print("{}", reference_manual(registry));
        if (texts->c_header) return fmt::print("{}", c_declarations(registry));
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
