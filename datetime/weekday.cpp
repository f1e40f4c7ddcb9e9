// Module WEEKDAY: the day of the week of the system date.
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {
constexpr std::uint8_t dos_interrupt = 0x21;
constexpr std::uint8_t dos_get_date = 0x2A;  // AL = day of week (0 = Sunday), CX:DH:DL = date
}  // namespace

// WEEKDAY day%
// 1 for Sunday to 7 for Saturday. The date DOS gives with it is not used.
void WEEKDAY(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(dos_get_date);
    call.interrupt(dos_interrupt, regs);
    call.result(1, regs.al() + 1);
}

}  // namespace qbcall::routines
