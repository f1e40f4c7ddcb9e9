// Module ATTR: the attribute byte from a foreground and a background number.
#include "frame/call_context.hpp"

namespace qbcall::routines {

// CALCATTR foreground%, background%, attribute%
// Background 0-7 into bits 4-6, foreground 0-15 into bits 0-3, and the
// foreground's 16 (blink) into bit 7. Every other bit of either number is
// dropped, so the stored word's high byte is always 0.
void CALCATTR(frame::CallContext& call) {
    const auto foreground = call.unsigned_value(1);
    const auto background = call.unsigned_value(2);
    const int attribute = ((background & 0x07) << 4) | ((foreground & 0x10) << 3) | (foreground & 0x0F);
    call.result(3, attribute);
}

}  // namespace qbcall::routines
