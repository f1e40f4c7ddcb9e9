// The public routines of window/, one source file per module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

// Module WINDOW
void MAKEWINDOW(frame::CallContext& call);

// Module MPRINT
void MWINDOW(frame::CallContext& call);
void MPRINT(frame::CallContext& call);
void MPRINTC(frame::CallContext& call);
void MINSCHR(frame::CallContext& call);
void MDELCHR(frame::CallContext& call);

}  // namespace qbcall::routines
