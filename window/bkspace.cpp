// Module BKSPACE: blank the cell before the cursor on the displayed page.
#include "frame/call_context.hpp"
#include "window/cursor_services.hpp"

namespace qbcall::routines {

// BKSPACE column%, row%
// The cell before the cursor is the one to its left, the last column of the
// row above from column 1, and the cursor's own cell at the top-left corner.
// It is blanked by teletype, which keeps its attribute and leaves the cursor
// one cell after it: where it stood before, except at the top-left corner,
// where it ends in column 2. The blanked cell is reported, row first.
void BKSPACE(frame::CallContext& call) {
    window::CursorServices bios(call);
    const auto mode = bios.video_mode();
    auto at = bios.cursor(mode.page);
    if (at.column != 0) {
        --at.column;
    } else if (at.row != 0) {
        --at.row;
        at.column = static_cast<std::uint8_t>(mode.columns - 1);
    }
    bios.set_cursor(mode.page, at);
    bios.teletype(mode.page, window::blank);
    call.result(2, at.row + 1);
    call.result(1, at.column + 1);
}

}  // namespace qbcall::routines
