// Module SCREEN2: a rectangle of cells copied between a display page and a
// block of the caller's memory, row after row with no gaps.
#include "frame/call_context.hpp"
#include "screen/text_screen.hpp"

namespace qbcall::routines {

namespace {

enum class Direction { get, put };

// Screen rows are taken 160 bytes apart, whatever the BIOS column count.
constexpr std::uint16_t row_bytes = 160;

// The module's working storage, worked out afresh by every call.
struct Rectangle {
    screen::ScreenParams screen;
    std::uint8_t rows;
    std::uint8_t columns;
    std::uint8_t no_wait;
    std::uint16_t start;  // offset of the first cell in the video segment
};

// Arguments 2 to 7: top, left, bottom, right, page, no-wait flag. The counts
// are kept in one byte each; the monochrome adapter never waits.
[[gnu::always_inline]] inline Rectangle work_out(frame::CallContext& call) {
    const auto top = call.unsigned_value(2);
    const auto left = call.unsigned_value(3);
    const auto bottom = call.unsigned_value(4);
    const auto right = call.unsigned_value(5);
    Rectangle r{};
    r.rows = static_cast<std::uint8_t>(bottom - (top - 1));
    r.columns = static_cast<std::uint8_t>(right - (left - 1));
    r.no_wait = call.low_byte(7);
    const auto page = screen::page_offset(call.unsigned_value(6));
    r.screen = screen::locate_screen(call.machine());
    if (r.screen.mono) r.no_wait = 1;
    const auto top_row = static_cast<std::uint8_t>(top - 1);
    r.start =
        static_cast<std::uint16_t>(page + row_bytes * top_row + 2 * static_cast<std::uint16_t>(left - 1));
    return r;
}

void transfer(frame::CallContext& call, Direction direction) {
    const auto r = work_out(call);
    auto& m = call.machine();
    auto& mem = m.memory();
    const auto video = r.screen.segment;
    const auto data = call.data_segment();
    const bool get = direction == Direction::get;
    std::uint16_t block = call.block(1);
    std::uint16_t row_start = r.start;

    if (r.no_wait != 0 && 2u * r.columns == row_bytes) {
        // Full-width rows follow each other without a gap on the screen as in
        // the block: the whole rectangle is one copy, in the same order.
        const std::size_t bytes = std::size_t{row_bytes} * r.rows;
        if (get)
            screen::copy_words(mem, video, row_start, data, block, bytes);
        else
            screen::copy_words(mem, data, block, video, row_start, bytes);
        return;
    }
    for (std::uint8_t row = 0; row < r.rows; ++row) {
        if (r.no_wait != 0) {
            const std::size_t bytes = 2u * r.columns;
            if (get)
                screen::copy_words(mem, video, row_start, data, block, bytes);
            else
                screen::copy_words(mem, data, block, video, row_start, bytes);
            block = static_cast<std::uint16_t>(block + bytes);
        } else {
            std::uint16_t cell = row_start;
            for (std::uint8_t column = 0; column < r.columns; ++column) {
                screen::open_first_phase_wait(m, r.screen.status_port, [&] {
                    if (get)
                        mem.write16(data, block, mem.read16(video, cell));
                    else
                        mem.write16(video, cell, mem.read16(data, block));
                });
                cell = static_cast<std::uint16_t>(cell + 2);
                block = static_cast<std::uint16_t>(block + 2);
            }
        }
        row_start = static_cast<std::uint16_t>(row_start + row_bytes);
    }
}

}  // namespace

// GETSCREEN block%(0), top%, left%, bottom%, right%, page%, nowait%
void GETSCREEN(frame::CallContext& call) {
    transfer(call, Direction::get);
}

// PUTSCREEN block%(0), top%, left%, bottom%, right%, page%, nowait%
void PUTSCREEN(frame::CallContext& call) {
    transfer(call, Direction::put);
}

}  // namespace qbcall::routines
