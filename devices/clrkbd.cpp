// Module CLRKBD: empty the type-ahead buffer.
#include "devices/keyboard_services.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// CLRKBD
// Takes keys out while the BIOS reports one waiting.
void CLRKBD(frame::CallContext& call) {
    while (devices::key_waiting(call)) devices::wait_for_key(call);
}

}  // namespace qbcall::routines
