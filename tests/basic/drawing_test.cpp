// CIRCLE, PAINT, DRAW and the graphics forms of GET and PUT as BASIC
// programs, checked on the modelled card's memory after the run: the
// figures' extents per mode, fills against a fill the test makes, the tile
// layouts, DRAW's pen and last point, pictures' sizes, actions and round
// trips in every mode, near and far arrays, the errors QuickBASIC gives;
// and BSAVE/BLOAD of video memory through the card.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/basic/run/console.hpp"
#include "host/basic/run/graphics.hpp"
#include "routines/registry.hpp"
#include "tests/basic/machine_run.hpp"
#include "tests/files/files_fixture.hpp"

using namespace qbcall;
using host::basic::RunStatus;
using host::basic::ScreenMode;
namespace fs = std::filesystem;

namespace {

using testing_support::Run;
using testing_support::run;

// The attribute of a pixel of page 0 as the card holds it (SCREEN 10's
// attributes are planes 0 and 2).
int attribute_at(const machine::Machine& m, int screen, int x, int y) {
    const int v = m.video_card().get_pixel(0, static_cast<unsigned>(x), static_cast<unsigned>(y));
    return screen == 10 ? (v & 1) | ((v & 4) >> 1) : v;
}

using Pixels = std::set<std::pair<int, int>>;

Pixels of_colour(const machine::Machine& m, const ScreenMode& mode, int colour) {
    Pixels out;
    for (int y = 0; y < mode.height; ++y)
        for (int x = 0; x < mode.width; ++x)
            if (attribute_at(m, mode.number, x, y) == colour) out.insert({x, y});
    return out;
}

const ScreenMode& screen(int n) {
    return *host::basic::find_screen_mode(n);
}

std::string mode_name(const ::testing::TestParamInfo<ScreenMode>& info) {
    return "screen_" + std::to_string(info.param.number);
}

// The error a statement list ends in, trapped, or 0; the text mode shows it.
int trapped_error(const std::string& statements) {
    const auto r = run("ON ERROR GOTO h\n" + statements +
                       "\nSCREEN 0: PRINT \"none\"\nEND\nh: e = ERR: SCREEN 0: PRINT e\nEND\n");
    EXPECT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    const auto rows = host::basic::screen_rows(*r.machine);
    if (rows.empty() || rows[0] == "none") return 0;
    return std::stoi(rows[0]);
}

class CircleModes : public ::testing::TestWithParam<ScreenMode> {};

// The default aspect is 4/3 of the height over the width: the figure spans
// the radius across and that share of it down (both ways, symmetrically).
TEST_P(CircleModes, DefaultAspectSpansAndSymmetry) {
    const ScreenMode& m = GetParam();
    const int cx = m.width / 2, cy = m.height / 2, r = m.height / 4;
    const auto rr = run("SCREEN " + std::to_string(m.number) + "\nCIRCLE (" + std::to_string(cx) + ", " +
                        std::to_string(cy) + "), " + std::to_string(r) + ", 1");
    ASSERT_EQ(rr.result.status, RunStatus::ended) << rr.result.describe();
    const double aspect = 4.0 / 3.0 * m.height / m.width;
    const int a = static_cast<int>(std::nearbyint(aspect <= 1 ? r : r / aspect));
    const int b = static_cast<int>(std::nearbyint(aspect <= 1 ? r * aspect : r));
    const Pixels lit = of_colour(*rr.machine, m, 1);
    ASSERT_FALSE(lit.empty());
    int x1 = m.width, x2 = -1, y1 = m.height, y2 = -1;
    for (const auto& [x, y] : lit) {
        x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
        EXPECT_TRUE(lit.count({2 * cx - x, y}) && lit.count({x, 2 * cy - y})) << x << "," << y;
    }
    EXPECT_EQ(x1, cx - a);
    EXPECT_EQ(x2, cx + a);
    EXPECT_EQ(y1, cy - b);
    EXPECT_EQ(y2, cy + b);
}

INSTANTIATE_TEST_SUITE_P(Basic, CircleModes,
                         ::testing::ValuesIn(host::basic::screen_modes().begin(),
                                             host::basic::screen_modes().end()),
                         mode_name);

TEST(BasicCircle, ArcsRadiiAspectAndTheLastPoint) {
    const auto r =
        run("SCREEN 13\n"
            "CIRCLE (100, 100), 30, 2, -0.0001, -3.14159 / 2, 1\n"  // a quarter with both radii
            "CIRCLE STEP(100, 0), 20, 3, , , 2\n"                   // at (200, 100): 10 across, 20 down
            "PSET STEP(0, 0), 4\n");                                // the centre is the last point
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    const auto& m = *r.machine;
    for (int x = 100; x <= 130; ++x) EXPECT_EQ(attribute_at(m, 13, x, 100), 2) << x;
    for (int y = 70; y <= 100; ++y) EXPECT_EQ(attribute_at(m, 13, 100, y), 2) << y;
    EXPECT_EQ(attribute_at(m, 13, 70, 100), 0);  // not on the arc
    EXPECT_EQ(attribute_at(m, 13, 100, 130), 0);
    EXPECT_EQ(attribute_at(m, 13, 210, 100), 3);
    EXPECT_EQ(attribute_at(m, 13, 200, 80), 3);
    EXPECT_EQ(attribute_at(m, 13, 200, 120), 3);
    EXPECT_EQ(attribute_at(m, 13, 211, 100), 0);
    EXPECT_EQ(attribute_at(m, 13, 200, 100), 4);
}

// A fill the test makes: the 4-connected pixels from (x, y) that are not
// the border colour.
Pixels reference_area(const machine::Machine& m, const ScreenMode& mode, int x, int y, int border) {
    Pixels area{{x, y}};
    std::deque<std::pair<int, int>> q{{x, y}};
    while (!q.empty()) {
        const auto [px, py] = q.front();
        q.pop_front();
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= mode.width || ny >= mode.height) continue;
            if (attribute_at(m, mode.number, nx, ny) == border || area.count({nx, ny})) continue;
            area.insert({nx, ny});
            q.emplace_back(nx, ny);
        }
    }
    return area;
}

