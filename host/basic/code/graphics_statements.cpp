// The statements of the graphics modes that draw points and lines, and the
// SCREEN mode's table behind them: PSET, PRESET and LINE, on the run's
// graphics state (run/graphics.cpp). A graphics statement in SCREEN 0 is
// "Illegal function call", as QuickBASIC gives it, and can be trapped.
#include "host/basic/code/graphics_statements.hpp"

#include <cmath>
#include <utility>

#include "host/basic/code/language.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/run/graphics.hpp"

namespace qbcall::host::basic {

namespace {

double coordinate(Runtime& rt, Node& n) {
    return is_whole(n.type) ? n.whole(rt) : n.real(rt);
}

// A point in world coordinates, STEP's offset added to the last point.
struct WorldPoint {
    double x, y;
};

WorldPoint world_point(Runtime& rt, const GraphicsPoint& p) {
    const Graphics& g = rt.graphics;
    const double x = coordinate(rt, *p.x);
    const double y = coordinate(rt, *p.y);
    if (p.step) return {g.last_x + x, g.last_y + y};
    return {x, y};
}

int colour_or(Runtime& rt, const NodePtr& colour, int otherwise) {
    return colour ? rt.graphics.attribute(colour->whole(rt)) : otherwise;
}

}  // namespace

void PsetStatement::exec(Runtime& rt) {
    Graphics& g = rt.graphics;
    (void)g.require();
    const WorldPoint p = world_point(rt, at);
    const int c = colour_or(rt, colour, preset ? 0 : g.foreground());
    const int x = g.physical_x(p.x);
    const int y = g.physical_y(p.y);
    g.last_x = p.x;
    g.last_y = p.y;
    g.plot(x, y, c);
}

void LineStatement::exec(Runtime& rt) {
    Graphics& g = rt.graphics;
    (void)g.require();
    const WorldPoint a = has_start ? world_point(rt, from) : WorldPoint{g.last_x, g.last_y};
    // STEP in the second point counts from the first.
    WorldPoint b{coordinate(rt, *to.x), coordinate(rt, *to.y)};
    if (to.step) {
        b.x += a.x;
        b.y += a.y;
    }
    const int c = colour_or(rt, colour, g.foreground());
    std::uint16_t pattern = 0xFFFF;
    if (style) {
        const std::int32_t s = style->whole(rt);
        if (s < -32768 || s > 65535) fail(Error::overflow);
        pattern = static_cast<std::uint16_t>(s);
    }
    const int x1 = g.physical_x(a.x), y1 = g.physical_y(a.y);
    const int x2 = g.physical_x(b.x), y2 = g.physical_y(b.y);
    g.last_x = b.x;
    g.last_y = b.y;
    switch (shape) {
    case Shape::line:
        g.line(x1, y1, x2, y2, c, pattern);
        break;
    case Shape::box:
        g.box(x1, y1, x2, y2, c, pattern);
        break;
    case Shape::filled_box:
        g.fill_box(x1, y1, x2, y2, c);
        break;
    }
}

namespace {

using Args = std::vector<NodePtr>;

// VIEW's corners: physical pixels of the screen, in either order, every
// one on the screen.
void view(Runtime& rt, const Args& args, bool screen) {
    Graphics& g = rt.graphics;
    const ScreenMode& m = g.require();
    if (args.empty()) {
        g.reset_view();
        return;
    }
    auto pixel = [&](std::size_t k, int limit) {
        const double v = args[k]->real(rt);
        const double r = std::nearbyint(v);
        if (!(r >= 0 && r < limit)) fail(Error::illegal_function_call);
        return static_cast<int>(r);
    };
    int x1 = pixel(0, m.width), y1 = pixel(1, m.height), x2 = pixel(2, m.width), y2 = pixel(3, m.height);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const bool has_fill = args.size() > 4 && args[4];
    const bool has_border = args.size() > 5 && args[5];
    const int fill = has_fill ? g.attribute(args[4]->whole(rt)) : 0;
    const int border = has_border ? g.attribute(args[5]->whole(rt)) : 0;
    // The border goes round the view, one pixel outside it, where the
    // screen has room; then the view clips.
    if (has_border) {
        g.reset_view();
        g.box(x1 - 1, y1 - 1, x2 + 1, y2 + 1, border);
    }
    g.set_view(Clip{x1, y1, x2, y2}, screen);
    if (has_fill) g.fill_box(x1, y1, x2, y2, fill);
}

void window(Runtime& rt, const Args& args, bool screen) {
    Graphics& g = rt.graphics;
    (void)g.require();
    if (args.empty()) {
        g.reset_window();
        return;
    }
    double x1 = args[0]->real(rt), y1 = args[1]->real(rt), x2 = args[2]->real(rt), y2 = args[3]->real(rt);
    if (x1 == x2 || y1 == y2) fail(Error::illegal_function_call);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    g.set_window(x1, y1, x2, y2, screen);
}

}  // namespace

// POINT(x, y): the attribute at a point, -1 outside the view; POINT(n):
// the last point, 0 and 1 in view coordinates, 2 and 3 in world ones.
const BuiltinCode builtin_POINT{.real = [](Runtime& rt, BuiltinCall& c) -> double {
    const Graphics& g = rt.graphics;
    (void)g.require();
    const double a = c.args[0]->real(rt);
    if (c.args.size() > 1 && c.args[1]) {
        const double b = c.args[1]->real(rt);
        return g.pixel(g.physical_x(a), g.physical_y(b));
    }
    const double n = std::nearbyint(a);
    if (n == 0) return std::nearbyint(g.view_x(g.last_x));
    if (n == 1) return std::nearbyint(g.view_y(g.last_y));
    if (n == 2) return g.last_x;
    if (n == 3) return g.last_y;
    fail(Error::illegal_function_call);
}};

// PMAP(value, n): 0 and 1 a world x or y to view coordinates, 2 and 3 back.
const BuiltinCode builtin_PMAP{.real = [](Runtime& rt, BuiltinCall& c) -> double {
    const Graphics& g = rt.graphics;
    (void)g.require();
    const double v = c.args[0]->real(rt);
    switch (c.args[1]->whole(rt)) {
    case 0:
        return std::nearbyint(g.view_x(v));
    case 1:
        return std::nearbyint(g.view_y(v));
    case 2:
        return g.world_x(v);
    case 3:
        return g.world_y(v);
    default:
        fail(Error::illegal_function_call);
    }
}};

const CommandRun view_graphics = [](Runtime& rt, const Args& args) { view(rt, args, false); };
const CommandRun view_screen = [](Runtime& rt, const Args& args) { view(rt, args, true); };
const CommandRun window_world = [](Runtime& rt, const Args& args) { window(rt, args, false); };
const CommandRun window_screen = [](Runtime& rt, const Args& args) { window(rt, args, true); };

}  // namespace qbcall::host::basic
