// The public routines of window/, one source file per module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

// Module WINDOW
void MAKEWINDOW(frame::CallContext& call);

}  // namespace qbcall::routines
