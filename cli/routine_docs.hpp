// Texts made from the registry: the BASIC include file with a DECLARE for
// every routine, the reference manual (docs/routines.md) and the C
// declarations of the exported routines (api/include/qbcall/routines.h).
// The checked-in copies are compared with these by the tests, so they
// cannot drift from the routine tables.
#pragma once

#include <string>

#include "frame/registry.hpp"

namespace qbcall::cli {

// "DECLARE SUB QPRINT (text$, row%, column%)"
std::string declare_line(const frame::RoutineInfo& routine);
// "CALL QPRINT(text$, row%, column%)"
std::string call_line(const frame::RoutineInfo& routine);

std::string basic_include_file(const frame::Registry& registry);
std::string reference_manual(const frame::Registry& registry);
std::string c_declarations(const frame::Registry& registry);

}  // namespace qbcall::cli
