// Module RECOLOR: one attribute swapped for another over the whole of page 0.
#include "frame/call_context.hpp"
#include "screen/text_screen.hpp"

namespace qbcall::routines {

// RECOLOR old%, new%
// Walks the attribute bytes of the 2000 cells of page 0 in ascending order,
// on either adapter, synchronised with the retrace: one wait before reading
// each attribute and a second before rewriting one that matches. Interrupts
// stay off from the first wait until the cell is done with. Character bytes
// are never touched.
void RECOLOR(frame::CallContext& call) {
    auto& m = call.machine();
    auto& mem = m.memory();
    const auto screen = screen::locate_screen(m);
    const std::uint8_t old_attribute = call.low_byte(1);
    const std::uint8_t new_attribute = call.low_byte(2);

    std::uint16_t offset = 1;
    for (std::uint16_t cell = 0; cell < screen::full_screen_cells; ++cell, offset += 2) {
        m.disable_interrupts();
        screen::wait_for_retrace_start(m, screen.status_port);
        if (mem.read8(screen.segment, offset) == old_attribute) {
            screen::wait_for_retrace_start(m, screen.status_port);
            mem.write8(screen.segment, offset, new_attribute);
        }
        m.enable_interrupts();
    }
}

}  // namespace qbcall::routines
