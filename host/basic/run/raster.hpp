// The drawing of CIRCLE, PAINT and DRAW, on physical pixels of a surface.
//
// A surface is what the graphics state offers the statements (run/graphics):
//   void plot(int x, int y, int colour)        one pixel, clipped to the view
//   int pixel(int x, int y) const              its attribute, -1 outside the view
//   void hline(int x1, int x2, int y, int c)   a clipped span, x1 <= x2
//   clip() const                               the view: x1, y1, x2, y2 inclusive
//   line(int x1, int y1, int x2, int y2, int c, std::uint16_t style)
// The algorithms here are templates on it, so the hot loops call the
// graphics state's inline pixel functions, and the tests run them on a
// plain array of attributes.
//
// CIRCLE. The points are the midpoint algorithm's on whole radii: a circle
// (both radii equal) by the circle form, symmetric under the eight
// reflections of the square, an ellipse by the two-region form, symmetric
// about both axes; both radii are reached exactly, so a circle of radius r
// spans 2r + 1 pixels each way, and the outline is 8-connected. Angles go
// anticlockwise on the screen from the positive x axis; an arc from start
// to end takes the points whose angle (measured on the ellipse, as the
// parameter of (rx cos t, -ry sin t)) lies between them, going through 0
// where start is above end; a negative angle also draws the radius to it.
//
// PAINT. The area is the 4-connected set of pixels in the view, reached
// from the seed without crossing the border colour. A colour fills all of
// it. A tile gives each pixel the colour of its place in the pattern: row
// y MOD rows of the tile, bit x MOD 8 of its bytes (the pattern is aligned
// to the screen, not to the seed). A tiled fill also stops, as QuickBASIC's
// does, at a run of pixels that already shows the pattern there, so that a
// fill meeting its own pattern ends: a run that shows the background tile's
// row as well (PAINT's fourth argument) is painted through.
//
// DRAW. A string of commands, each a letter and its number; spaces and
// semicolons between them are ignored. The pen moves in view pixels (the
// statement converts the last point into and out of them): U D L R E F G H
// n move n units of S/4 pixels, turned by the angle (A n: n x 90 degrees,
// TA n: -360 to 360), drawing in the pen's colour; M x,y goes to (x, y), or
// by (x, y) where x has a sign, turned and scaled as the letters are; B
// before a move moves without drawing, N returns to where it started; C n
// sets the colour, S n the scale (1-255), P paint,border paints from the
// pen; X runs another string. A number may be =, then the three bytes of
// VARPTR$ of a numeric variable; X takes VARPTR$ of a string.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/basic/lang/types.hpp"

