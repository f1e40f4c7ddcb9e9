// Module WINDOW: a framed pop-up window drawn straight into the text buffer,
// with an optional title, shadow and explosion from the centre.
#include <algorithm>
#include <array>
#include <span>

#include "frame/call_context.hpp"
#include "screen/text_screen.hpp"

namespace qbcall::routines {

namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t title_open = '[';
constexpr std::uint8_t title_close = ']';

// The characters of one frame style (code page 437).
struct FrameStyle {
    std::uint8_t top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};

constexpr std::array<FrameStyle, 5> frame_styles{{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // 0: blank border
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},  // 1: single
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},  // 2: double
    {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD},  // 3: double sides, single lines
    {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE},  // 4: single sides, double lines
}};

// Style 4 stands for every value without a style of its own.
const FrameStyle& frame_style(std::uint8_t style) {
    return frame_styles[style < 4 ? style : 4];
}

// The window edges; every coordinate is one byte.
struct Edges {
    std::uint8_t left, top, right, bottom;
    bool operator==(const Edges&) const = default;
};

// What one call draws with, worked out once before the first drawing.
struct WindowParams {
    screen::ScreenParams screen;
    std::uint8_t columns;  // low byte of the BIOS column count: the row stride
    std::uint16_t page;    // page offset, used on the colour adapter only
    std::uint8_t attribute;
    std::uint8_t shadow_attribute;
    std::uint8_t style;
    bool shadow;
    frame::StringArg title;
};

// A line of the frame, as wide as a window can be with byte coordinates.
constexpr std::size_t max_total_width = 255 + 2;
using Pattern = std::array<std::uint8_t, max_total_width>;

std::uint8_t byte_minus(std::uint8_t value, std::uint8_t by) {
    return static_cast<std::uint8_t>(value - by);
}

// Writes a run of cells of one attribute from a row and column. The colour
// adapter gets the page offset and a held retrace wait per cell; the
// monochrome adapter has one page and takes the run as one block.
void write_run(machine::Machine& m, const WindowParams& w, std::uint8_t row, std::uint8_t column,
               const std::uint8_t* chars, std::size_t count, std::uint8_t attribute) {
    if (count == 0) return;
    auto& mem = m.memory();
    const auto cell = static_cast<std::uint16_t>(byte_minus(row, 1) * w.columns + byte_minus(column, 1));
    auto offset = static_cast<std::uint16_t>(cell * 2);
    if (w.screen.mono) {
        std::array<std::uint8_t, 2 * max_total_width> cells;
        for (std::size_t i = 0; i < count; ++i) {
            cells[2 * i] = chars[i];
            cells[2 * i + 1] = attribute;
        }
        mem.write_block(w.screen.segment, offset, std::span(cells.data(), 2 * count));
        return;
    }
    offset = static_cast<std::uint16_t>(offset + w.page);
    for (std::size_t i = 0; i < count; ++i, offset = static_cast<std::uint16_t>(offset + 2)) {
        const auto word = static_cast<std::uint16_t>(chars[i] | (attribute << 8));
        screen::held_wait(m, w.screen.status_port, [&] { mem.write16(w.screen.segment, offset, word); });
    }
}

