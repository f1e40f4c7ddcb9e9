// Module GETDOSV: the DOS version.
#include "frame/call_context.hpp"
#include "machine/dos/functions.hpp"

namespace qbcall::routines {

// GETDOSV major%, minor%
// DOS function 30h: AL major, AH minor. DOS 1 answers major 0, which is
// reported as version 1.0.
void GETDOSV(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(machine::dos::function::get_version);
    call.interrupt(machine::dos::interrupt_vector, regs);
    int major = regs.al();
    int minor = regs.ah();
    if (major == 0) {
        major = 1;
        minor = 0;
    }
    call.result(1, major);
    call.result(2, minor);
}

}  // namespace qbcall::routines
