// Module SCREEN: a whole screen of 2000 cells copied between a display page
// and a 4000-byte image in the caller's data segment.
#include <array>
#include <cstring>

#include "frame/call_context.hpp"
#include "screen/text_screen.hpp"

namespace qbcall::routines {

namespace {

enum class Direction { save, restore };

struct ScreenArea {
    screen::ScreenParams screen;
    std::uint16_t offset;  // first byte of the page in the video segment
};

// Page 0, whatever the adapter.
[[gnu::always_inline]] inline ScreenArea locate_page_zero(frame::CallContext& call) {
    return {screen::locate_screen(call.machine()), 0};
}

// The page of argument 2, on both adapters: the monochrome one too takes
// pages 1000h bytes apart.
[[gnu::always_inline]] inline ScreenArea locate_page(frame::CallContext& call) {
    return {screen::locate_screen(call.machine()), screen::page_offset(call.unsigned_value(2))};
}

// Copies the 2000 cells between the page and the image at the buffer address
// of argument 1. Synchronised, every cell waits for a retrace with a window
// for pending interrupts; otherwise the cells move as one block.
[[gnu::always_inline]] inline void copy_screen(frame::CallContext& call, const ScreenArea& area,
                                               Direction direction, bool synchronised) {
    auto& m = call.machine();
    auto& mem = m.memory();
    const auto video = area.screen.segment;
    const auto data = call.data_segment();
    const bool save = direction == Direction::save;
    auto src_segment = save ? video : data;
    auto dst_segment = save ? data : video;
    auto src = save ? area.offset : call.buffer(1);
    auto dst = save ? call.buffer(1) : area.offset;

    if (!synchronised) {
        screen::copy_words(mem, src_segment, src, dst_segment, dst, screen::full_screen_bytes);
        return;
    }
    for (std::uint16_t cell = 0; cell < screen::full_screen_cells; ++cell) {
        screen::wait_with_window(m, area.screen.status_port,
                                 [&] { mem.write16(dst_segment, dst, mem.read16(src_segment, src)); });
        src = static_cast<std::uint16_t>(src + 2);
        dst = static_cast<std::uint16_t>(dst + 2);
    }
}

// SCRSAVEPD and SCRRESTPD where both numbers, the image and the page each lie
// in one piece of host memory and apart: every check is made before the
// copy and no call is made, so the routine keeps nothing across one; the
// copy is one host copy of the 4000 bytes. False, with nothing written,
// otherwise.
[[gnu::always_inline]] inline bool copy_in_place(frame::CallContext& call, Direction direction) {
    std::array<std::uint16_t, 2> numbers;  // the buffer address, the page
    if (!call.unsigned_values_in_place<1, 2>(numbers)) return false;
    const auto& data = call.data_view();
    std::uint8_t* memory = data.memory_bytes();
    std::uint8_t* page = screen::video_in_place(memory, screen::locate_screen(memory),
                                                screen::page_offset(numbers[1]), screen::full_screen_bytes);
    std::uint8_t* image = data.bytes_at(numbers[0], screen::full_screen_bytes);
    if (page == nullptr || image == nullptr ||
        !screen::apart(page, screen::full_screen_bytes, image, screen::full_screen_bytes))
        return false;
    if (direction == Direction::save)
        std::memcpy(image, page, screen::full_screen_bytes);
    else
        std::memcpy(page, image, screen::full_screen_bytes);
    return true;
}

[[gnu::noinline]] void copy_page_in_pieces(frame::CallContext& call, Direction direction) {
    copy_screen(call, locate_page(call), direction, false);
}

// The synchronised routines wait on the colour adapter only.
void copy_with_waits(frame::CallContext& call, const ScreenArea& area, Direction direction) {
    copy_screen(call, area, direction, !area.screen.mono);
}

}  // namespace

// SCRSAVE buffer%
void SCRSAVE(frame::CallContext& call) {
    copy_with_waits(call, locate_page_zero(call), Direction::save);
}

// SCRREST buffer%
void SCRREST(frame::CallContext& call) {
    copy_with_waits(call, locate_page_zero(call), Direction::restore);
}

// SCRSAVEP buffer%, page%
void SCRSAVEP(frame::CallContext& call) {
    copy_with_waits(call, locate_page(call), Direction::save);
}

// SCRRESTP buffer%, page%
void SCRRESTP(frame::CallContext& call) {
    copy_with_waits(call, locate_page(call), Direction::restore);
}

// SCRSAVEPD buffer%, page%: never waits.
void SCRSAVEPD(frame::CallContext& call) {
    if (copy_in_place(call, Direction::save)) [[likely]]
        return;
    copy_page_in_pieces(call, Direction::save);
}

// SCRRESTPD buffer%, page%: never waits.
void SCRRESTPD(frame::CallContext& call) {
    if (copy_in_place(call, Direction::restore)) [[likely]]
        return;
    copy_page_in_pieces(call, Direction::restore);
}

}  // namespace qbcall::routines
