// The public routines of datetime/, declared from the folder's table
// (datetime/routines.def); each is defined in the source file of its module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

#define QBCALL_ROUTINE(NAME, ...) void NAME(frame::CallContext& call);
#include "datetime/routines.def"
#undef QBCALL_ROUTINE

}  // namespace qbcall::routines
