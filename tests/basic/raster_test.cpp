// CIRCLE's points, PAINT's fill, DRAW's commands and GET/PUT's pictures on
// a plain array of attributes with a view, the surface the graphics state
// offers the statements.
#include "host/basic/run/raster.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/basic/run/pictures.hpp"

using namespace qbcall;
using namespace qbcall::host::basic;

namespace {

// The tests here run the drawing templates on a surface kept in memory and compare the resulting
// pixels or bytes with expected ones. Canvas supplies what those templates ask of a surface: plot,
// pixel, hline, line and clip, all bounded by a View whose corners are inclusive. Circles, fills
// and pictures are checked against properties or a second computation, while tiles and DRAW
// strings are checked against literal tables. Refusals go through error_of, which turns a thrown
// BasicError into its number. A test builds its own Canvas, so no pixels pass from one test to
// another.
struct View {
    // The defaults describe an empty view: x2 is left of x1, so no point passes in_view until
    // Canvas's constructor sets real corners.
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};

// A screen of attributes; drawing is clipped to the view.
struct Canvas {
    int w, h;
    // Attributes row by row, w to a row; 40 wide, the point (3, 2) is element 2 * 40 + 3 = 83.
    std::vector<int> px;
    View view;
    int plots = 0;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width * height), 0) {
        // The far corners are width - 1 and height - 1 because the view includes its last column
        // and row.
        view = {0, 0, width - 1, height - 1};
    }
    bool in_view(int x, int y) const { return x >= view.x1 && x <= view.x2 && y >= view.y1 && y <= view.y2; }
    // The index is not range checked: x = -1 would land on the end of the row above. Callers pass
    // points on the screen, or go through plot and pixel, which test the view first.
    int& at(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
    int at(int x, int y) const { return px[static_cast<std::size_t>(y * w + x)]; }
    void plot(int x, int y, int c) {
        ++plots;
        // The view test comes before at, so figures that hang over the edge lose their outside
        // points instead of writing elsewhere in px. This relies on the view itself lying within
        // the screen.
        if (in_view(x, y)) at(x, y) = c;
    }
    // -1 stands for anything outside the view. No attribute is negative, so it can't be mistaken
    // for a colour, and reference_area tests for it with < 0.
    int pixel(int x, int y) const { return in_view(x, y) ? at(x, y) : -1; }
    void hline(int x1, int x2, int y, int c) {
        // Both ends are drawn, and x1 greater than x2 draws nothing.
        for (int x = x1; x <= x2; ++x) plot(x, y, c);
    }
    View clip() const { return view; }
    // Bresenham, both ends drawn.
    std::uint16_t line(int x1, int y1, int x2, int y2, int c, std::uint16_t style) {
        // dy is kept negative so one error term serves both axes. The line is solid whatever the
        // style, which goes back to the caller unchanged. From (10,10) to (12,13): dx 2, dy -3,
        // err -1, and the points are (10,10), (11,11), (11,12), (12,13), the ones the DRAW case
        // move_absolute expects.
        const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            plot(x1, y1, c);
            // The test follows the plot, so a line whose ends coincide still draws its one point.
            if (x1 == x2 && y1 == y2) break;
            // Taken once, before either step changes err: both tests below must judge the same
            // error, and when both pass the step is diagonal.
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x1 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y1 += sy;
            }
        }
        return style;
    }
    std::set<std::pair<int, int>> of(int colour) const {
        // The whole screen is searched, not just the view, so a comparison with an expected set
        // catches stray pixels as well as absent ones.
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (at(x, y) == colour) s.emplace(x, y);
        return s;
    }
};

// Gives the BASIC error number that f raises, or 0 when it returns normally. An exception of
// another kind passes through and fails the test, so 0 does mean that f ran to its end.
int error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const BasicError& e) {
        return e.code();
    }
    return 0;
}

// ---- CIRCLE

struct ModeShape {
    // Also the suffix of the test's name, where GoogleTest accepts just letters, digits and
    // underscores.
    const char* name;
    int width, height;
};
// QuickBASIC's default aspect is 4/3 of the screen's height over its width.
const ModeShape mode_shapes[] = {{"screen1", 320, 200},
                                 {"screen2", 640, 200},
                                 {"screen9", 640, 350},
                                 {"screen11", 640, 480},
                                 {"screen13", 320, 200}};

class CircleShape : public ::testing::TestWithParam<ModeShape> {};

