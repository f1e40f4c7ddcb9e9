// The public routines of devices/, one source file per module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

// Module GETKEY
void GETKEY(frame::CallContext& call);
// Module KEYPRESS
void KEYPRESS(frame::CallContext& call);
// Module DINKEY
void DOSINKEY(frame::CallContext& call);
// Module CLRKBD
void CLRKBD(frame::CallContext& call);
// Module KBD
void GETKBD(frame::CallContext& call);
void SETKBD(frame::CallContext& call);
// Module MOUSE
void MMCHECK(frame::CallContext& call);
void MMCURSORON(frame::CallContext& call);
void MMCURSOROFF(frame::CallContext& call);
void MMGETLOC(frame::CallContext& call);
void MMSETLOC(frame::CallContext& call);
void MMSETRANGE(frame::CallContext& call);
void MMBUTTON(frame::CallContext& call);
void MMCLICK(frame::CallContext& call);
// Module SETCOMM
void SETCOMM(frame::CallContext& call);
// Module MODEM
void CARRIER(frame::CallContext& call);
void DTR(frame::CallContext& call);

// Timing, sound and system information
// Module DELAY
void DELAY(frame::CallContext& call);
void DELAY18TH(frame::CallContext& call);
// Module SPKR
void SPEAKER(frame::CallContext& call);
// Module EQUIP
void EQUIPMENT(frame::CallContext& call);
// Module GETDOSV
void GETDOSV(frame::CallContext& call);
// Module GETEXTM
void GETEXTM(frame::CallContext& call);
// Module GETLIMM
void GETLIMM(frame::CallContext& call);
// Module PRTSCR
void PRINTSCREEN(frame::CallContext& call);

}  // namespace qbcall::routines
