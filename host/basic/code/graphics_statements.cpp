// The statements of the graphics modes that draw points and lines, and the
// SCREEN mode's table behind them: PSET, PRESET and LINE, on the run's
// graphics state (run/graphics.cpp). A graphics statement in SCREEN 0 is
// "Illegal function call", as QuickBASIC gives it, and can be trapped.
#include "host/basic/code/graphics_statements.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "host/basic/code/language.hpp"
#include "host/basic/code/nodes.hpp"
#include "host/basic/run/graphics.hpp"
#include "machine/bios_data_area.hpp"
#include "machine/rom_fonts.hpp"

namespace qbcall::host::basic {

namespace {

double coordinate(Runtime& rt, Node& n) {
    return is_whole(n.type) ? whole_of(n, rt) : real_of(n, rt);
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
    return colour ? rt.graphics.attribute(whole_of(*colour, rt)) : otherwise;
}

// Whole coordinates with no WINDOW are pixels as they stand: no rounding.
bool whole_pixels(const GraphicsPoint& p) {
    return !p.step && is_whole(p.x->type) && is_whole(p.y->type);
}

int pixel_coordinate(std::int32_t v) {
    if (v < -32768 || v > 32767) [[unlikely]]
        fail(Error::overflow);
    return v;
}

}  // namespace

void PsetStatement::exec(Runtime& rt) {
    Graphics& g = rt.graphics;
    (void)g.require();
    if (whole_pixels(at) && !g.window_set()) {
        const std::int32_t wx = whole_of(*at.x, rt), wy = whole_of(*at.y, rt);
        const int c = colour_or(rt, colour, preset ? 0 : g.foreground());
        const int x = pixel_coordinate(wx + g.origin_x()), y = pixel_coordinate(wy + g.origin_y());
        g.last_x = wx;
        g.last_y = wy;
        g.plot(x, y, c);
        return;
    }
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
    if (n == 2) return check_real(g.last_x, Type::single);
    if (n == 3) return check_real(g.last_y, Type::single);
    fail(Error::illegal_function_call);
}};

// PMAP(value, n): 0 and 1 a world x or y to view coordinates, 2 and 3 back.
const BuiltinCode builtin_PMAP{.real = [](Runtime& rt, BuiltinCall& c) -> double {
    const Graphics& g = rt.graphics;
    (void)g.require();
    const double v = c.args[0]->real(rt);
    switch (c.args[1]->whole(rt)) {
    case 0:
        return check_real(std::nearbyint(g.view_x(v)), Type::single);
    case 1:
        return check_real(std::nearbyint(g.view_y(v)), Type::single);
    case 2:
        return check_real(g.world_x(v), Type::single);
    case 3:
        return check_real(g.world_y(v), Type::single);
    default:
        fail(Error::illegal_function_call);
    }
}};

// ---- colours