// For a run of radii, collects the ellipse's points about (0, 0) and checks properties instead of
// a stored picture: no repeats, mirror symmetry, closeness to the true curve, an unbroken outline
// and exact extents.
TEST_P(CircleShape, ExtentsSymmetryAndNearness) {
    const ModeShape m = GetParam();
    // SCREEN 1 gives 4/3 * 200/320 = 0.833, SCREEN 2 gives 0.417, and SCREEN 11 gives 1, the case
    // that makes a true circle in pixels.
    const double aspect = 4.0 / 3.0 * m.height / m.width;
    // Each radius up to 12, where rounding shows most, then steps of 7: 19, 26 and so on to 89.
    for (int r = 0; r <= 90; r += (r < 12 ? 1 : 7)) {
        // The radius belongs to the longer axis. Below 1 the aspect shrinks the vertical one: r 30
        // in SCREEN 1 asks for 30 across and 25 down. Otherwise r is vertical and the horizontal
        // radius is divided by the aspect.
        const int a = whole_radius(aspect < 1 ? r : r / aspect);
        const int b = whole_radius(aspect < 1 ? r * aspect : r);
        std::vector<std::pair<int, int>> pts;
        ellipse_points(a, b, [&](int x, int y) { pts.emplace_back(x, y); });
        const std::set<std::pair<int, int>> set(pts.begin(), pts.end());
        // The set drops repeats, so equal sizes mean that no point was reported twice.
        ASSERT_EQ(set.size(), pts.size()) << "r " << r << ": a point twice";
        // Starting from the centre is sound because the figure surrounds it; radius 0 leaves all
        // four at 0.
        int minx = 0, maxx = 0, miny = 0, maxy = 0;
        for (const auto& [x, y] : pts) {
            minx = std::min(minx, x), maxx = std::max(maxx, x);
            miny = std::min(miny, y), maxy = std::max(maxy, y);
            EXPECT_TRUE(set.count({-x, y}) && set.count({x, -y}))
                << "r " << r << " (" << x << "," << y << ")";
            // Equal radii add the symmetry about the diagonal, which an ellipse lacks.
            if (a == b) {
                EXPECT_TRUE(set.count({y, x})) << "r " << r << " (" << x << "," << y << ")";
            }
            // Each point within a pixel of the true ellipse.
            if (a > 0 && b > 0) {
                // The angle parameter of the ellipse, atan2(y / b, x / a) with both arguments
                // multiplied by a * b to avoid dividing. The point it gives on the curve need not
                // be the nearest one, so a distance of at most 1 here also bounds the true
                // distance.
                const double t = std::atan2(static_cast<double>(y) * a, static_cast<double>(x) * b);
                const double ex = a * std::cos(t), ey = b * std::sin(t);
                EXPECT_LE(std::hypot(x - ex, y - ey), 1.0) << "r " << r << " (" << x << "," << y << ")";
            }
            // 8-connected and closed: two neighbours at least.
            if (a >= 2 && b >= 2) {
                // Counts the lit points among the eight around this one; dx || dy leaves out the
                // point itself. Flat figures are excluded above, since the ends of a line have a
                // single neighbour.
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) n += (dx || dy) && set.count({x + dx, y + dy});
                EXPECT_GE(n, 2) << "r " << r << " (" << x << "," << y << ")";
            }
        }
        EXPECT_EQ(maxx, a) << "r " << r;
        EXPECT_EQ(minx, -a) << "r " << r;
        EXPECT_EQ(maxy, b) << "r " << r;
        EXPECT_EQ(miny, -b) << "r " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CircleShape, ::testing::ValuesIn(mode_shapes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CirclePoints, SmallFiguresAndFlatOnes) {
    // Counts the calls, not distinct points, so a point reported twice would raise the figure.
    const auto count = [](int a, int b) {
        int n = 0;
        ellipse_points(a, b, [&](int, int) { ++n; });
        return n;
    };
    EXPECT_EQ(count(0, 0), 1);    // a point
    EXPECT_EQ(count(5, 0), 11);   // aspect 0: a line 2a + 1 long
    EXPECT_EQ(count(0, 4), 9);    // a vertical line
    EXPECT_EQ(count(1, 1), 4);    // the four neighbours of the centre
    // 81 is 2 * 40 + 1, at least one point for each column from -40 to 40.
    EXPECT_GE(count(40, 1), 81);  // a flat ellipse reaches both ends
    // 40000 is beyond the 16-bit integer limit of 32767, hence error 6, Overflow.
    EXPECT_EQ(error_of([] { whole_radius(40000); }), 6);
}

TEST(CirclePoints, ArcsTakeTheirQuadrantsAndRadii) {
    const double pi = std::numbers::pi;
    // With its centre at (50, 50) and radii 30 and 20 the figure lies well inside 101 by 101, so
    // clipping plays no part here.
    Canvas c(101, 101);
    // From 0 to π/2: the upper right quarter, y upwards.
    draw_arc(c, 50, 50, 30, 20, 1, arc_angles(0, pi / 2));
    for (const auto& [x, y] : c.of(1)) {
        // Both limits include the centre's own column and row, where the arc's two ends lie. Rows
        // count downwards, so the upper half has y of 50 or less.
        EXPECT_GE(x, 50);
        EXPECT_LE(y, 50);
    }
    // The ends of the arc: angle 0 at 50 + 30 = 80 across, and π/2 at 50 - 20 = 30 down.
    EXPECT_EQ(c.at(80, 50), 1);
    EXPECT_EQ(c.at(50, 30), 1);
    // From 3π/2 round through 0 to π/2: the right half.
    Canvas d(101, 101);
    // The start is larger than the end, so the arc must carry on past 2π. Swapping the two angles
    // would draw the left half instead.
    draw_arc(d, 50, 50, 30, 20, 1, arc_angles(3 * pi / 2, pi / 2));
    for (const auto& [x, y] : d.of(1)) EXPECT_GE(x, 50);
    EXPECT_EQ(d.at(50, 70), 1);
    EXPECT_EQ(d.at(50, 30), 1);
    // Two halves make the whole.
    Canvas whole(101, 101), halves(101, 101);
    draw_ellipse(whole, 50, 50, 30, 20, 1);
    draw_arc(halves, 50, 50, 30, 20, 1, arc_angles(0, pi));
    draw_arc(halves, 50, 50, 30, 20, 1, arc_angles(pi, 2 * pi));
    // The halves meet at 0 and π, and plotting a shared point twice in one colour changes nothing.
    // Comparing the whole array shows gaps and extra points alike.
    EXPECT_EQ(whole.px, halves.px);
    // Negative angles draw the radii: to the right (-0 cannot, so a hair
    // above) and to the top.
    Canvas r(101, 101);
    draw_arc(r, 50, 50, 30, 20, 1, arc_angles(-1e-7, -pi / 2));
    // The radius runs from the centre to the rim with both ends lit, 50 to 80.
    for (int x = 50; x <= 80; ++x) EXPECT_EQ(r.at(x, 50), 1) << x;
    for (int y = 30; y <= 50; ++y) EXPECT_EQ(r.at(50, y), 1) << y;
    // The rim's leftmost point lies outside this quarter, so neither the arc nor a radius may
    // touch it.
    EXPECT_EQ(r.at(20, 50), 0);
    // Angles past 2π are refused.
    EXPECT_EQ(error_of([] { arc_angles(7, 1); }), 5);
    // The size of the angle is judged without its sign: 6.3 exceeds 2π, about 6.28319, while
    // 6.2831853 falls just short and passes. Error 5 is Illegal function call.
    EXPECT_EQ(error_of([] { arc_angles(0, -6.3); }), 5);
    EXPECT_EQ(error_of([] { arc_angles(-6.2831853, 6.2831853); }), 0);
}

// ---- PAINT

// The area from (x, y) the test's own way: breadth first over 4-neighbours.
std::set<std::pair<int, int>> reference_area(const Canvas& c, int x, int y, int border) {
    std::set<std::pair<int, int>> area;
    // A seed outside the view or on the border gives an empty area, which the caller reads as
    // nothing to paint.
    if (c.pixel(x, y) < 0 || c.pixel(x, y) == border) return area;
    std::deque<std::pair<int, int>> q{{x, y}};
    // Points are marked when they are queued, not when they are taken out. Otherwise a point with
    // several open neighbours would be queued several times.
    area.emplace(x, y);
    while (!q.empty()) {
        const auto [px, py] = q.front();
        q.pop_front();
        // Only the four straight neighbours count, so a border whose pixels touch just at their
        // corners still holds the fill.
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = px + dx, ny = py + dy;
            if (c.pixel(nx, ny) < 0 || c.pixel(nx, ny) == border || area.count({nx, ny})) continue;
            area.emplace(nx, ny);
            q.emplace_back(nx, ny);
        }
    }
    return area;
}

