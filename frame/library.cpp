#include "frame/library.hpp"

namespace qbcall::frame {

Library::Library(machine::Machine& machine, const Registry& registry) : machine_(&machine), registry_(&registry) {}

CallStatus Library::far_call(std::string_view name, machine::Registers& cpu) {
    const RoutineInfo* routine = registry_->find(name);
    if (routine == nullptr) return CallStatus::unknown;
    return far_call(*routine, cpu);
}

}  // namespace qbcall::frame
