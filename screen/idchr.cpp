// Module IDCHR: one cell deleted from, or a blank opened in, a row of page 0.
#include "frame/call_context.hpp"
#include "screen/text_screen.hpp"

namespace qbcall::routines {

namespace {

constexpr std::uint8_t blank = 0x20;

struct RowRest {
    screen::ScreenParams screen;
    std::uint16_t offset;  // the given cell
    std::uint16_t count;   // cells to its right in the row
};

// The cell of row and column (arguments 1 and 2) and the rest of its row.
RowRest locate_cell(frame::CallContext& call) {
    const auto screen = screen::locate_screen(call.machine());
    const auto column = call.unsigned_value(2);
    return {screen, screen::cell_offset(call.unsigned_value(1), column, screen.columns),
            static_cast<std::uint16_t>(screen.columns - column)};
}

// One cell word moved, after a held retrace wait, on either adapter.
void move_cell(machine::Machine& m, const screen::ScreenParams& screen, std::uint16_t from,
               std::uint16_t to) {
    auto& mem = m.memory();
    screen::held_wait(m, screen.status_port,
                      [&] { mem.write16(screen.segment, to, mem.read16(screen.segment, from)); });
}

std::uint16_t cell_after(std::uint16_t offset, std::uint16_t cells) {
    return static_cast<std::uint16_t>(offset + 2 * cells);
}

}  // namespace

// DELCHR row%, column%
// The cells right of the column move one place left, from left to right; the
// last cell of the row keeps its attribute and gets a blank, without a wait.
void DELCHR(frame::CallContext& call) {
    const auto at = locate_cell(call);
    auto& m = call.machine();
    for (std::uint16_t i = 0; i < at.count; ++i)
        move_cell(m, at.screen, cell_after(at.offset, static_cast<std::uint16_t>(i + 1)),
                  cell_after(at.offset, i));
    m.memory().write8(at.screen.segment, cell_after(at.offset, at.count), blank);
}

// INSCHR row%, column%
// The cells from the column to the one before the last move one place right,
// from right to left (the last cell's content is lost); the given cell keeps
// its attribute and gets a blank, without a wait.
void INSCHR(frame::CallContext& call) {
    const auto at = locate_cell(call);
    auto& m = call.machine();
    for (std::uint16_t i = at.count; i > 0; --i)
        move_cell(m, at.screen, cell_after(at.offset, static_cast<std::uint16_t>(i - 1)),
                  cell_after(at.offset, i));
    m.memory().write8(at.screen.segment, at.offset, blank);
}

}  // namespace qbcall::routines
