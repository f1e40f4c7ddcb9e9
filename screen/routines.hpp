// The public routines of screen/, one source file per module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

// Module QPRINT
void QPRINT(frame::CallContext& call);
// Module XQPRINT
void XQPRINT(frame::CallContext& call);
void XQPRINTD(frame::CallContext& call);

}  // namespace qbcall::routines
