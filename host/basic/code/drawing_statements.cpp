// CIRCLE, PAINT, DRAW and the graphics forms of GET and PUT: the figures of
// run/raster and the pictures of run/pictures on the run's graphics state
// (run/graphics), whose pixels are the modelled card's. Each is "Illegal
// function call" in SCREEN 0, as QuickBASIC gives it.
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "host/basic/code/drawing.hpp"
#include "host/basic/code/language.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/run/graphics.hpp"
#include "host/basic/run/raster.hpp"

namespace qbcall::host::basic {

namespace {

double coordinate(Runtime& rt, Node& n) {
    return is_whole(n.type) ? n.whole(rt) : n.real(rt);
}

struct WorldPoint {
    double x, y;
};

// A point in world coordinates; STEP counts from `from`.
WorldPoint world_point(Runtime& rt, const GraphicsPoint& p, WorldPoint from) {
    const double x = coordinate(rt, *p.x);
    const double y = coordinate(rt, *p.y);
    if (p.step) return {from.x + x, from.y + y};
    return {x, y};
}

WorldPoint last_point(const Graphics& g) {
    return {g.last_x, g.last_y};
}

// Where a picture's bytes are and how many the array holds from there.
struct PictureBytes {
    FarAddress at;
    std::uint32_t available;
};

PictureBytes locate(Runtime& rt, const PictureArray& a) {
    ArrayDesc& d = a.array.get(rt);
    if (!d.allocated) fail(Error::illegal_function_call);
    const FarAddress at = a.element ? a.element->far_address(rt) : FarAddress{d.segment, d.data};
    const std::uint64_t begin = machine::linear(d.segment, d.data);
    const std::uint64_t end = begin + d.bytes();
    const std::uint64_t start = machine::linear(at.segment, at.offset);
    if (start < begin || start >= end) fail(Error::illegal_function_call);
    return {at, static_cast<std::uint32_t>(end - start)};
}

PictureFormat format_of(const ScreenMode& m) {
    return {m.bits_per_pixel, m.planes};
}

// Where the active page starts in the planes (the CGA modes and SCREEN 13
// have one page).
std::uint16_t page_offset(const Graphics& g, const machine::VideoCard& card) {
    return card.mode().kind == machine::ModeKind::planar
               ? static_cast<std::uint16_t>(g.active_page() * card.mode().page_size)
               : std::uint16_t{0};
}

// A picture's bytes on their way between the array and the screen: on the
// stack for a sprite's size, on the heap beyond.
class PictureBuffer {
public:
    explicit PictureBuffer(std::uint32_t size) : size_(size) {
        if (size > small_.size()) large_.resize(size);
    }
    std::span<std::uint8_t> bytes() { return {large_.empty() ? small_.data() : large_.data(), size_}; }

private:
    std::uint32_t size_;
    std::array<std::uint8_t, 4096> small_;
    std::vector<std::uint8_t> large_;
};

}  // namespace

void CircleStatement::exec(Runtime& rt) {
    Graphics& g = rt.graphics;
    const ScreenMode& m = g.require();
    const WorldPoint c = world_point(rt, centre, last_point(g));
    const double r = radius->real(rt);
    const int ink = colour ? g.attribute(colour->whole(rt)) : g.foreground();
    const double first = start ? start->real(rt) : 0;
    const double last = end ? end->real(rt) : 2 * std::numbers::pi;
    const ArcAngles arc = arc_angles(first, last);
    const double shape = aspect ? aspect->real(rt) : m.aspect;
    if (r < 0 || shape < 0) fail(Error::illegal_function_call);
    const int cx = g.physical_x(c.x), cy = g.physical_y(c.y);
    g.last_x = c.x;
    g.last_y = c.y;
    // The radius is along x (in WINDOW's units there) where the aspect is
    // below 1, else along y; the other axis is the aspect's share of it.
    int a = 0, b = 0;
    if (shape <= 1) {
        const double rx = std::fabs(g.view_x(r) - g.view_x(0));
        a = whole_radius(rx);
        b = whole_radius(rx * shape);
    } else {
        const double ry = std::fabs(g.view_y(r) - g.view_y(0));
        b = whole_radius(ry);
        a = whole_radius(ry / shape);
    }
    if (start || end)
        draw_arc(g, cx, cy, a, b, ink, arc);
    else
        draw_ellipse(g, cx, cy, a, b, ink);
}

void PaintStatement::exec(Runtime& rt) {
    Graphics& g = rt.graphics;
    const ScreenMode& m = g.require();
    const WorldPoint p = world_point(rt, seed, last_point(g));
    const int x = g.physical_x(p.x), y = g.physical_y(p.y);
    g.last_x = p.x;
    g.last_y = p.y;
    if (fill && fill->type == Type::string) {
        const std::string bytes = fill->str(rt);
        const Tile tile(bytes, m.bits_per_pixel, m.planes);
        const int edge = border ? g.attribute(border->whole(rt)) : g.foreground();
        if (background) {
            const BackgroundRow row = background_row(tile, background->str(rt), m.bits_per_pixel, m.planes);
            paint_tile(g, x, y, tile, edge, &row);
        } else {
            paint_tile(g, x, y, tile, edge, nullptr);
        }
        return;
    }
    const int ink = fill ? g.attribute(fill->whole(rt)) : g.foreground();
    const int edge = border ? g.attribute(border->whole(rt)) : ink;
    if (background) (void)background->str(rt);
    paint_colour(g, x, y, ink, edge);
}

void PictureGet::exec(Runtime& rt) {
    Graphics& g = rt.graphics;
    const ScreenMode& m = g.require();
    const WorldPoint a = world_point(rt, from, last_point(g));
    const WorldPoint b = world_point(rt, to, a);
    int x1 = g.physical_x(a.x), y1 = g.physical_y(a.y);
    int x2 = g.physical_x(b.x), y2 = g.physical_y(b.y);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const Clip view = g.clip();
    if (!view.contains(x1, y1) || !view.contains(x2, y2)) fail(Error::illegal_function_call);
    const PictureFormat f = format_of(m);
    const std::uint32_t size = picture_bytes(f, x2 - x1 + 1, y2 - y1 + 1);
    const PictureBytes place = locate(rt, target);
    if (size > place.available) fail(Error::illegal_function_call);
    PictureBuffer buffer(size);
    const std::span<std::uint8_t> bytes = buffer.bytes();
    // SCREEN 10's attributes are not the values the card keeps: its pixels
    // go through the graphics state.
    const machine::VideoCard& card = rt.machine->video_card();
    if (m.number == 10 || !get_picture_on_card(card, page_offset(g, card), f, x1, y1, x2, y2, bytes))
        get_picture(g, f, x1, y1, x2, y2, bytes);
    rt.machine->memory().write_block(place.at.segment, place.at.offset, bytes);
}

void PicturePut::exec(Runtime& rt) {
    Graphics& g = rt.graphics;
    const ScreenMode& m = g.require();
    const WorldPoint p = world_point(rt, at, last_point(g));
    const int x = g.physical_x(p.x), y = g.physical_y(p.y);
    const PictureFormat f = format_of(m);
    const PictureBytes place = locate(rt, source);
    if (place.available < 4) fail(Error::illegal_function_call);
    std::uint8_t header[4];
    rt.machine->memory().read_block(place.at.segment, place.at.offset, header);
    const PictureSize size = picture_size(f, header);
    if (size.width == 0 || size.height == 0) return;
    const std::uint32_t bytes = picture_bytes(f, size.width, size.height);
    if (bytes > place.available) fail(Error::illegal_function_call);
    const Clip view = g.clip();
    if (!view.contains(x, y) || !view.contains(x + size.width - 1, y + size.height - 1))
        fail(Error::illegal_function_call);
    PictureBuffer buffer(bytes);
    const std::span<std::uint8_t> picture = buffer.bytes();
    rt.machine->memory().read_block(place.at.segment, place.at.offset, picture);
    machine::VideoCard& card = rt.machine->video_card();
    if (m.number == 10 || !put_picture_on_card(card, page_offset(g, card), f, x, y, picture, action))
        put_picture(g, f, x, y, picture, action);
}

namespace {

// DRAW's variables, by the offsets VARPTR$ gives, and the mode's colours.
class RunDrawHost final : public DrawHost {
public:
    explicit RunDrawHost(Runtime& rt) : rt_(rt) {}
    double number(std::uint8_t type, std::uint16_t offset) override {
        switch (type) {
        case 2:
            return rt_.get16(offset);
        case 20:
            return rt_.get32(offset);
        case 4:
            return rt_.getf(offset);
        default:
            return rt_.getd(offset);
        }
    }
    std::string text(std::uint16_t offset) override { return rt_.load_string(offset); }
    int attribute(std::int32_t colour) override { return rt_.graphics.attribute(colour); }

private:
    Runtime& rt_;
};

}  // namespace

// DRAW commands: from the last point, in view pixels, with the pen the run
// keeps (colour, scale, angle) from one DRAW to the next.
const CommandRun command_DRAW = [](Runtime& rt, const std::vector<NodePtr>& a) {
    Graphics& g = rt.graphics;
    (void)g.require();
    const std::string commands = a[0]->str(rt);
    DrawPen& pen = rt.draw_pen;
    pen.x = g.view_x(g.last_x);
    pen.y = g.view_y(g.last_y);
    if (!pen.coloured) pen.colour = g.foreground();
    RunDrawHost host(rt);
    // The last point follows the pen even when a command fails part way.
    struct Follow {
        Graphics& g;
        DrawPen& pen;
        ~Follow() {
            g.last_x = g.world_x(pen.x);
            g.last_y = g.world_y(pen.y);
        }
    } follow{g, pen};
    draw_commands(g, pen, commands, host, g.origin_x(), g.origin_y());
};

}  // namespace qbcall::host::basic
