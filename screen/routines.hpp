// The public routines of screen/, declared from the folder's table
// (screen/routines.def); each is defined in the source file of its module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

#define QBCALL_ROUTINE(NAME, ...) void NAME(frame::CallContext& call);
#include "screen/routines.def"
#undef QBCALL_ROUTINE

}  // namespace qbcall::routines
