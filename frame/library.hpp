// One instance of the library, loaded into one modelled machine.
//
// It holds the module data and makes the far call into a routine: it builds
// the routine's frame on the caller's stack, runs the routine and returns as
// RETF 2n does, restoring BP, DS and SS whatever the routine did.
#pragma once

#include <string>
#include <string_view>

#include "frame/module_data.hpp"
#include "frame/registry.hpp"
#include "machine/machine.hpp"

namespace qbcall::frame {

enum class CallStatus {
    done,           // the routine ran and returned
    unknown,        // no routine of that name
    not_built,      // listed, but not available in this build yet
};

class Library {
public:
    explicit Library(machine::Machine& machine, const Registry& registry = Registry::standard());

    machine::Machine& machine() { return *machine_; }
    const Registry& registry() const { return *registry_; }
    ModuleData& data() { return data_; }

    // Enters the routine with the CPU state of a far call: SS:SP addresses the
    // far return address, with the argument offsets above it. On return SP
    // has dropped the return address and the routine's arguments.
    CallStatus far_call(std::string_view name, machine::Registers& cpu);
    CallStatus far_call(const RoutineInfo& routine, machine::Registers& cpu);

private:
    machine::Machine* machine_;
    const Registry* registry_;
    ModuleData data_{};
};

}  // namespace qbcall::frame
