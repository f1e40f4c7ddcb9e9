// The graphics modes of BASIC: SCREEN's table and its adapter checks, PSET,
// PRESET and LINE, as properties over every mode (both endpoints drawn, the
// same pixels either way round, box counts, the style's bits), checked on
// the modelled card's memory after the run; the errors of SCREEN 0; and one
// picture that PSET, POKE, PEEK and POINT share.
#include "host/basic/run/graphics.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "machine/bios_data_area.hpp"
#include "routines/registry.hpp"
#include "tests/basic/screen_text.hpp"

using namespace qbcall;
using host::basic::RunStatus;
namespace bda = machine::bda;

namespace {

struct Run {
    std::unique_ptr<machine::Machine> machine;
    std::unique_ptr<frame::Library> library;
    std::unique_ptr<host::Caller> caller;
    host::basic::RunResult result;
};

Run run(const std::string& source, machine::MachineConfig config = {}) {
    Run r;
    r.machine = std::make_unique<machine::Machine>(std::move(config));
    r.library = std::make_unique<frame::Library>(*r.machine, routines::registry());
    r.caller = std::make_unique<host::Caller>(*r.library);
    r.result = host::basic::run_source(*r.caller, source, "T.BAS", {});
    return r;
}

machine::MachineConfig with_adapter(machine::Adapter a) {
    machine::MachineConfig c;
    c.adapter = a;
    return c;
}

machine::MachineConfig monochrome() {
    machine::MachineConfig c;
    c.display = machine::Display::monochrome;
    return c;
}

// The attribute a pixel of page 0 has, read from the card's memory as the
// mode lays it out (SCREEN 10's attributes are planes 0 and 2).
int attribute_at(const machine::Machine& m, int screen, int x, int y, int page = 0) {
    const auto& card = m.video_card();
    const auto offset = static_cast<std::uint16_t>(
        card.mode().kind == machine::ModeKind::planar ? page * card.mode().page_size : 0);
    const int v = card.get_pixel(offset, static_cast<unsigned>(x), static_cast<unsigned>(y));
    return screen == 10 ? (v & 1) | ((v & 4) >> 1) : v;
}

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of the screen that is not attribute 0.
Pixels lit(const machine::Machine& m, const host::basic::ScreenMode& mode, int page = 0) {
    Pixels out;
    for (int y = 0; y < mode.height; ++y)
        for (int x = 0; x < mode.width; ++x)
            if (attribute_at(m, mode.number, x, y, page) != 0) out.insert({x, y});
    return out;
}

std::string mode_name(const ::testing::TestParamInfo<host::basic::ScreenMode>& info) {
    return "screen_" + std::to_string(info.param.number);
}

class EveryMode : public ::testing::TestWithParam<host::basic::ScreenMode> {};

INSTANTIATE_TEST_SUITE_P(Graphics, EveryMode,
                         ::testing::ValuesIn(host::basic::screen_modes().begin(),
                                             host::basic::screen_modes().end()),
                         mode_name);

TEST_P(EveryMode, ScreenSetsTheBiosModeAndTheTextGeometry) {
    const auto& mode = GetParam();
    auto r = run("SCREEN " + std::to_string(mode.number));
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    const auto& mem = r.machine->memory();
    EXPECT_EQ(mem.read8(bda::segment, bda::video_mode), mode.bios_mode);
    EXPECT_EQ(mem.read16(bda::segment, bda::columns), mode.text_columns);
    EXPECT_EQ(mem.read8(bda::segment, bda::rows_minus_one) + 1, mode.text_rows);
    EXPECT_EQ(r.machine->video_card().mode().width, mode.width);
    EXPECT_EQ(r.machine->video_card().mode().height, mode.height);
    EXPECT_EQ(r.machine->video_card().mode().pages, mode.pages);
}

// A LINE's pixels: one a step along the longer axis, 8-connected, both
// endpoints among them, and the same set drawn the other way round.
TEST_P(EveryMode, LinesHaveBothEndpointsAndAreTheSameEitherWayRound) {
    const auto& mode = GetParam();
    const int w = mode.width - 1, h = mode.height - 1;
    const int lines[][4] = {{0, 0, w, h}, {w, 0, 0, h},   {3, 7, 40, 12}, {5, 5, 9, 60}, {17, 3, 17, 3},
                            {0, 9, w, 9}, {11, 0, 11, h}, {30, 40, 2, 1}, {1, 2, 8, 9}};
    for (const auto& l : lines) {
        const std::string forward = "LINE (" + std::to_string(l[0]) + "," + std::to_string(l[1]) + ")-(" +
                                    std::to_string(l[2]) + "," + std::to_string(l[3]) + "), 1";
        const std::string backward = "LINE (" + std::to_string(l[2]) + "," + std::to_string(l[3]) + ")-(" +
                                     std::to_string(l[0]) + "," + std::to_string(l[1]) + "), 1";
        const std::string screen = "SCREEN " + std::to_string(mode.number) + "\n";
        auto a = run(screen + forward);
        auto b = run(screen + backward);
        ASSERT_EQ(a.result.status, RunStatus::ended) << a.result.describe();
        const Pixels pa = lit(*a.machine, mode), pb = lit(*b.machine, mode);
        EXPECT_EQ(pa, pb) << forward;
        EXPECT_TRUE(pa.contains({l[0], l[1]})) << forward;
        EXPECT_TRUE(pa.contains({l[2], l[3]})) << forward;
        const int dx = std::abs(l[2] - l[0]), dy = std::abs(l[3] - l[1]);
        EXPECT_EQ(pa.size(), static_cast<std::size_t>(std::max(dx, dy) + 1)) << forward;
        // Every pixel but the endpoints has a neighbour on either side.
        for (const auto& [x, y] : pa) {
            int neighbours = 0;
            for (int ny = y - 1; ny <= y + 1; ++ny)
                for (int nx = x - 1; nx <= x + 1; ++nx)
                    if ((nx != x || ny != y) && pa.contains({nx, ny})) ++neighbours;
            const bool end = (x == l[0] && y == l[1]) || (x == l[2] && y == l[3]);
            if (pa.size() > 1) EXPECT_GE(neighbours, end ? 1 : 2) << forward << " at " << x << "," << y;
        }
    }
}

// B draws the outline once (2w + 2h - 4 pixels), BF every pixel inside,
// whichever corners are given first; PSET and PRESET one pixel each.
TEST_P(EveryMode, BoxesAndPointsCountTheirPixels) {
    const auto& mode = GetParam();
    const std::string screen = "SCREEN " + std::to_string(mode.number) + "\n";
    const int boxes[][4] = {{10, 10, 19, 14}, {30, 20, 3, 2}, {5, 5, 5, 9}, {7, 3, 12, 3}, {8, 8, 8, 8}};
    for (const auto& b : boxes) {
        const std::string corners = "(" + std::to_string(b[0]) + "," + std::to_string(b[1]) + ")-(" +
                                    std::to_string(b[2]) + "," + std::to_string(b[3]) + ")";
        const int w = std::abs(b[2] - b[0]) + 1, h = std::abs(b[3] - b[1]) + 1;
        auto outline = run(screen + "LINE " + corners + ", 1, B");
        ASSERT_EQ(outline.result.status, RunStatus::ended) << outline.result.describe();
        const std::size_t sides = w == 1 || h == 1 ? std::size_t(w * h) : std::size_t(2 * w + 2 * h - 4);
        EXPECT_EQ(lit(*outline.machine, mode).size(), sides) << corners;
        auto filled = run(screen + "LINE " + corners + ", 1, BF");
        EXPECT_EQ(lit(*filled.machine, mode).size(), std::size_t(w * h)) << corners;
    }
    auto points =
        run(screen + "PSET (3, 4)\nPSET (9, 1), 1\nPSET (20, 20)\nPRESET (20, 20)\nPSET STEP(2, 2)");
    ASSERT_EQ(points.result.status, RunStatus::ended) << points.result.describe();
    EXPECT_EQ(lit(*points.machine, mode), (Pixels{{3, 4}, {9, 1}, {22, 22}}));
    EXPECT_EQ(attribute_at(*points.machine, mode.number, 3, 4), std::min(mode.attributes - 1, 15));
    EXPECT_EQ(attribute_at(*points.machine, mode.number, 9, 1), 1);
}

// The style's bits from bit 15 down, one a pixel along the line, the
// pattern carried on from one side of a box to the next.
TEST_P(EveryMode, TheStyleSaysWhichPixelsAreDrawn) {
    const auto& mode = GetParam();
    auto r = run("SCREEN " + std::to_string(mode.number) + "\nLINE (0, 0)-(39, 0), 1, , &HF0F0\n" +
                 "LINE (0, 5)-(0, 20), 1, , &H8001\nLINE (50, 2)-(59, 2), 1, , 0");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(attribute_at(*r.machine, mode.number, x, 0), (x % 8) < 4 ? 1 : 0) << x;
    for (int y = 5; y <= 20; ++y)
        EXPECT_EQ(attribute_at(*r.machine, mode.number, 0, y), y == 5 || y == 20 ? 1 : 0) << y;
    for (int x = 50; x < 60; ++x) EXPECT_EQ(attribute_at(*r.machine, mode.number, x, 2), 0) << x;
}

// Colours outside the mode's attributes keep their low bits; a negative
// one is an error.
TEST_P(EveryMode, ColoursAreTheModesAttributes) {
    const auto& mode = GetParam();
    const int past = mode.attributes < 255 ? mode.attributes + 1 : 1;
    auto r = run("SCREEN " + std::to_string(mode.number) + "\nPSET (1, 1), " + std::to_string(past) +
                 "\nLINE (2, 2)-(4, 2), " + std::to_string(mode.attributes - 1));
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    EXPECT_EQ(attribute_at(*r.machine, mode.number, 1, 1), 1);
    EXPECT_EQ(attribute_at(*r.machine, mode.number, 3, 2), mode.attributes - 1);
    for (const char* colour : {"-1", "256"}) {
        auto bad = run("SCREEN " + std::to_string(mode.number) + "\nPSET (1, 1), " + colour);
        EXPECT_EQ(bad.result.code, 5) << colour << ": " << bad.result.describe();
    }
}

struct AdapterCase {
    const char* name;
    machine::MachineConfig config;
    std::set<int> modes;  // the SCREEN modes it shows
};

class Adapters : public ::testing::TestWithParam<AdapterCase> {};

INSTANTIATE_TEST_SUITE_P(
    Graphics, Adapters,
    ::testing::Values(AdapterCase{"vga", {}, {1, 2, 7, 8, 9, 10, 11, 12, 13}},
                      AdapterCase{"ega", with_adapter(machine::Adapter::ega), {1, 2, 7, 8, 9, 10}},
                      AdapterCase{"cga", with_adapter(machine::Adapter::cga), {1, 2}},
                      AdapterCase{"mono", monochrome(), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A mode the display cannot show, or one QuickBASIC has not, is "Illegal
// function call", which ON ERROR traps; the screen stays as it was.
TEST_P(Adapters, ModesTheDisplayLacksAreIllegalFunctionCalls) {
    for (int n = 0; n <= 14; ++n) {
        auto r = run("ON ERROR GOTO nope\nSCREEN " + std::to_string(n) +
                         "\nSCREEN 0: PRINT \"set\";: END\nnope: SCREEN 0: PRINT \"error\"; ERR",
                     GetParam().config);
        ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
        const bool shows = n == 0 || GetParam().modes.contains(n);
        EXPECT_EQ(testing_support::screen_text(*r.machine), shows ? "set" : "error 5") << "SCREEN " << n;
    }
}

// Every graphics statement and function in SCREEN 0 is error 5, trapped.
TEST(Graphics, StatementsInScreen0AreIllegalFunctionCalls) {
    const char* statements[] = {
        "PSET (1, 1)",     "PRESET (1, 1)",  "LINE (0, 0)-(1, 1)", "LINE -(1, 1)",         "x = POINT(0)",
        "x = POINT(1, 1)", "x = PMAP(1, 0)", "VIEW (1, 1)-(5, 5)", "WINDOW (0, 0)-(1, 1)", "VIEW",
        "WINDOW"};
    for (const char* s : statements) {
        auto r = run(std::string("ON ERROR GOTO h\n") + s +
                     "\nPRINT \"ran\": END\nh: PRINT ERR; ERL: RESUME NEXT");
        ASSERT_EQ(r.result.status, RunStatus::ended) << s << ": " << r.result.describe();
        EXPECT_EQ(testing_support::screen_text(*r.machine), " 5  0\nran") << s;
    }
}

// PSET then a POKE into the same memory, read back both ways: PEEK sees
// what PSET drew and POINT what the POKE wrote, in the chained mode and
// in a planar one (through the card's read map and map mask).
TEST(Graphics, PsetPokePeekAndPointShareOneMemory) {
    auto chained =
        run("SCREEN 13\nPSET (5, 0), 7\nDEF SEG = &HA000\na = PEEK(5)\nPOKE 6, 9\nb = POINT(6, 0)\n"
            "c = POINT(5, 0)\nPOKE 320 * 10 + 3, 200\nd = POINT(3, 10)\nSCREEN 0\nPRINT a; b; c; d");
    ASSERT_EQ(chained.result.status, RunStatus::ended) << chained.result.describe();
    EXPECT_EQ(testing_support::screen_text(*chained.machine), " 7  9  7  200");

    // SCREEN 12: pixel 0 is bit 7 of byte 0 in each plane. Colour 5 is
    // planes 0 and 2; the read map selects the plane PEEK sees.
    auto planar =
        run("SCREEN 12\nPSET (0, 0), 5\nDEF SEG = &HA000\n"
            "OUT &H3CE, 4: OUT &H3CF, 0: p0 = PEEK(0)\n"
            "OUT &H3CE, 4: OUT &H3CF, 1: p1 = PEEK(0)\n"
            "OUT &H3CE, 4: OUT &H3CF, 2: p2 = PEEK(0)\n"
            "OUT &H3C4, 2: OUT &H3C5, 8: POKE 0, &H40\n"
            "b = POINT(1, 0): c = POINT(0, 0)\nSCREEN 0\nPRINT p0; p1; p2; b; c");
    ASSERT_EQ(planar.result.status, RunStatus::ended) << planar.result.describe();
    // The POKE through map mask 8 wrote plane 3's byte whole: pixel 1 is 8,
    // pixel 0 lost its plane-3 bit (it had none).
    EXPECT_EQ(testing_support::screen_text(*planar.machine), " 128  0  128  8  5");
}

}  // namespace