TEST(BasicPaint, FillsTheInsideOfFiguresExactly) {
    // The figures drawn first, the fill then: the run's fill against the
    // test's, on the same figures drawn in a run of their own.
    const std::string figures =
        "SCREEN 12\n"
        "CIRCLE (320, 240), 150, 14\n"
        "LINE (250, 200)-(400, 260), 14, B\n"
        "CIRCLE (320, 240), 40, 9\n"  // not the border colour: painted over
        "LINE (170, 240)-(470, 240), 14\n";
    const auto before = run(figures);
    ASSERT_EQ(before.result.status, RunStatus::ended) << before.result.describe();
    const ScreenMode& m = screen(12);
    const Pixels area = reference_area(*before.machine, m, 320, 150, 14);
    const auto after = run(figures + "PAINT (320, 150), 4, 14\n");
    ASSERT_EQ(after.result.status, RunStatus::ended) << after.result.describe();
    for (int y = 0; y < m.height; ++y)
        for (int x = 0; x < m.width; ++x) {
            const int want = area.count({x, y}) ? 4 : attribute_at(*before.machine, 12, x, y);
            ASSERT_EQ(attribute_at(*after.machine, 12, x, y), want) << x << "," << y;
        }
}

TEST(BasicPaint, ColourAloneIsItsOwnBorderAndTheViewBoundsTheFill) {
    const auto r =
        run("SCREEN 13\n"
            "LINE (10, 10)-(60, 60), 5, B\n"
            "PAINT (20, 20), 5\n"  // bounded by its own colour
            "VIEW SCREEN (100, 0)-(150, 50)\n"
            "PAINT (120, 20), 7\n");  // the whole view, nothing past it
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    const auto& m = *r.machine;
    EXPECT_EQ(attribute_at(m, 13, 11, 11), 5);
    EXPECT_EQ(attribute_at(m, 13, 59, 59), 5);
    EXPECT_EQ(attribute_at(m, 13, 61, 61), 0);
    EXPECT_EQ(attribute_at(m, 13, 100, 0), 7);
    EXPECT_EQ(attribute_at(m, 13, 150, 50), 7);
    EXPECT_EQ(attribute_at(m, 13, 151, 50), 0);
    EXPECT_EQ(attribute_at(m, 13, 150, 51), 0);
    EXPECT_EQ(attribute_at(m, 13, 99, 20), 0);
}

