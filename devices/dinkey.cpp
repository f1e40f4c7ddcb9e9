// Module DINKEY: read a key through DOS without waiting.
#include "frame/call_context.hpp"
#include "machine/dos/functions.hpp"

namespace qbcall::routines {

// DOSINKEY code%, kind%
// Reads characters while DOS has them and the last one read was 0 (the lead
// byte of an extended key). kind% is how many were read: 0 none, 1 an
// ordinary key, 2 an extended one; code% is the last character read. kind%
// is written first, so one variable passed for both ends up with the code.
void DOSINKEY(frame::CallContext& call) {
    int count = 0;
    std::uint8_t code = 0;
    for (;;) {
        auto regs = call.service_registers();
        regs.set_ah(
            machine::dos::function::direct_console);  // DL = FFh: read; zero flag set when nothing is ready
        regs.set_dl(0xFF);
        call.interrupt(machine::dos::interrupt_vector, regs);
        if (regs.zero) break;
        ++count;
        code = regs.al();
        if (code != 0) break;
    }
    call.result(2, count);
    call.result(1, code);
}

}  // namespace qbcall::routines
