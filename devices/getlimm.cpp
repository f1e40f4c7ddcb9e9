// Module GETLIMM: expanded memory pages.
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {
constexpr std::uint8_t expanded_memory = 0x67;
constexpr std::uint8_t get_page_counts = 0x42;
}  // namespace

// GETLIMM total%, free%
// Function 42h of the expanded memory manager: DX total pages, BX free
// ones. A nonzero status in AH makes the total 0 (the free count then
// means nothing). The manager's presence is not tested first.
void GETLIMM(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(get_page_counts);
    call.interrupt(expanded_memory, regs);
    call.result(1, regs.ah() == 0 ? regs.dx : 0);
    call.result(2, regs.bx);
}

}  // namespace qbcall::routines