TEST(PaintFill, FillsExactlyTheInsideOfClosedFigures) {
    // A fixed seed, so the round named in a failure shows the same picture on the next run.
    std::mt19937 rng(26);
    for (int round = 0; round < 40; ++round) {
        Canvas c(120, 90);
        // Rings, lines and specks in the border colour 3 and in others.
        for (int k = 0; k < 6; ++k) {
            // 0 to 3, of which 3 is the border. Colour 0 can cut gaps into earlier figures, and
            // colour 2 lays down pixels already in the paint's colour, which the fill has to cross
            // and not take for a wall.
            const int colour = static_cast<int>(rng() % 4);
            const int cx = static_cast<int>(rng() % 120), cy = static_cast<int>(rng() % 90);
            if (k % 2)
                draw_ellipse(c, cx, cy, static_cast<int>(rng() % 40), static_cast<int>(rng() % 30), colour);
            else
                c.line(cx, cy, static_cast<int>(rng() % 120), static_cast<int>(rng() % 90), colour, 0xFFFF);
        }
        // Narrowed after the drawing, so figures remain beyond the view and must survive
        // untouched. The seed may fall out there too, and then nothing may change.
        if (round % 3 == 0) c.view = {10, 5, 100, 80};
        const int sx = static_cast<int>(rng() % 120), sy = static_cast<int>(rng() % 90);
        const Canvas before = c;
        // Worked out before painting, because paint_colour alters the pixels this reads.
        const auto area = reference_area(c, sx, sy, 3);
        paint_colour(c, sx, sy, 2, 3);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // Every pixel is checked: 2 inside the area, its former colour elsewhere, so a
                // leak fails as surely as a missed corner.
                const int want = area.count({x, y}) ? 2 : before.at(x, y);
                ASSERT_EQ(c.at(x, y), want) << "round " << round << " at " << x << "," << y;
            }
    }
}

