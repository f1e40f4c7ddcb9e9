// Module CLREOL: blank from the cursor to the end of its row.
#include "frame/call_context.hpp"
#include "window/cursor_services.hpp"

namespace qbcall::routines {

// CLREOL
// One write of blanks (09h) in the attribute of the cell under the cursor,
// from the cursor to the row's last column; the cursor stays. A cursor the
// program has put at or past the end of the row has nothing after it to
// blank: the count of the rest of the row would go below zero there and, as
// an unsigned count, run the write through every page of the buffer.
void CLREOL(frame::CallContext& call) {
    window::CursorServices bios(call);
    const auto mode = bios.video_mode();
    const auto fill = bios.read_cell(mode.page).attribute;
    const auto at = bios.cursor(mode.page);
    if (at.column >= mode.columns) return;
    bios.write_cells(mode.page, {window::blank, fill}, static_cast<std::uint16_t>(mode.columns - at.column));
}

}  // namespace qbcall::routines
