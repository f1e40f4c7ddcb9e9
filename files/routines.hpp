// The public routines of files/, declared from the folder's table
// (files/routines.def); each is defined in the source file of its module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

#define QBCALL_ROUTINE(NAME, ...) void NAME(frame::CallContext& call);
#include "files/routines.def"
#undef QBCALL_ROUTINE

}  // namespace qbcall::routines