TEST(PaintFill, SeedOnTheBorderOrOutsideTheViewPaintsNothing) {
    Canvas c(40, 40);
    draw_ellipse(c, 20, 20, 10, 10, 3);
    const Canvas before = c;
    paint_colour(c, 30, 20, 1, 3);  // on the ring
    EXPECT_EQ(c.px, before.px);
    // The view now ends at column 19, one short of the ring's centre column.
    c.view = {0, 0, 19, 39};
    paint_colour(c, 25, 20, 1, 3);  // right of the view
    EXPECT_EQ(c.px, before.px);
    // Inside, with the view cutting the ring: only the view's part.
    paint_colour(c, 15, 20, 1, 3);
    // The ring alone would let the fill reach beyond column 19; here the edge of the view has to
    // act as a wall.
    for (const auto& [x, y] : c.of(1)) EXPECT_LE(x, 19);
    EXPECT_EQ(c.at(15, 20), 1);
}

TEST(PaintFill, TileLayoutsPerMode) {
    // SCREEN 1: two bits a pixel, four pixels a byte.
    const Tile one(std::string{"\x1B"}, 2, 1);  // 00 01 10 11
    EXPECT_EQ(one.rows(), 1);
    // 1B hexadecimal is 00 01 10 11, so the colours repeat 0 1 2 3 every four columns. Row 7 of a
    // one-row tile is row 0 again.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(one.colour(x, 7), x % 4) << x;
    // SCREEN 2 and 11: one bit, eight pixels a byte; three rows.
    const Tile two(std::string{"\x80\x01\xFF"}, 1, 1);
    EXPECT_EQ(two.rows(), 3);
    // The highest bit is the leftmost pixel: 80 hexadecimal lights pixel 0, and 01 lights pixel 7.
    EXPECT_EQ(two.colour(0, 0), 1);
    EXPECT_EQ(two.colour(1, 0), 0);
    EXPECT_EQ(two.colour(7, 4), 1);  // row 4 MOD 3 = 1: bit 0 on
    EXPECT_EQ(two.colour(6, 4), 0);
    EXPECT_EQ(two.colour(3, 5), 1);
    // SCREEN 12: a byte for each plane. Planes 0 and 2 lit on the left
    // half: attribute 5 there, 0 on the right; row 2 all attribute 8.
    const Tile planar(std::string{"\xF0\x00\xF0\x00\x00\x00\x00\x00\x00\x00\x00\xFF", 12}, 1, 4);
    // 12 bytes at four to a row. The length is passed to the string because its bytes include
    // zeros, and a plain literal would end at the first of them.
    EXPECT_EQ(planar.rows(), 3);
    // Plane 0 adds 1 and plane 2 adds 4, so a pixel lit in both is 5. The fourth byte of the last
    // row is plane 3, worth 8.
    EXPECT_EQ(planar.colour(2, 0), 5);
    EXPECT_EQ(planar.colour(5, 0), 0);
    EXPECT_EQ(planar.colour(4, 1), 0);
    EXPECT_EQ(planar.colour(4, 2), 8);
    // SCREEN 10: two planes; a short last row is padded with 0.
    const Tile mono(std::string{"\xFF\x0F\xAA"}, 1, 2);
    EXPECT_EQ(mono.rows(), 2);
    EXPECT_EQ(mono.colour(0, 0), 1);
    // Pixel 4 is lit in both planes, 1 + 2 = 3, while pixel 0 is lit in the first alone. In row 1
    // the absent second byte counts as zero, leaving 1 and 0.
    EXPECT_EQ(mono.colour(4, 0), 3);
    EXPECT_EQ(mono.colour(0, 1), 1);
    EXPECT_EQ(mono.colour(1, 1), 0);
    // SCREEN 13: a byte a pixel.
    const Tile vga(std::string{"\x2A\x07"}, 8, 1);
    EXPECT_EQ(vga.colour(3, 0), 42);
    EXPECT_EQ(vga.colour(3, 1), 7);
    // Empty and over 64 bytes.
    EXPECT_EQ(error_of([] { Tile(std::string{}, 1, 1); }), 5);
    EXPECT_EQ(error_of([] { Tile(std::string(65, 'x'), 1, 1); }), 5);
    // The limit of 64 bytes is itself allowed; with four planes it makes 16 rows.
    EXPECT_EQ(error_of([] { Tile(std::string(64, 'x'), 1, 4); }), 0);
}

