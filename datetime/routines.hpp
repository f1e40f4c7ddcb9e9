// The public routines of datetime/, one source file per module.
#pragma once

#include "frame/call_context.hpp"

namespace qbcall::routines {

// Module TIMEDATE
void DATE2INT(frame::CallContext& call);
void INT2DATE(frame::CallContext& call);
void DATEN2S(frame::CallContext& call);
void DATES2N(frame::CallContext& call);
void TIME2INT(frame::CallContext& call);
void INT2TIME(frame::CallContext& call);
void TIMEN2S(frame::CallContext& call);
void TIMES2N(frame::CallContext& call);
// Module MONTH
void MONTH(frame::CallContext& call);
// Module WEEKDAY
void WEEKDAY(frame::CallContext& call);

}  // namespace qbcall::routines