struct TileCase {
    const char* name;
    int mode;
    const char* tile;  // a BASIC string expression
    int (*colour)(int x, int y);
};

class BasicTiles : public ::testing::TestWithParam<TileCase> {};

TEST_P(BasicTiles, LaidOutAsTheModeLaysOutPixels) {
    const TileCase& c = GetParam();
    const auto r = run("SCREEN " + std::to_string(c.mode) +
                       "\nLINE (10, 10)-(70, 50), 1, B\nPAINT (33, 29), " + c.tile + ", 1\n");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    for (int y = 11; y < 50; ++y)
        for (int x = 11; x < 70; ++x)
            ASSERT_EQ(attribute_at(*r.machine, c.mode, x, y), c.colour(x, y)) << x << "," << y;
    EXPECT_EQ(attribute_at(*r.machine, c.mode, 5, 5), 0);
}

const TileCase tile_cases[] = {
    // Two bits a pixel: 0 1 2 3 across (the border, 1, is painted too).
    {"screen_1", 1, "CHR$(&H1B)", [](int x, int) { return x % 4; }},
    // A byte for each plane: attribute 5 (planes 0 and 2) on the left four
    // of every eight pixels, on even rows; odd rows attribute 2.
    {"screen_12", 12,
     "CHR$(&HF0) + CHR$(0) + CHR$(&HF0) + CHR$(0) + CHR$(0) + CHR$(&HFF) + CHR$(0) + CHR$(0)",
     [](int x, int y) { return y % 2 == 0 ? (x % 8 < 4 ? 5 : 0) : 2; }},
    // SCREEN 10: two planes, attributes 0 to 3.
    {"screen_10", 10, "CHR$(&HAA) + CHR$(&HFF)", [](int x, int) { return x % 2 == 0 ? 3 : 2; }},
    // A byte a pixel, one row each.
    {"screen_13", 13, "CHR$(9) + CHR$(10) + CHR$(11)", [](int, int y) { return 9 + y % 3; }},
};