// Builds the three frame lines for the current edges and draws the window:
// frame, blank interior, title where it fits, and the shadow when asked for.
void draw_window(machine::Machine& m, const WindowParams& w, const Edges& e) {
    const std::size_t interior = static_cast<std::uint8_t>(e.right - e.left + 1);
    const std::size_t total = interior + 2;
    const auto& s = frame_style(w.style);
    Pattern top, middle, bottom;
    top[0] = s.top_left;
    middle[0] = s.vertical;
    bottom[0] = s.bottom_left;
    std::fill_n(top.begin() + 1, interior, s.horizontal);
    std::fill_n(middle.begin() + 1, interior, blank);
    std::fill_n(bottom.begin() + 1, interior, s.horizontal);
    top[total - 1] = s.top_right;
    middle[total - 1] = s.vertical;
    bottom[total - 1] = s.bottom_right;
    const std::size_t n = w.title.length();
    if (n >= 1 && n + 2 < interior) {
        top[1] = title_open;
        for (std::uint16_t i = 0; i < n; ++i) top[2 + i] = w.title[i];
        top[n + 2] = title_close;
    }

    const auto frame_left = byte_minus(e.left, 1);
    const auto shadow_left = byte_minus(e.left, 3);
    Pattern shadow_band;
    shadow_band.fill(blank);
    write_run(m, w, byte_minus(e.top, 1), frame_left, top.data(), total, w.attribute);
    for (std::uint8_t row = e.top;; ++row) {
        if (w.shadow) write_run(m, w, row, shadow_left, shadow_band.data(), 2, w.shadow_attribute);
        write_run(m, w, row, frame_left, middle.data(), total, w.attribute);
        if (row == e.bottom) break;
    }
    const auto below = static_cast<std::uint8_t>(e.bottom + 1);
    if (w.shadow) write_run(m, w, below, shadow_left, shadow_band.data(), 2, w.shadow_attribute);
    write_run(m, w, below, frame_left, bottom.data(), total, w.attribute);
    if (w.shadow)
        write_run(m, w, static_cast<std::uint8_t>(e.bottom + 2), shadow_left, shadow_band.data(), total,
                  w.shadow_attribute);
}

// Grows the window from its centre to the final edges, 3 columns and 1 row
// per step on each side, drawing it after every step. There is no delay of
// its own: the per-cell retrace waits pace it.
void explode(machine::Machine& m, const WindowParams& w, const Edges& final_edges) {
    const auto h = static_cast<std::uint8_t>(byte_minus(final_edges.right, final_edges.left) / 2);
    const auto v = static_cast<std::uint8_t>(byte_minus(final_edges.bottom, final_edges.top) / 2);
    Edges e{static_cast<std::uint8_t>(final_edges.left + h), static_cast<std::uint8_t>(final_edges.top + v),
            byte_minus(final_edges.right, h), byte_minus(final_edges.bottom, v)};
    do {
        if (e.left != final_edges.left)
            e.left = byte_minus(e.left, final_edges.left) > 3 ? byte_minus(e.left, 3) : final_edges.left;
        if (e.right != final_edges.right)
            e.right = byte_minus(final_edges.right, e.right) > 3 ? static_cast<std::uint8_t>(e.right + 3)
                                                                 : final_edges.right;
        if (e.top != final_edges.top) e.top = byte_minus(e.top, 1);
        if (e.bottom != final_edges.bottom) e.bottom = static_cast<std::uint8_t>(e.bottom + 1);
        draw_window(m, w, e);
    } while (!(e == final_edges));
}

}  // namespace

// MAKEWINDOW left%, top%, right%, bottom%, title$, style%, mode%, fore%, back%, page%
// Every INTEGER is taken by its low byte. Mode bit 0 explodes the window; a
// mode above 1 adds the shadow to the lower left.
void MAKEWINDOW(frame::CallContext& call) {
    auto& m = call.machine();
    const auto screen = screen::locate_screen(m);
    const std::uint8_t foreground = call.low_byte(8);
    const std::uint8_t background = call.low_byte(9);
    const std::uint8_t mode = call.low_byte(7);
    const WindowParams w{
        screen,
        static_cast<std::uint8_t>(screen.columns),
        screen::page_offset(call.low_byte(10)),
        static_cast<std::uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F) |
                                  ((foreground & 0x10) << 3)),
        static_cast<std::uint8_t>(foreground & 0x0F),
        call.low_byte(6),
        mode > 1,
        call.string(5),
    };
    const Edges edges{call.low_byte(1), call.low_byte(2), call.low_byte(3), call.low_byte(4)};
    if ((mode & 1) == 0)
        draw_window(m, w, edges);
    else
        explode(m, w, edges);
}

}  // namespace qbcall::routines