TEST(PaintFill, TilesAlignToTheScreenWhereverTheSeedIs) {
    const Tile stripes(std::string{"\x1B\xE4"}, 2, 1);  // rows 0 1 2 3 and 3 2 1 0
    // Seeds on odd and even rows, in columns 28, 29 and 47, must all give the same picture. A
    // pattern counted from the seed would shift between them.
    for (const int seed_y : {11, 12, 30}) {
        Canvas c(64, 48);
        // The two lines close off rows 6 to 39. The tile contains the border's attribute 3 itself,
        // so pixels just laid down can look like border.
        c.line(0, 5, 63, 5, 3, 0xFFFF);
        c.line(0, 40, 63, 40, 3, 0xFFFF);
        paint_tile(c, 17 + seed_y, seed_y, stripes, 3, nullptr);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // Even rows show x MOD 4 and odd rows the reverse: column 1 is 1 on row 8 and 3 -
                // 1 = 2 on row 7.
                const int want = y == 5 || y == 40 ? 3 : (y > 5 && y < 40 ? (y % 2 ? 3 - x % 4 : x % 4) : 0);
                ASSERT_EQ(c.at(x, y), want) << "seed row " << seed_y << " at " << x << "," << y;
            }
    }
}

TEST(PaintFill, TileStopsAtItsOwnPatternUnlessTheBackgroundSaysSo) {
    // SCREEN 2's stripes: a lit row and a dark one, on a dark screen.
    const std::string tile{"\xFF\x00", 2};
    const Tile t(tile, 1, 1);
    Canvas c(32, 32);
    c.line(0, 4, 31, 4, 1, 0xFFFF);
    c.line(0, 20, 31, 20, 1, 0xFFFF);
    // Without a background the dark row paints nothing new, and the fill
    // ends there: only the seed's row.
    paint_tile(c, 8, 10, t, 1, nullptr);
    // Row 10 is even and takes the lit tile row. Rows 9 and 11 would take the dark one, which they
    // already match, so the fill goes no further.
    for (int y = 5; y < 20; ++y) EXPECT_EQ(c.at(3, y), y == 10 ? 1 : 0) << y;
    // With the background CHR$(0) the dark rows are painted through.
    Canvas d(32, 32);
    d.line(0, 4, 31, 4, 1, 0xFFFF);
    d.line(0, 20, 31, 20, 1, 0xFFFF);
    // Names the dark row as the background, so matching it no longer ends the fill. The pointer
    // passed next makes the difference from the nullptr call above.
    const BackgroundRow bg = background_row(t, std::string(1, '\0'), 1, 1);
    paint_tile(d, 8, 10, t, 1, &bg);
    for (int y = 5; y < 20; ++y) EXPECT_EQ(d.at(3, y), y % 2 == 0 ? 1 : 0) << y;
    // Row 2 is even, so a fill that crossed the line on row 4 would have lit it.
    EXPECT_EQ(d.at(3, 2), 0);  // the border held
    // Three rows in a row that show the background are refused.
    const Tile dark(std::string{"\xFF\x00\x00\x00", 4}, 1, 1);
    // The tile's last three rows all equal the background, one more than is accepted; the two-row
    // case below passes.
    EXPECT_EQ(error_of([&] { background_row(dark, std::string(1, '\0'), 1, 1); }), 5);
    const Tile two_dark(std::string{"\xFF\x00\x00", 3}, 1, 1);
    EXPECT_EQ(error_of([&] { background_row(two_dark, std::string(1, '\0'), 1, 1); }), 0);
}

TEST(PaintFill, BorderColourBoundsATileFill) {
    const Tile t(std::string{"\x55"}, 1, 1);  // alternate pixels
    Canvas c(40, 40);
    draw_ellipse(c, 20, 20, 12, 12, 1);
    draw_ellipse(c, 20, 20, 5, 5, 1);  // a hole
    // The seed lies between the rings: in column 20 the outer one is crossed at row 8 and the
    // inner one at row 15.
    paint_tile(c, 20, 10, t, 1, nullptr);
    EXPECT_EQ(c.at(20, 20), 0);  // inside the hole
    // Column 1 is odd and this tile lights odd columns, so a leak would show as 1.
    EXPECT_EQ(c.at(1, 1), 0);    // outside the ring
    EXPECT_EQ(c.at(11, 20), 11 % 2);
    EXPECT_EQ(c.at(12, 20), 12 % 2);
}

// ---- DRAW

// Variables by offset, as VARPTR$ gives them.
struct FakeHost : DrawHost {
    // Looked up with at(), which throws for an offset no test has set. error_of does not catch
    // that exception, so a wrong address fails loudly.
    std::map<std::uint16_t, double> numbers;
    std::map<std::uint16_t, std::string> strings;
    double number(std::uint8_t, std::uint16_t offset) override { return numbers.at(offset); }
    std::string text(std::uint16_t offset) override { return strings.at(offset); }
    int attribute(std::int32_t colour) override {
        // The range comes from this host, not from the DRAW parser; it is what makes C16 an error
        // 5 below.
        if (colour < 0 || colour > 15) fail(Error::illegal_function_call);
        return colour;
    }
};

std::string varptr(std::uint8_t type, std::uint16_t offset) {
    // Three bytes: the type, then the offset with its low byte first. varptr(2, 0x100) is 2, 0, 1.
    // The braces build the string from single characters, so zero bytes stay in it.
    return std::string{static_cast<char>(type), static_cast<char>(offset & 0xFF),
                       static_cast<char>(offset >> 8)};
}

struct DrawCase {
    const char* name;
    std::string commands;
    std::vector<std::pair<int, int>> lit;  // every pixel of colour 1 afterwards
    double end_x, end_y;
};

