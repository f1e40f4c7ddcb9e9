// The public routines of text/, one source file per module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

// Module STRIP
void STRIP(frame::CallContext& call);
void STRIPBLANKS(frame::CallContext& call);
void STRIPRANGE(frame::CallContext& call);
// Module CASE
void UPCASE(frame::CallContext& call);
void LOCASE(frame::CallContext& call);
// Module REVERSE
void REVERSE(frame::CallContext& call);
// Module XLATE
void XLATE(frame::CallContext& call);
// Module TINSTR
void TINSTR(frame::CallContext& call);
// Module EXTRACT
void EXTRACT(frame::CallContext& call);
// Module GETLINE
void GETLINE(frame::CallContext& call);
// Module BSQUEEZE
void BSQ(frame::CallContext& call);
void BUSQ(frame::CallContext& call);
void BUSQLEN(frame::CallContext& call);
// Module SOUNDEX
void SOUNDEX(frame::CallContext& call);
// Module BASECONV
void ANY2DEC(frame::CallContext& call);
void DEC2ANY(frame::CallContext& call);
// Module CHECKSUM
void CHECKSUM(frame::CallContext& call);
// Module CRC
void CRC(frame::CallContext& call);

}  // namespace qbcall::routines
