// Module EQUIP: installed equipment and conventional memory.
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {
constexpr std::uint8_t memory_size = 0x12;
constexpr std::uint8_t equipment_list = 0x11;
}  // namespace

// EQUIPMENT memory%, printers%, serial%, game%
// Memory in KB from INT 12h; from the equipment word of INT 11h the serial
// ports (bits 9-11), the game adapter (bit 12: 1 or 0, not -1) and the
// printers (bits 14-15), written in the order 1, 3, 4, 2.
void EQUIPMENT(frame::CallContext& call) {
    auto regs = call.service_registers();
    call.interrupt(memory_size, regs);
    call.result(1, regs.ax);
    regs = call.service_registers();
    call.interrupt(equipment_list, regs);
    const std::uint16_t equipment = regs.ax;
    call.result(3, (equipment >> 9) & 7);
    call.result(4, (equipment >> 12) & 1);
    call.result(2, equipment >> 14);
}

}  // namespace qbcall::routines