INSTANTIATE_TEST_SUITE_P(Basic, BasicTiles, ::testing::ValuesIn(tile_cases),
                         [](const ::testing::TestParamInfo<TileCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(BasicDraw, PenLastPointVariablesAndView) {
    const auto r =
        run("SCREEN 13\n"
            "PSET (100, 100), 0\n"
            "DRAW \"C4 R10 D10 L10 U10\"\n"  // a square from the last point
            "DRAW \"BM50,60\"\n"
            "PSET STEP(0, 0), 6\n"  // DRAW leaves the last point where the pen is
            "n% = 7: DRAW \"BM20,20 R=\" + VARPTR$(n%)\n"
            "a$ = \"D3\": DRAW \"X\" + VARPTR$(a$)\n"  // the colour C gave is kept
            "DRAW \"BM0,150 C2 R20 D20 L20 U20 BM5,155 P3,2\"\n"
            "VIEW (200, 100)-(300, 190)\n"
            "PSET (0, 0), 0: DRAW \"C8 S8 R5\"\n");  // view pixels, scaled twice
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    const auto& m = *r.machine;
    for (const auto& [x, y] :
         {std::pair{100, 100}, {110, 100}, {110, 110}, {100, 110}, {105, 100}, {100, 105}})
        EXPECT_EQ(attribute_at(m, 13, x, y), 4) << x << "," << y;
    EXPECT_EQ(attribute_at(m, 13, 105, 105), 0);
    EXPECT_EQ(attribute_at(m, 13, 50, 60), 6);
    for (int x = 20; x <= 27; ++x) EXPECT_EQ(attribute_at(m, 13, x, 20), 4) << x;
    EXPECT_EQ(attribute_at(m, 13, 28, 20), 0);
    EXPECT_EQ(attribute_at(m, 13, 27, 23), 4);
    EXPECT_EQ(attribute_at(m, 13, 10, 160), 3);
    EXPECT_EQ(attribute_at(m, 13, 20, 170), 2);
    for (int x = 200; x <= 210; ++x) EXPECT_EQ(attribute_at(m, 13, x, 100), 8) << x;
    EXPECT_EQ(attribute_at(m, 13, 211, 100), 0);
}

// ---- pictures

struct PictureMode {
    int mode, bits, planes;
};
const PictureMode picture_modes[] = {{1, 2, 1},  {2, 1, 1},  {7, 1, 4},  {8, 1, 4}, {9, 1, 4},
                                     {10, 1, 2}, {11, 1, 1}, {12, 1, 4}, {13, 8, 1}};

class Pictures : public ::testing::TestWithParam<PictureMode> {};

// GET's header and size by the rule 4 + INT((w * bits + 7) / 8) * planes * h:
// an array of exactly that many bytes holds it, one of a word less does not.
TEST_P(Pictures, SizeHeaderAndTheArrayItNeeds) {
    const PictureMode p = GetParam();
    const int w = 13, h = 7;
    const int bytes = 4 + (w * p.bits + 7) / 8 * p.planes * h;
    const int words = (bytes + 1) / 2;
    const std::string get = "SCREEN " + std::to_string(p.mode) + "\nDIM a%(" + std::to_string(words - 1) +
                            ")\nGET (1, 2)-(" + std::to_string(w) + ", " + std::to_string(h + 1) + "), a%\n";
    const auto r = run(get + "IF a%(0) <> " + std::to_string(w * p.bits) + " OR a%(1) <> " +
                       std::to_string(h) + " THEN ERROR 77\n");
    EXPECT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    EXPECT_EQ(trapped_error("SCREEN " + std::to_string(p.mode) + "\nDIM a%(" + std::to_string(words - 2) +
                            ")\nGET (1, 2)-(" + std::to_string(w) + ", " + std::to_string(h + 1) + "), a%"),
              5);
}

// A picture of every attribute the mode has, put back elsewhere with PSET,
// and XORed twice onto a third place, which is then as it was.
TEST_P(Pictures, RoundTripAndXorTwice) {
    const PictureMode p = GetParam();
    const ScreenMode& m = screen(p.mode);
    const std::string source = "SCREEN " + std::to_string(p.mode) +
                               "\nDIM a%(2000)\n"
                               "FOR y = 0 TO 19: FOR x = 0 TO 22\n"
                               "PSET (x, y), (x * 7 + y * 3) MOD " +
                               std::to_string(m.attributes) +
                               "\nNEXT x, y\n"
                               "GET (0, 0)-(22, 19), a%\n"
                               "PUT (101, 50), a%, PSET\n"
                               "LINE (40, 40)-(80, 80), 1, BF\n"
                               "PUT (45, 45), a%: PUT (45, 45), a%, XOR\n";
    const auto r = run(source);
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    const auto& mm = *r.machine;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 23; ++x) {
            const int want = (x * 7 + y * 3) % m.attributes;
            ASSERT_EQ(attribute_at(mm, p.mode, x, y), want) << x << "," << y;
            ASSERT_EQ(attribute_at(mm, p.mode, 101 + x, 50 + y), want) << x << "," << y;
        }
    EXPECT_EQ(attribute_at(mm, p.mode, 100, 50), 0);
    EXPECT_EQ(attribute_at(mm, p.mode, 124, 50), 0);
    for (int y = 40; y <= 80; ++y)
        for (int x = 40; x <= 80; ++x) ASSERT_EQ(attribute_at(mm, p.mode, x, y), 1) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Basic, Pictures, ::testing::ValuesIn(picture_modes),
                         [](const ::testing::TestParamInfo<PictureMode>& i) {
                             return "screen_" + std::to_string(i.param.mode);
                         });

TEST(BasicPictures, FiveActions) {
    struct Action {
        const char* word;
        int want;  // of screen 12 and picture 10 in SCREEN 13
    };
    for (const Action& a :
         {Action{"PSET", 10}, {"PRESET", 245}, {"AND", 8}, {"OR", 14}, {"XOR", 6}, {"", 6}}) {
        const auto r =
            run(std::string("SCREEN 13\nDIM a%(10)\nPSET (0, 0), 10\nGET (0, 0)-(0, 0), a%\n") +
                "PSET (5, 5), 12\nPUT (5, 5), a%" + (*a.word ? std::string(", ") + a.word : "") + "\n");
        ASSERT_EQ(r.result.status, RunStatus::ended) << a.word << ": " << r.result.describe();
        EXPECT_EQ(attribute_at(*r.machine, 13, 5, 5), a.want) << a.word;
    }
}

TEST(BasicPictures, FarArraysAndElements) {
    const auto r =
        run("'$DYNAMIC\n"
            "SCREEN 13\n"
            "DIM b%(1 TO 3000)\n"
            "LINE (0, 0)-(31, 31), 7, BF: PSET (3, 4), 9\n"
            "GET (0, 0)-(31, 31), b%\n"
            "PUT (100, 100), b%, PSET\n"
            "DIM c%(200)\n"
            "GET (3, 4)-(4, 4), c%(150)\n"  // from an element on
            "IF c%(150) <> 16 OR c%(151) <> 1 OR c%(152) <> &H709 THEN ERROR 77\n"
            "PUT (0, 100), c%(150), PSET\n"
            "IF VARSEG(b%(1)) = VARSEG(c%(0)) THEN ERROR 78\n");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    const auto& m = *r.machine;
    EXPECT_EQ(attribute_at(m, 13, 131, 131), 7);
    EXPECT_EQ(attribute_at(m, 13, 103, 104), 9);
    EXPECT_EQ(attribute_at(m, 13, 132, 132), 0);
    EXPECT_EQ(attribute_at(m, 13, 0, 100), 9);
    EXPECT_EQ(attribute_at(m, 13, 1, 100), 7);
}

struct ErrorCase {
    const char* name;
    const char* statements;
    int err;
};

class DrawingErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DrawingErrors, AsQuickBasicGivesThem) {
    EXPECT_EQ(trapped_error(GetParam().statements), GetParam().err);
}

