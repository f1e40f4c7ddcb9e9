// A BASIC program run on a machine of its own, kept after the run so that a
// test can look at its memory, its card and its screen.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/caller.hpp"
#include "machine/machine.hpp"
#include "routines/registry.hpp"

namespace qbcall::testing_support {

struct Run {
    std::unique_ptr<machine::Machine> machine;
    std::unique_ptr<frame::Library> library;
    std::unique_ptr<host::Caller> caller;
    host::basic::RunResult result;
};

inline Run run(const std::string& source, machine::MachineConfig config = {}) {
    Run r;
    r.machine = std::make_unique<machine::Machine>(std::move(config));
    r.library = std::make_unique<frame::Library>(*r.machine, routines::registry());
    r.caller = std::make_unique<host::Caller>(*r.library);
    r.result = host::basic::run_source(*r.caller, source, "T.BAS", {});
    return r;
}

}  // namespace qbcall::testing_support