class DrawCommands : public ::testing::TestWithParam<DrawCase> {};

// Runs one command string with the pen at (10, 10) and colour 1, then compares all the lit pixels
// and the pen's final place. The two host variables serve the cases "variable" and "substring".
TEST_P(DrawCommands, Pixels) {
    const DrawCase& d = GetParam();
    Canvas c(40, 40);
    FakeHost host;
    host.numbers[0x100] = 3;
    host.strings[0x200] = "R2";
    DrawPen pen{.x = 10, .y = 10, .colour = 1};
    draw_commands(c, pen, d.commands, host, 0, 0);
    const auto lit = c.of(1);
    EXPECT_EQ(lit, (std::set<std::pair<int, int>>(d.lit.begin(), d.lit.end())));
    // The pen holds doubles, so a turned or scaled move can end between pixels.
    EXPECT_DOUBLE_EQ(pen.x, d.end_x);
    EXPECT_DOUBLE_EQ(pen.y, d.end_y);
}

// Scale counts in quarters: after S8, R1 moves 1 * 8 / 4 = 2 columns, and after S2, D2 moves 2 * 2
// / 4 = 1 row. Angles turn anticlockwise, so A1 sends R2 upwards. In "colour", (11,10) is drawn in
// 2 and then again in 1, while (10,10) stays 2 and is not listed. "paint" draws a box from 5 to 9
// in colour 3, which leaves the nine inner pixels for P1,3.
const DrawCase draw_cases[] = {
    {"up", "U2", {{10, 10}, {10, 9}, {10, 8}}, 10, 8},
    {"down_default_one", "d", {{10, 10}, {10, 11}}, 10, 11},
    {"left_right", "L1;R2", {{9, 10}, {10, 10}, {11, 10}}, 11, 10},
    {"diagonals", "E1 F1 G1 H1", {{10, 10}, {11, 9}, {12, 10}, {11, 11}}, 10, 10},
    {"blank_move", "BR3 R1", {{13, 10}, {14, 10}}, 14, 10},
    {"no_update", "NU1 R1", {{10, 9}, {10, 10}, {11, 10}}, 11, 10},
    {"move_absolute", "M12,13", {{10, 10}, {11, 11}, {11, 12}, {12, 13}}, 12, 13},
    {"move_relative", "BM+2,-1 M-1,+0", {{12, 9}, {11, 9}}, 11, 9},
    {"scale", "S8 R1 S2 D2", {{10, 10}, {11, 10}, {12, 10}, {12, 11}}, 12, 11},
    {"angle_quarter", "A1 R2", {{10, 10}, {10, 9}, {10, 8}}, 10, 8},
    {"angle_half", "A2 U1", {{10, 10}, {10, 11}}, 10, 11},
    {"turn_angle", "TA-90 R1", {{10, 10}, {10, 11}}, 10, 11},
    {"relative_move_turns", "TA90 M+2,+0", {{10, 10}, {10, 9}, {10, 8}}, 10, 8},
    {"colour", "C2 R1 C1 R1", {{11, 10}, {12, 10}}, 12, 10},
    {"variable", "R=" + varptr(2, 0x100), {{10, 10}, {11, 10}, {12, 10}, {13, 10}}, 13, 10},
    {"substring", "X" + varptr(3, 0x200) + "D1", {{10, 10}, {11, 10}, {12, 10}, {12, 11}}, 12, 11},
    {"paint",
     "BM5,5 C3 R4 D4 L4 U4 BM7,7 P1,3",
     {{6, 6}, {7, 6}, {8, 6}, {6, 7}, {7, 7}, {8, 7}, {6, 8}, {7, 8}, {8, 8}},
     7,
     7},
};