namespace {

machine::Registers video_call(Runtime& rt, std::uint16_t ax, std::uint16_t bx, std::uint16_t cx = 0,
                              std::uint16_t dx = 0) {
    machine::Registers regs;
    regs.ax = ax;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    rt.machine->interrupt(0x10, regs);
    return regs;
}

// A 16-colour number as the 200-line modes' palette registers hold it: the
// intensity (bit 3) is the register's bit 4.
std::uint8_t cga_palette_value(int colour) {
    return static_cast<std::uint8_t>((colour & 7) | ((colour & 8) << 1));
}

// SCREEN 10's nine colours on the monochrome monitor: black, the blinking
// ones (shown in their first state), normal and bright video (bits 3 and 4
// of the palette register).
std::uint8_t mono_palette_value(int colour) {
    constexpr std::array<std::uint8_t, 9> values = {0x00, 0x00, 0x00, 0x08, 0x08, 0x08, 0x18, 0x18, 0x18};
    return values[static_cast<std::size_t>(colour)];
}

void set_palette_register(Runtime& rt, int attribute, std::uint8_t value) {
    video_call(rt, 0x1000, static_cast<std::uint16_t>((value << 8) | attribute));
}

// One attribute's colour, checked as the mode has it: a colour number of
// the EGA's palette, or a DAC value 65536 * blue + 256 * green + red with
// each part 0-63.
void set_palette(Runtime& rt, const ScreenMode* mode, std::int32_t attribute, std::int32_t colour) {
    const int attributes = mode ? mode->attributes : 16;
    const int colours = mode ? mode->colours : 64;
    if (attribute < 0 || attribute >= attributes) fail(Error::illegal_function_call);
    if (colours == 0) {
        if ((colour & ~0x3F3F3F) != 0) fail(Error::illegal_function_call);
        const auto& card = rt.machine->video_card();
        const int index =
            mode->number == 13 ? attribute : card.attribute(static_cast<std::uint8_t>(attribute));
        video_call(rt, 0x1010, static_cast<std::uint16_t>(index),
                   static_cast<std::uint16_t>((((colour >> 8) & 0x3F) << 8) | ((colour >> 16) & 0x3F)),
                   static_cast<std::uint16_t>((colour & 0x3F) << 8));
        return;
    }
    if (colour < 0 || colour >= colours) fail(Error::illegal_function_call);
    const int number = mode ? mode->number : 0;
    const std::uint8_t value = number == 10                   ? mono_palette_value(colour)
                               : colours == 16 && number != 0 ? cga_palette_value(colour)
                                                              : static_cast<std::uint8_t>(colour);
    // SCREEN 10's attributes are the pixel values 0, 1, 4 and 5.
    const int reg = number == 10 ? (attribute & 1) | ((attribute & 2) << 1) : attribute;
    set_palette_register(rt, reg, value);
}

// PALETTE needs the EGA's or VGA's palette registers.
const ScreenMode* palette_mode(Runtime& rt) {
    if (rt.machine->display() == machine::Display::monochrome ||
        rt.machine->video_card().adapter() == machine::Adapter::cga)
        fail(Error::illegal_function_call);
    return rt.graphics.mode();
}

}  // namespace

// PALETTE [attribute, colour]: alone, the mode's own colours again.
const CommandRun command_PALETTE = [](Runtime& rt, const std::vector<NodePtr>& args) {
    const ScreenMode* mode = palette_mode(rt);
    const bool attribute = !args.empty() && args[0];
    const bool colour = args.size() > 1 && args[1];
    if (!attribute && !colour) {
        rt.graphics.restore_palette();
        return;
    }
    if (!attribute || !colour) fail(Error::illegal_function_call);
    const std::int32_t a = args[0]->whole(rt);
    set_palette(rt, mode, a, args[1]->whole(rt));
};

const CommandRun palette_using = [](Runtime& rt, const std::vector<NodePtr>& args) {
    const ScreenMode* mode = palette_mode(rt);
    auto& element = static_cast<LValue&>(*args[0]);
    const bool dac = mode != nullptr && mode->colours == 0;
    // The modes of DAC values take LONGs, the others INTEGERs.
    if (element.type != (dac ? Type::long_ : Type::integer)) fail(Error::illegal_function_call);
    const FarAddress at = element.far_address(rt);
    const int attributes = mode ? mode->attributes : 16;
    const unsigned size = dac ? 4u : 2u;
    for (int a = 0; a < attributes; ++a) {
        const FarAddress e{at.segment,
                           static_cast<std::uint16_t>(at.offset + static_cast<unsigned>(a) * size)};
        const std::int32_t colour = rt.load_whole(e, element.type);
        if (colour != -1) set_palette(rt, mode, a, colour);
    }
};

// COLOR in the graphics modes:
//   SCREEN 1       COLOR [background] [, palette]: the background 0-15, CGA
//                  palette 0 (green, red, brown) or 1 (cyan, magenta, white)
//                  by the number's lowest bit
//   SCREEN 7-10    COLOR [foreground] [, background]: an attribute, and
//                  the colour attribute 0 shows
//   SCREEN 12, 13  COLOR [foreground]
//   SCREEN 2, 11   no COLOR
void graphics_color(Runtime& rt, const std::vector<NodePtr>& args) {
    Graphics& g = rt.graphics;
    const ScreenMode& m = g.require();
    auto given = [&](std::size_t k) { return k < args.size() && args[k] != nullptr; };
    if (given(2) || m.number == 2 || m.number == 11) fail(Error::illegal_function_call);
    if (m.number == 1) {
        const std::int32_t background = given(0) ? args[0]->whole(rt) : -1;
        const std::int32_t palette = given(1) ? args[1]->whole(rt) : -1;
        if (background < -1 || background > 15 || palette < -1) fail(Error::illegal_function_call);
        if (background >= 0) video_call(rt, 0x0B00, static_cast<std::uint16_t>(background));
        if (palette >= 0) video_call(rt, 0x0B00, static_cast<std::uint16_t>(0x0100 | (palette & 1)));
        return;
    }
    const std::int32_t foreground = given(0) ? args[0]->whole(rt) : -1;
    const std::int32_t background = given(1) ? args[1]->whole(rt) : -1;
    const bool has_background = m.number >= 7 && m.number <= 10;
    if (foreground < -1 || foreground >= m.attributes || background < -1 ||
        (background >= 0 && !has_background))
        fail(Error::illegal_function_call);
    if (background >= m.colours) fail(Error::illegal_function_call);
    if (foreground >= 0) {
        g.set_foreground(foreground);
        rt.console.set_graphics_colour(static_cast<std::uint8_t>(foreground));
    }
    if (background >= 0) set_palette(rt, &m, 0, background);
}

