// Module QPRINT: characters straight into the text buffer, attributes kept.
#include <cstddef>

#include "frame/call_context.hpp"
#include "screen/text_screen.hpp"

namespace qbcall::routines {

// QPRINT text$, row%, column%
// Writes only the character bytes, on page 0. On the monochrome adapter each
// character waits for a retrace (held wait); on the colour adapter none does.
void QPRINT(frame::CallContext& call) {
    const auto text = call.string(1);
    if (text.empty()) return;
    auto& m = call.machine();
    auto& mem = m.memory();
    const auto screen = screen::locate_screen(m);
    auto offset = screen::cell_offset(call.unsigned_value(2), call.unsigned_value(3), screen.columns);

    if (!screen.mono) {
        // No waits: where the text and the character bytes each lie in one
        // piece and apart, straight from one block to the other (checked
        // once each); otherwise byte by byte below, in the routine's order.
        const std::size_t n = text.length();
        const std::uint8_t* from = text.in_place();
        std::uint8_t* to =
            machine::SegmentView(mem, screen.segment).bytes_at(offset, static_cast<std::uint32_t>(2 * n - 1));
        if (from != nullptr && to != nullptr && (from + n <= to || to + 2 * n - 1 <= from)) [[likely]] {
            for (std::size_t i = 0; i < n; ++i) to[2 * i] = from[i];
            return;
        }
    }
    for (std::uint16_t i = 0; i < text.length(); ++i, offset = static_cast<std::uint16_t>(offset + 2)) {
        const std::uint8_t ch = text[i];
        if (screen.mono)
            screen::held_wait(m, screen.status_port, [&] { mem.write8(screen.segment, offset, ch); });
        else
            mem.write8(screen.segment, offset, ch);
    }
}

}  // namespace qbcall::routines
