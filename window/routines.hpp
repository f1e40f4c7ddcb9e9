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

// Modules XMPRINT, DMPRINT, BKSPACE, BKSCROLL, CLREOL, SCROLL
void XMPRINT(frame::CallContext& call);
void DMPRINT(frame::CallContext& call);
void BKSPACE(frame::CallContext& call);
void BKSCROLL(frame::CallContext& call);
void CLREOL(frame::CallContext& call);
void SCROLL(frame::CallContext& call);

// Module POINT
void SETPOINT(frame::CallContext& call);
void RESETPOINT(frame::CallContext& call);
void TESTPOINT(frame::CallContext& call);

}  // namespace qbcall::routines
