// Module WEEKDAY: the day of the week of the system date.
#include "frame/call_context.hpp"
#include "machine/dos/functions.hpp"

namespace qbcall::routines {

// WEEKDAY day%
// 1 for Sunday to 7 for Saturday. The date DOS gives with it is not used.
void WEEKDAY(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(machine::dos::function::get_date);  // AL = day of week (0 = Sunday), CX:DH:DL = date
    call.interrupt(machine::dos::interrupt_vector, regs);
    call.result(1, regs.al() + 1);
}

}  // namespace qbcall::routines
