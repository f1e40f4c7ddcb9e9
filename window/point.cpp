// Module POINT: an 80 x 50 grid of points on the text screen, two to a
// cell, drawn with the half blocks DFh (upper point) and DCh (lower point)
// and the full block DBh (both). Point (x, y) is in row y / 2 and column x,
// counted from 0, in the cell's upper half when y is even. Everything goes
// through the BIOS on page 0, and the cursor is put back where it was.
#include <optional>

#include "frame/call_context.hpp"
#include "window/cursor_services.hpp"

namespace qbcall::routines {

namespace {
using window::CursorServices;
using window::print_page;

constexpr std::uint16_t grid_width = 80;
constexpr std::uint16_t grid_height = 50;
constexpr std::uint8_t point_attribute = 0x07;

constexpr std::uint8_t upper_half = 0xDF;
constexpr std::uint8_t lower_half = 0xDC;
constexpr std::uint8_t full_block = 0xDB;

struct Point {
    std::uint8_t character;  // what the point's cell holds
    bool upper;              // the point is the cell's upper half
};

// The common frame: the cursor is remembered, a point on the grid is looked
// up and handed to `step` (with the cursor on its cell), and the cursor goes
// back. Coordinates are unsigned, so negative ones are off the grid too.
template <typename Step>
void at_point(frame::CallContext& call, Step step) {
    CursorServices bios(call);
    const auto saved = bios.cursor(print_page);
    const auto x = call.unsigned_value(1);
    const auto y = call.unsigned_value(2);
    std::optional<Point> point;
    if (x < grid_width && y < grid_height) {
        bios.set_cursor(print_page, {static_cast<std::uint8_t>(y / 2), static_cast<std::uint8_t>(x)});
        point = Point{bios.read_cell(print_page).character, y % 2 == 0};
    }
    step(bios, point);
    bios.set_cursor(print_page, saved);
}

bool is_set(const Point& p) {
    return p.character == full_block || p.character == (p.upper ? upper_half : lower_half);
}

void put(CursorServices& bios, std::uint8_t character) {
    bios.write_cells(print_page, {character, point_attribute}, 1);
}
}  // namespace

// SETPOINT x%, y%
// A cell whose point is already set is not written, so it keeps its
// attribute; any character other than the blocks counts as no points.
void SETPOINT(frame::CallContext& call) {
    at_point(call, [](CursorServices& bios, const std::optional<Point>& p) {
        if (!p || is_set(*p)) return;
        const auto other = p->upper ? lower_half : upper_half;
        put(bios, p->character == other ? full_block : (p->upper ? upper_half : lower_half));
    });
}

// RESETPOINT x%, y%
// The cell is always written, in attribute 07h, even when it stays as it was.
void RESETPOINT(frame::CallContext& call) {
    at_point(call, [](CursorServices& bios, const std::optional<Point>& p) {
        if (!p) return;
        const auto other = p->upper ? lower_half : upper_half;
        const bool other_set = p->character == full_block || p->character == other;
        put(bios, other_set ? other : window::blank);
    });
}

// TESTPOINT x%, y%, set%
// -1 when the point is set, 0 when it is clear or off the grid.
void TESTPOINT(frame::CallContext& call) {
    at_point(call, [&call](CursorServices&, const std::optional<Point>& p) {
        call.result(3, p && is_set(*p) ? -1 : 0);
    });
}

}  // namespace qbcall::routines
