// Module KEYPRESS: is a keystroke waiting?
#include "devices/keyboard_services.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// KEYPRESS waiting%
// -1 when a keystroke waits in the type-ahead buffer, else 0; it stays there.
void KEYPRESS(frame::CallContext& call) {
    call.result(1, devices::key_waiting(call) ? -1 : 0);
}

}  // namespace qbcall::routines
