/*
 * Answers interrupt 15h by switching on AH: 88h copies the size fixed at construction into AX, and
 * carry tells an answer from a refusal.
 */
#include "machine/bios_system.hpp"

namespace qbcall::machine {

namespace {
constexpr std::uint8_t function_not_supported = 0x86;
}  // namespace

void BiosSystem::service(Registers& regs) {
    switch (regs.ah()) {
    case 0x88:
        extended_memory_size(regs);
        break;
    default:
        regs.set_ah(function_not_supported);
        regs.carry = true;
        break;
    }
}

void BiosSystem::extended_memory_size(Registers& regs) {
    regs.ax = extended_kb_;
    regs.carry = false;
}

}  // namespace qbcall::machine
