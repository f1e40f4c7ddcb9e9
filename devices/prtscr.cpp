// Module PRTSCR: prints the screen.
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {
constexpr std::uint8_t print_screen = 0x05;
}  // namespace

// PRINTSCREEN
// Raises the BIOS print-screen service, as Shift+PrtSc does.
void PRINTSCREEN(frame::CallContext& call) {
    auto regs = call.service_registers();
    call.interrupt(print_screen, regs);
}

}  // namespace qbcall::routines
