/*
 * Binds an instance to its machine and registry, owning neither.
 */
#include "frame/library.hpp"

namespace qbcall::frame {

Library::Library(machine::Machine& machine, const Registry& registry)
    : machine_(&machine), registry_(&registry) {}

}  // namespace qbcall::frame
