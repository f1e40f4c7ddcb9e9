// A BASIC program run on a given machine with a key script, for the tests of
// the screen, keys, events and sound: its result and the displayed rows.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/key_script.hpp"
#include "routines/registry.hpp"

namespace qbcall::testing_support {

struct ProgramRun {
    host::basic::RunResult result;
    std::vector<std::string> rows;  // the displayed page's 25 rows
    // The rows down to the last one that is not blank, joined by \n.
    std::string screen() const {
        std::size_t last = rows.size();
        while (last > 0 && rows[last - 1].empty()) --last;
        std::string out;
        for (std::size_t i = 0; i < last; ++i) out += (i ? "\n" : "") + rows[i];
        return out;
    }
};

inline ProgramRun run_with_keys(machine::Machine& m, std::string_view source, std::string_view keys = {}) {
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(host::parse_key_script(keys)));
    ProgramRun out{host::basic::run_source(caller, source, "T.BAS", {}), {}};
    out.rows = host::basic::screen_rows(m);
    return out;
}

}  // namespace qbcall::testing_support