INSTANTIATE_TEST_SUITE_P(Commands, DrawCommands, ::testing::ValuesIn(draw_cases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DrawMacro, TurnedByAnyAngle) {
    Canvas c(40, 40);
    FakeHost host;
    DrawPen pen{.x = 20, .y = 20, .colour = 1};
    draw_commands(c, pen, "TA45 R10", host, 0, 0);
    // Ten steps at 45 degrees are 7.07 each way, upwards being minus. The pen keeps the fraction
    // at about (27.07, 12.93), and the pixel lit is the nearest, (27, 13).
    EXPECT_NEAR(pen.x, 20 + 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(pen.y, 20 - 10 / std::sqrt(2.0), 1e-9);
    EXPECT_EQ(c.at(27, 13), 1);
}

TEST(DrawMacro, OriginOffsetsThePixelsNotThePen) {
    Canvas c(40, 40);
    FakeHost host;
    DrawPen pen{.x = 1, .y = 1, .colour = 1};
    draw_commands(c, pen, "R1", host, 10, 20);
    // The origin is added just when a pixel is lit: pen (1, 1) with origin (10, 20) gives (11,
    // 21), while the pen itself ends at 2, 1.
    EXPECT_EQ(c.of(1), (std::set<std::pair<int, int>>{{11, 21}, {12, 21}}));
    EXPECT_DOUBLE_EQ(pen.x, 2);
}

TEST(DrawMacro, BadCommandsAreIllegalFunctionCalls) {
    FakeHost host;
    host.numbers[0x100] = 40000;
    host.strings[0x200] = "X" + varptr(3, 0x200);  // runs itself
    // Among them: numbers past a limit (A4, TA361, S0, S256), a missing second part (M10, P1), a
    // variable of the wrong type for R= or X, and an address cut off after its type byte.
    for (const std::string& bad : std::vector<std::string>{
             "Q", "A4", "TA361", "TB1", "S0", "S256", "M10", "M10,", "C16", "U99999", "R=" + varptr(2, 0x100),
             "R=" + varptr(3, 0x100), "X" + varptr(2, 0x200), "R=" + std::string(1, '\2'), "P1"}) {
        // Each command gets a fresh screen and pen, so what one did before it was refused can't
        // affect the next.
        Canvas c(40, 40);
        DrawPen pen{.x = 10, .y = 10, .colour = 1};
        EXPECT_EQ(error_of([&] { draw_commands(c, pen, bad, host, 0, 0); }), 5) << bad;
    }
    Canvas c(40, 40);
    DrawPen pen{};
    // The string at this offset runs itself without end, and has to stop with error 28, Out of
    // stack space, instead of exhausting the test's own stack.
    EXPECT_EQ(error_of([&] { draw_commands(c, pen, "X" + varptr(3, 0x200), host, 0, 0); }), 28);
    // The first move to 32000 is allowed; the second would reach 64000, past 32767, so it
    // overflows.
    EXPECT_EQ(error_of([&] { draw_commands(c, pen, "BM32000,0 BR32000", host, 0, 0); }), 6);
}

// ---- GET and PUT

struct Format {
    const char* name;
    PictureFormat format;
    // Two to the power of bits times planes: one bit in four planes gives 16, eight bits in one
    // plane 256.
    int attributes;
};
const Format formats[] = {{"screen1", {2, 1}, 4},
                          {"screen2", {1, 1}, 2},
                          {"screen10", {1, 2}, 4},
                          {"screen12", {1, 4}, 16},
                          {"screen13", {8, 1}, 256}};

TEST(PictureLayout, SizesAndHeadersPerMode) {
    struct Row {
        PictureFormat f;
        int w, h;
        std::uint32_t bytes;
        int header_width;
    };
    // A row is rounded up to whole bytes in each plane, and four header bytes come first. Ten
    // pixels of two bits are 20 bits, so 3 bytes a row; nine pixels in two planes take 2 * 2
    // bytes. The header's width counts bits in one plane: 10 pixels give 20 in SCREEN 1 but 10 in
    // SCREEN 12.
    for (const Row& r : {Row{{2, 1}, 10, 10, 4 + 3 * 10, 20}, Row{{1, 1}, 10, 10, 4 + 2 * 10, 10},
                         Row{{1, 4}, 10, 10, 4 + 2 * 4 * 10, 10}, Row{{1, 2}, 9, 3, 4 + 2 * 2 * 3, 9},
                         Row{{8, 1}, 32, 32, 4 + 32 * 32, 256}, Row{{1, 4}, 1, 1, 4 + 4, 1},
                         Row{{2, 1}, 320, 200, 4 + 80 * 200, 640}}) {
        EXPECT_EQ(picture_bytes(r.f, r.w, r.h), r.bytes);
        Canvas c(320, 200);
        // One byte more than the picture needs, filled with a marker that must still be there
        // afterwards.
        std::vector<std::uint8_t> pic(r.bytes + 1, 0xEE);
        get_picture(c, r.f, 0, 0, r.w - 1, r.h - 1, pic);
        // The header's words have their low byte first; a width of 256 is stored as 0, 1.
        EXPECT_EQ(pic[0] | pic[1] << 8, r.header_width);
        EXPECT_EQ(pic[2] | pic[3] << 8, r.h);
        EXPECT_EQ(pic[r.bytes], 0xEE) << "written past the picture";
        // Turns the header's bits back into pixels: 640 in SCREEN 1 becomes 320 again.
        const PictureSize s = picture_size(r.f, pic);
        EXPECT_EQ(s.width, r.w);
        EXPECT_EQ(s.height, r.h);
    }
}

TEST(PictureLayout, BytesAsTheModeLaysThemOut) {
    Canvas c(16, 2);
    for (int x = 0; x < 8; ++x) c.at(x, 0) = x;
    // Planar: a run a plane, bit 7 the leftmost pixel.
    std::vector<std::uint8_t> p(picture_bytes({1, 4}, 8, 1));
    get_picture(c, {1, 4}, 0, 0, 7, 0, p);
    // The pixels are 0 to 7. Their lowest bits read 01010101, or 55; the next 00110011, or 33;
    // then 00001111, or 0F; and plane 3 has none.
    EXPECT_EQ(p, (std::vector<std::uint8_t>{8, 0, 1, 0, 0x55, 0x33, 0x0F, 0x00}));
    // SCREEN 1: two bits a pixel; a partial byte's low bits are 0.
    std::vector<std::uint8_t> q(picture_bytes({2, 1}, 6, 1));
    for (int x = 0; x < 8; ++x) c.at(x, 1) = x % 4;
    get_picture(c, {2, 1}, 0, 1, 5, 1, q);
    // Pixels 0 1 2 3 fill 1B; the last two, 0 and 1, leave 0001 and four zero bits, or 10
    // hexadecimal. The width is 6 * 2 = 12 bits.
    EXPECT_EQ(q, (std::vector<std::uint8_t>{12, 0, 1, 0, 0x1B, 0x10}));
    // SCREEN 13: a byte a pixel.
    std::vector<std::uint8_t> v(picture_bytes({8, 1}, 3, 1));
    get_picture(c, {8, 1}, 5, 0, 7, 0, v);
    EXPECT_EQ(v, (std::vector<std::uint8_t>{24, 0, 1, 0, 5, 6, 7}));
}

class PutActions : public ::testing::TestWithParam<Format> {};

TEST_P(PutActions, TruthTables) {
    const Format& m = GetParam();
    // At most 16 to a side. The 256-attribute mode is sampled in steps of 17, from 0 to 255, which
    // sets both halves of the byte alike.
    const int n = std::min(m.attributes, 16);
    // Every screen attribute against every picture attribute: the screen
    // holds s in column s, row p; the picture p in row p.
    const auto attr = [&](int i) { return m.attributes == 256 ? i * 17 : i; };
    Canvas pic_source(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) pic_source.at(x, y) = attr(y);
    std::vector<std::uint8_t> pic(picture_bytes(m.format, n, n));
    get_picture(pic_source, m.format, 0, 0, n - 1, n - 1, pic);
    // Keeps PRESET's complement within the mode's bits: in a four-attribute mode the inverse of 1
    // is 2, not a negative number.
    const int mask = m.attributes - 1;
    // The unary plus turns each lambda into a plain function pointer; without it every lambda
    // would have its own type and the pairs could not share one list.
    for (const auto& [action, f] : {std::pair{PutAction::pset, +[](int, int p, int) { return p; }},
                                    {PutAction::preset, +[](int, int p, int mk) { return ~p & mk; }},
                                    {PutAction::and_, +[](int s, int p, int) { return s & p; }},
                                    {PutAction::or_, +[](int s, int p, int) { return s | p; }},
                                    {PutAction::xor_, +[](int s, int p, int) { return s ^ p; }}}) {
        // A margin of two pixels on each side leaves room to see a picture that spills over.
        Canvas screen(n + 4, n + 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) screen.at(x + 2, y + 2) = attr(x);
        put_picture(screen, m.format, 2, 2, pic, action);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                ASSERT_EQ(screen.at(x + 2, y + 2), f(attr(x), attr(y), mask))
                    << "action " << static_cast<int>(action) << " screen " << attr(x) << " picture "
                    << attr(y);
        EXPECT_EQ(screen.at(1, 1), 0);  // nothing outside
        EXPECT_EQ(screen.at(n + 2, n + 2), 0);
    }
}

TEST_P(PutActions, RoundTrip) {
    const Format& m = GetParam();
    std::mt19937 rng(13);
    for (int round = 0; round < 20; ++round) {
        Canvas a(64, 40);
        for (int& p : a.px) p = static_cast<int>(rng() % static_cast<unsigned>(m.attributes));
        // At most 29 + 29 = 58 across and 19 + 19 = 38 down, so the rectangle always fits the 64
        // by 40 screen, as does its copy placed up to 3 pixels in. Width and height may be as
        // small as 1.
        const int x1 = static_cast<int>(rng() % 30), y1 = static_cast<int>(rng() % 20);
        const int x2 = x1 + static_cast<int>(rng() % 30), y2 = y1 + static_cast<int>(rng() % 20);
        std::vector<std::uint8_t> pic(picture_bytes(m.format, x2 - x1 + 1, y2 - y1 + 1));
        get_picture(a, m.format, x1, y1, x2, y2, pic);
        Canvas b(64, 40);
        const int tx = static_cast<int>(rng() % 4), ty = static_cast<int>(rng() % 4);
        put_picture(b, m.format, tx, ty, pic, PutAction::pset);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x) {
                // Outside the copy the screen must still be 0; inside, the point is shifted back
                // by (tx, ty) and on to (x1, y1).
                const bool in = x >= tx && x <= tx + x2 - x1 && y >= ty && y <= ty + y2 - y1;
                ASSERT_EQ(b.at(x, y), in ? a.at(x - tx + x1, y - ty + y1) : 0) << x << "," << y;
            }
        // XOR twice leaves the screen as it was.
        Canvas c = a;
        // s XOR p XOR p is s, whatever lay under the picture.
        put_picture(c, m.format, tx, ty, pic, PutAction::xor_);
        put_picture(c, m.format, tx, ty, pic, PutAction::xor_);
        EXPECT_EQ(c.px, a.px);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PutActions, ::testing::ValuesIn(formats),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