const ErrorCase error_cases[] = {
    {"circle_in_screen_0", "CIRCLE (10, 10), 5", 5},
    {"circle_angle_past_2pi", "SCREEN 13: CIRCLE (10, 10), 5, 1, 7", 5},
    {"circle_negative_radius", "SCREEN 13: CIRCLE (10, 10), -5", 5},
    {"circle_radius_overflow", "SCREEN 13: CIRCLE (10, 10), 40000", 6},
    {"circle_bad_colour", "SCREEN 13: CIRCLE (10, 10), 5, 256", 5},
    {"paint_in_screen_0", "PAINT (10, 10)", 5},
    {"paint_empty_tile", "SCREEN 13: PAINT (5, 5), \"\"", 5},
    {"paint_tile_too_long", "SCREEN 13: PAINT (5, 5), STRING$(65, 1)", 5},
    {"paint_background_too_like", "SCREEN 2: PAINT (5, 5), CHR$(255) + STRING$(3, 0), , CHR$(0)", 5},
    {"paint_outside_the_screen", "SCREEN 13: PAINT (400, 5), 3", 0},
    {"draw_in_screen_0", "DRAW \"R5\"", 5},
    {"draw_bad_command", "SCREEN 13: DRAW \"R5 Q\"", 5},
    {"draw_bad_angle", "SCREEN 13: DRAW \"A4\"", 5},
    {"draw_bad_colour", "SCREEN 1: DRAW \"C300\"", 5},
    {"get_in_screen_0", "DIM a%(100): GET (0, 0)-(9, 9), a%", 5},
    {"get_array_too_small", "SCREEN 13: DIM a%(10): GET (0, 0)-(9, 9), a%", 5},
    {"get_off_the_screen", "SCREEN 13: DIM a%(1000): GET (310, 0)-(320, 9), a%", 5},
    {"get_past_the_array_end", "SCREEN 13: DIM a%(100): GET (0, 0)-(9, 9), a%(60)", 5},
    {"get_outside_the_view", "SCREEN 13: DIM a%(100): VIEW (50, 50)-(100, 100): GET (0, 0)-(5, 5), a%", 0},
    {"get_outside_the_view_screen",
     "SCREEN 13: DIM a%(100): VIEW SCREEN (50, 50)-(100, 100): GET (0, 0)-(5, 5), a%", 5},
    {"put_off_the_screen", "SCREEN 13: DIM a%(100): GET (0, 0)-(9, 9), a%: PUT (315, 0), a%", 5},
    {"put_header_past_the_array", "SCREEN 13: DIM a%(10): a%(0) = 80: a%(1) = 10: PUT (0, 0), a%", 5},
    {"put_in_screen_0", "DIM a%(10): PUT (0, 0), a%", 5},
};

