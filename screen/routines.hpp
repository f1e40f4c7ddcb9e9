// The public routines of screen/, one source file per module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

// Module QPRINT
void QPRINT(frame::CallContext& call);
// Module XQPRINT
void XQPRINT(frame::CallContext& call);
void XQPRINTD(frame::CallContext& call);
// Module ATTR
void CALCATTR(frame::CallContext& call);
// Module RECOLOR
void RECOLOR(frame::CallContext& call);
// Module CRT
void GETCRT(frame::CallContext& call);
// Module SCREEN
void SCRSAVE(frame::CallContext& call);
void SCRREST(frame::CallContext& call);
void SCRSAVEP(frame::CallContext& call);
void SCRRESTP(frame::CallContext& call);
void SCRSAVEPD(frame::CallContext& call);
void SCRRESTPD(frame::CallContext& call);
// Module SCREEN2
void GETSCREEN(frame::CallContext& call);
void PUTSCREEN(frame::CallContext& call);
// Module IDCHR
void INSCHR(frame::CallContext& call);
void DELCHR(frame::CallContext& call);

}  // namespace qbcall::routines
