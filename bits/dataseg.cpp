// Module DATASEG: the segment of the caller's data.
#include "frame/call_context.hpp"

namespace qbcall::routines {

// DATASEG segment%
// The segment in which all the caller's variables and string texts live.
void DATASEG(frame::CallContext& call) {
    call.result(1, call.data_segment());
}

}  // namespace qbcall::routines