namespace qbcall::host::basic {

// ---- CIRCLE

// The largest radius, in pixels, a figure may have: coordinates are 16-bit.
inline constexpr double max_radius = 32767;

// Whole radii from the real ones a statement gives: rounded, "Overflow" past
// 16 bits.
int whole_radius(double r);

// The points of the outline centred on (0, 0) with whole radii a (x) and b
// (y), one quadrant at a time: emit(dx, dy) gets each point of the quadrant
// dx >= 0, dy >= 0 once.
template <class Emit>
void quadrant_points(int a, int b, Emit&& emit) {
    if (a == b) {
        // The circle form: the octant from (0, r) to the diagonal, and its
        // mirror image in the diagonal.
        int x = 0, y = a, d = 1 - a;
        while (x <= y) {
            emit(x, y);
            if (x != y) emit(y, x);
            ++x;
            if (d < 0) {
                d += 2 * x + 1;
            } else {
                --y;
                d += 2 * (x - y) + 1;
            }
        }
        return;
    }
    if (a == 0 || b == 0) {
        // A line: the figure of aspect 0 or of a radius below half a pixel.
        if (a == 0)
            for (int y = b; y >= 0; --y) emit(0, y);
        else
            for (int x = 0; x <= a; ++x) emit(x, 0);
        return;
    }
    // The two-region form, on F(x, y) = b²x² + a²y² - a²b² at the midpoints,
    // times four so that the halves stay whole.
    const std::int64_t a2 = std::int64_t{a} * a, b2 = std::int64_t{b} * b;
    std::int64_t x = 0, y = b;
    while (b2 * x < a2 * y) {
        emit(static_cast<int>(x), static_cast<int>(y));
        const std::int64_t f = 4 * b2 * (x + 1) * (x + 1) + a2 * (2 * y - 1) * (2 * y - 1) - 4 * a2 * b2;
        ++x;
        if (f >= 0) --y;
    }
    while (y >= 0) {
        emit(static_cast<int>(x), static_cast<int>(y));
        const std::int64_t f = b2 * (2 * x + 1) * (2 * x + 1) + 4 * a2 * (y - 1) * (y - 1) - 4 * a2 * b2;
        --y;
        if (f < 0) ++x;
    }
    // A flat ellipse can leave the first region at y = 0 short of a.
    for (++x; x <= a; ++x) emit(static_cast<int>(x), 0);
}

// The points of the whole outline, each once: emit(dx, dy) relative to the
// centre, dy downwards.
template <class Emit>
void ellipse_points(int a, int b, Emit&& emit) {
    quadrant_points(a, b, [&](int x, int y) {
        emit(x, y);
        if (x != 0) emit(-x, y);
        if (y != 0) emit(x, -y);
        if (x != 0 && y != 0) emit(-x, -y);
    });
}

// An arc's angles as CIRCLE takes them: each from -2π to 2π (beyond is
// "Illegal function call"); a negative one also draws the radius.
struct ArcAngles {
    double start = 0, end = 0;  // 0 to 2π
    bool start_radius = false, end_radius = false;
};
ArcAngles arc_angles(double start, double end);

// Whether the point (dx, dy) of the outline with radii a, b lies on the arc.
bool on_arc(const ArcAngles& arc, int a, int b, int dx, int dy);

// The end of a radius at `angle` on the outline with radii a, b.
std::pair<int, int> arc_point(int a, int b, double angle);

template <class S>
void draw_ellipse(S& s, int cx, int cy, int a, int b, int colour) {
    ellipse_points(a, b, [&](int dx, int dy) { s.plot(cx + dx, cy + dy, colour); });
}

template <class S>
void draw_arc(S& s, int cx, int cy, int a, int b, int colour, const ArcAngles& arc) {
    ellipse_points(a, b, [&](int dx, int dy) {
        if (on_arc(arc, a, b, dx, dy)) s.plot(cx + dx, cy + dy, colour);
    });
    if (arc.start_radius) {
        const auto [x, y] = arc_point(a, b, arc.start);
        s.line(cx, cy, cx + x, cy + y, colour, 0xFFFF);
    }
    if (arc.end_radius) {
        const auto [x, y] = arc_point(a, b, arc.end);
        s.line(cx, cy, cx + x, cy + y, colour, 0xFFFF);
    }
}

// ---- PAINT

// A tile: the bytes of PAINT's string as the mode lays out a row of
// pixels. In the planar modes a row is one byte for each plane (bit 7 the
// leftmost pixel, byte p the attribute's bit p); elsewhere one byte holds
// 8 / bits pixels of `bits` bits each, the leftmost in the high bits. The
// pattern repeats every 8 pixels across and every `rows` rows down.
class Tile {
public:
    // "Illegal function call" for an empty string or one of more than 64 bytes.
    Tile(std::string_view bytes, int bits, int planes);
    int rows() const { return rows_; }
    int colour(int x, int y) const {
        const int row = y % rows_;
        return colours_[static_cast<std::size_t>((row < 0 ? row + rows_ : row) * 8 + (x & 7))];
    }
    // The colours of row `row` (0 to rows - 1), 8 pixels.
    const int* row(int row) const { return &colours_[static_cast<std::size_t>(row) * 8]; }

private:
    int rows_ = 1;
    std::vector<int> colours_;  // rows x 8
};

// The colours of the background tile: its first row, 8 pixels; the check
// QuickBASIC makes, that no more than two rows of the tile in a row show it
// ("Illegal function call").
struct BackgroundRow {
    int colours[8];
};
BackgroundRow background_row(const Tile& tile, std::string_view bytes, int bits, int planes);

// The area from (x, y): span(l, r, y) paints each run of it and says whether
// the fill goes on from that run to the rows above and below it.
template <class S, class Span>
void flood(S& s, int x, int y, int border, Span&& span) {
    const auto c = s.clip();
    if (x < c.x1 || x > c.x2 || y < c.y1 || y > c.y2) return;
    const int w = c.x2 - c.x1 + 1;
    const int h = c.y2 - c.y1 + 1;
    std::vector<std::uint64_t> seen((static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + 63) / 64);
    const auto index = [&](int px, int py) {
        return static_cast<std::size_t>(py - c.y1) * static_cast<std::size_t>(w) +
               static_cast<std::size_t>(px - c.x1);
    };
    const auto open = [&](int px, int py) {
        const std::size_t i = index(px, py);
        return (seen[i >> 6] >> (i & 63) & 1) == 0 && s.pixel(px, py) != border;
    };
    std::vector<std::pair<int, int>> pending{{x, y}};
    while (!pending.empty()) {
        const auto [px, py] = pending.back();
        pending.pop_back();
        if (!open(px, py)) continue;
        int l = px, r = px;
        while (l > c.x1 && open(l - 1, py)) --l;
        while (r < c.x2 && open(r + 1, py)) ++r;
        for (int i = l; i <= r; ++i) {
            const std::size_t k = index(i, py);
            seen[k >> 6] |= std::uint64_t{1} << (k & 63);
        }
        if (!span(l, r, py)) continue;
        for (const int ny : {py - 1, py + 1}) {
            if (ny < c.y1 || ny > c.y2) continue;
            bool run = false;
            for (int i = l; i <= r; ++i) {
                const bool o = open(i, ny);
                if (o && !run) pending.emplace_back(i, ny);
                run = o;
            }
        }
    }
}

// PAINT with a colour: every pixel of the area.
template <class S>
void paint_colour(S& s, int x, int y, int colour, int border) {
    flood(s, x, y, border, [&](int l, int r, int row) {
        s.hline(l, r, row, colour);
        return true;
    });
}

// PAINT with a tile (and perhaps a background tile).
template <class S>
void paint_tile(S& s, int x, int y, const Tile& tile, int border, const BackgroundRow* background) {
    flood(s, x, y, border, [&](int l, int r, int row) {
        bool changed = false, shows_background = background != nullptr;
        for (int i = l; i <= r; ++i) {
            const int old = s.pixel(i, row);
            const int now = tile.colour(i, row);
            if (old != now) {
                changed = true;
                s.plot(i, row, now);
            }
            if (shows_background && old != background->colours[i & 7]) shows_background = false;
        }
        return changed || shows_background;
    });
}

// ---- DRAW

// The pen: where it is in view pixels, its colour, scale and angle. The
// run keeps one from DRAW to DRAW; its place is the last point's.
struct DrawPen {
    double x = 0, y = 0;
    int colour = 15;
    bool coloured = false;  // C has set the colour: else DRAW draws in COLOR's
    int scale = 4;          // S: a unit is scale/4 pixels
    int angle = 0;          // degrees anticlockwise, -360 to 360
};

// What DRAW needs of the program besides the pixels: the variables that
// "=" and X name by VARPTR$ (type byte and data segment offset) and the
// mode's check of a colour attribute.
class DrawHost {
public:
    virtual ~DrawHost() = default;
    // A numeric variable's value (types 2, 4, 8, 20).
    virtual double number(std::uint8_t type, std::uint16_t offset) = 0;
    // A string variable's text, by its descriptor's offset.
    virtual std::string text(std::uint16_t offset) = 0;
    // A colour attribute, "Illegal function call" where the mode has none.
    virtual int attribute(std::int32_t colour) = 0;
};

// The commands of one DRAW string read one by one (raster.cpp).
class DrawReader {
public:
    DrawReader(std::string_view text, DrawHost& host) : text_(text), host_(&host) {}
    // The next command letter, upper case; 0 at the end.
    char command();
    // A number after a command: digits, or "=" and a VARPTR$. `sign`: a +
    // or - may stand first (TA, M); `given` says whether one was there.
    std::int32_t number(bool sign, bool& given);
    std::int32_t number(bool sign = false) {
        bool given = false;
        const std::int32_t n = number(sign, given);
        if (!given) fail(Error::illegal_function_call);
        return n;
    }
    // Whether the next character (after spaces) is a + or a -, for M.
    bool signed_next();
    void expect_comma();
    // X's string: "X" and a VARPTR$ of a string.
    std::string substring();

private:
    void skip_spaces();
    std::string_view text_;
    std::size_t at_ = 0;
    DrawHost* host_;
};

// The move of (dx, dy) units turned by the pen's angle and scaled, in pixels.
std::pair<double, double> pen_step(const DrawPen& pen, double dx, double dy);

// A pen coordinate as a pixel: rounded; "Overflow" past 16 bits.
int pen_pixel(double v);

// How deep X may nest: each level is another string run inside this one.
inline constexpr int max_draw_depth = 64;

template <class S>
void draw_commands(S& s, DrawPen& pen, std::string_view text, DrawHost& host, int origin_x, int origin_y,
                   int depth = 0) {
    if (depth > max_draw_depth) fail(Error::out_of_stack_space);
    DrawReader in(text, host);
    bool blank = false, back = false;
    const auto go_to = [&](double nx, double ny) {
        const int x1 = pen_pixel(pen.x), y1 = pen_pixel(pen.y);
        const int x2 = pen_pixel(nx), y2 = pen_pixel(ny);
        if (!blank) s.line(origin_x + x1, origin_y + y1, origin_x + x2, origin_y + y2, pen.colour, 0xFFFF);
        if (!back) {
            pen.x = nx;
            pen.y = ny;
        }
        blank = back = false;
    };
    const auto step = [&](int dx, int dy) {
        bool given = false;
        std::int32_t n = in.number(false, given);
        if (!given) n = 1;
        const auto [mx, my] = pen_step(pen, static_cast<double>(dx) * n, static_cast<double>(dy) * n);
        go_to(pen.x + mx, pen.y + my);
    };
    for (char c = in.command(); c != 0; c = in.command()) {
        switch (c) {
        case 'U':
            step(0, -1);
            break;
        case 'D':
            step(0, 1);
            break;
        case 'L':
            step(-1, 0);
            break;
        case 'R':
            step(1, 0);
            break;
        case 'E':
            step(1, -1);
            break;
        case 'F':
            step(1, 1);
            break;
        case 'G':
            step(-1, 1);
            break;
        case 'H':
            step(-1, -1);
            break;
        case 'M': {
            const bool relative = in.signed_next();
            const std::int32_t mx = in.number(true);
            in.expect_comma();
            const std::int32_t my = in.number(true);
            if (relative) {
                const auto [sx, sy] = pen_step(pen, mx, my);
                go_to(pen.x + sx, pen.y + sy);
            } else {
                go_to(mx, my);
            }
            break;
        }
        case 'B':
            blank = true;
            break;
        case 'N':
            back = true;
            break;
        case 'A': {
            const std::int32_t n = in.number();
            if (n < 0 || n > 3) fail(Error::illegal_function_call);
            pen.angle = n * 90;
            break;
        }
        case 'T': {
            if (in.command() != 'A') fail(Error::illegal_function_call);
            const std::int32_t n = in.number(true);
            if (n < -360 || n > 360) fail(Error::illegal_function_call);
            pen.angle = n;
            break;
        }
        case 'C':
            pen.colour = host.attribute(in.number());
            pen.coloured = true;
            break;
        case 'S': {
            const std::int32_t n = in.number();
            if (n < 1 || n > 255) fail(Error::illegal_function_call);
            pen.scale = n;
            break;
        }
        case 'P': {
            const int paint = host.attribute(in.number());
            in.expect_comma();
            const int border = host.attribute(in.number());
            paint_colour(s, origin_x + pen_pixel(pen.x), origin_y + pen_pixel(pen.y), paint, border);
            break;
        }
        case 'X': {
            const std::string sub = in.substring();
            draw_commands(s, pen, sub, host, origin_x, origin_y, depth + 1);
            break;
        }
        default:
            fail(Error::illegal_function_call);
        }
    }
}

}  // namespace qbcall::host::basic
