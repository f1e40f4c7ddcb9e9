// The public routines of bits/, one source file per module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

// Module ADDMATI
void ADDMATI(frame::CallContext& call);
// Module SETMATI
void SETMATI(frame::CallContext& call);
// Module BLOCK
void BLOCKMOVE(frame::CallContext& call);
// Module DATASEG
void DATASEG(frame::CallContext& call);
// Module LROTATE
void LROTATE(frame::CallContext& call);
// Module RROTATE
void RROTATE(frame::CallContext& call);
// Module SHIFT
void SHIFTL(frame::CallContext& call);
void SHIFTR(frame::CallContext& call);
// Module MULTI
void MULTIAND(frame::CallContext& call);
void MULTIOR(frame::CallContext& call);
void MULTIXOR(frame::CallContext& call);
// Module READBITF
void READBITF(frame::CallContext& call);
// Module WRITBITF
void WRITEBITF(frame::CallContext& call);

}  // namespace qbcall::routines