INSTANTIATE_TEST_SUITE_P(Basic, DrawingErrors, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) {
                             return std::string(i.param.name);
                         });

// ---- BSAVE and BLOAD of video memory

class VideoFiles : public qbcall::testing::FilesTest {
protected:
    host::basic::RunResult basic(const std::string& source) {
        return host::basic::run_source(caller, source, "T.BAS", {});
    }
    std::vector<int> frame(int mode) {
        const ScreenMode& s = screen(mode);
        std::vector<int> out;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) out.push_back(attribute_at(m, mode, x, y));
        return out;
    }
};

TEST_F(VideoFiles, Screen13AsOneBlockAtA000) {
    const std::string picture = "SCREEN 13\nFOR i = 0 TO 255: LINE (i, 0)-(319 - i, 199), i: NEXT\n";
    auto r = basic(picture + "DEF SEG = &HA000: BSAVE \"PIC.BIN\", 0, 64000\n");
    ASSERT_EQ(r.status, RunStatus::ended) << r.describe();
    const auto drawn = frame(13);
    EXPECT_EQ(fs::file_size(root / "PIC.BIN"), 64007u);
    r = basic("SCREEN 13\nDEF SEG = &HA000: BLOAD \"PIC.BIN\", 0\n");
    ASSERT_EQ(r.status, RunStatus::ended) << r.describe();
    EXPECT_EQ(frame(13), drawn);
}

TEST_F(VideoFiles, Screen12PlaneByPlane) {
    // Each plane read through the read map select and written through the
    // map mask, as programs save the 16-colour modes.
    const std::string picture =
        "SCREEN 12\nFOR i = 0 TO 60: CIRCLE (320, 240), i * 4, i MOD 16: NEXT\nPAINT (0, 0), 9, 15\n";
    auto r = basic(picture +
                   "DEF SEG = &HA000\n"
                   "FOR p = 0 TO 3: OUT &H3CE, 4: OUT &H3CF, p\n"
                   "BSAVE \"PLANE\" + CHR$(48 + p) + \".BIN\", 0, 38400: NEXT\n");
    ASSERT_EQ(r.status, RunStatus::ended) << r.describe();
    const auto drawn = frame(12);
    r = basic(
        "SCREEN 12\nDEF SEG = &HA000\n"
        "FOR p = 0 TO 3: OUT &H3C4, 2: OUT &H3C5, 2 ^ p\n"
        "BLOAD \"PLANE\" + CHR$(48 + p) + \".BIN\", 0: NEXT\n"
        "OUT &H3C4, 2: OUT &H3C5, 15\n");
    ASSERT_EQ(r.status, RunStatus::ended) << r.describe();
    EXPECT_EQ(frame(12), drawn);
}

TEST_F(VideoFiles, Screen1AtB800) {
    auto r = basic(
        "SCREEN 1\nCIRCLE (160, 100), 80, 2: PAINT (160, 100), 1, 2\nDEF SEG = &HB800\n"
        "BSAVE \"CGA.BIN\", 0, 16384\n");
    ASSERT_EQ(r.status, RunStatus::ended) << r.describe();
    const auto drawn = frame(1);
    r = basic("SCREEN 1\nDEF SEG = &HB800: BLOAD \"CGA.BIN\"\n");
    ASSERT_EQ(r.status, RunStatus::ended) << r.describe();
    EXPECT_EQ(frame(1), drawn);
}

}  // namespace
