// Module GETEXTM: extended memory.
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {
constexpr std::uint8_t system_services = 0x15;
constexpr std::uint8_t extended_memory_size = 0x88;
}  // namespace

// GETEXTM kilobytes%
// INT 15h function 88h; AX is stored as it comes back, with no error test.
void GETEXTM(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(extended_memory_size);
    call.interrupt(system_services, regs);
    call.result(1, regs.ax);
}

}  // namespace qbcall::routines