// CLS 0 clears the screen, 1 the graphics view (the screen without one),
// 2 the text viewport; CLS alone the graphics view if VIEW set one, else
// as in the text modes. The text cursor goes to the viewport's top, the
// last point to the view's middle.
void graphics_cls(Runtime& rt, int what) {
    Graphics& g = rt.graphics;
    Console& c = rt.console;
    if (what == 0) {
        g.clear_screen();
        c.locate(c.view_top(), 1);
    } else if (what == 1 || (what == -1 && g.view_set())) {
        g.clear_view();
    } else {
        c.cls(what == 2 ? Console::Clear::viewport : Console::Clear::default_);
    }
    g.centre_last_point();
}

void graphics_pcopy(Runtime& rt, std::int32_t from, std::int32_t to) {
    const ScreenMode& m = rt.graphics.require();
    if (from < 0 || from >= m.pages || to < 0 || to >= m.pages) fail(Error::illegal_function_call);
    rt.graphics.copy_page(from, to);
}

int graphics_character(Runtime& rt, int row, int column) {
    const Graphics& g = rt.graphics;
    const ScreenMode& m = g.require();
    const auto& mem = rt.machine->memory();
    const bool cga = rt.machine->video_card().adapter() == machine::Adapter::cga;
    const int height =
        cga ? 8 : std::max(1, int{mem.read8(machine::bda::segment, machine::bda::char_height)});
    std::array<std::uint8_t, 32> cell{};
    const int x0 = (column - 1) * 8, y0 = (row - 1) * height;
    for (int r = 0; r < height && r < 32; ++r)
        for (int x = 0; x < 8; ++x)
            if (x0 + x < m.width && y0 + r < m.height && g.get(x0 + x, y0 + r) != 0)
                cell[static_cast<std::size_t>(r)] =
                    static_cast<std::uint8_t>(cell[static_cast<std::size_t>(r)] | (0x80u >> x));
    // The glyphs of the set INT 43h points at (on the CGA the ROM's 8 x 8
    // set for 00h-7Fh, INT 1Fh's for the rest).
    // A blank cell is a space (the first code whose glyph is blank is 0).
    for (int k = 0; k < 257; ++k) {
        const int code = k == 0 ? 0x20 : k - 1;
        std::uint16_t seg = 0, off = 0;
        if (cga && code < 0x80) {
            seg = machine::rom_font::system_segment;
            off = static_cast<std::uint16_t>(machine::rom_font::system_offset_8x8 + code * 8);
        } else {
            const std::uint16_t vector = cga ? 0x1F * 4 : 0x43 * 4;
            off = static_cast<std::uint16_t>(mem.read16(0, vector) + (cga ? code - 0x80 : code) * height);
            seg = mem.read16(0, static_cast<std::uint16_t>(vector + 2));
        }
        bool same = true;
        for (int r = 0; r < height && same; ++r)
            same = mem.read8(seg, static_cast<std::uint16_t>(off + r)) == cell[static_cast<std::size_t>(r)];
        if (same) return code;
    }
    return 0;
}

const CommandRun view_graphics = [](Runtime& rt, const Args& args) { view(rt, args, false); };
const CommandRun view_screen = [](Runtime& rt, const Args& args) { view(rt, args, true); };
const CommandRun window_world = [](Runtime& rt, const Args& args) { window(rt, args, false); };
const CommandRun window_screen = [](Runtime& rt, const Args& args) { window(rt, args, true); };

}  // namespace qbcall::host::basic
