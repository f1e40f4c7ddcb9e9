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
#include "tests/basic/machine_run.hpp"
#include "tests/basic/run_with_keys.hpp"
#include "tests/basic/screen_text.hpp"

using namespace qbcall;
using host::basic::RunStatus;
namespace bda = machine::bda;

namespace {

using testing_support::Run;
using testing_support::run;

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
            if (pa.size() > 1) {
                EXPECT_GE(neighbours, end ? 1 : 2) << forward << " at " << x << "," << y;
            }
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
    [](const auto& adapter) { return std::string(adapter.param.name); });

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

namespace {

// What a program PRINTs after it has gone back to SCREEN 0 (which clears
// the pictures, so a program works out its figures first).
std::string printed(const std::string& source, machine::MachineConfig config = {}) {
    auto r = run(source, std::move(config));
    if (r.result.status != RunStatus::ended) return r.result.describe();
    return testing_support::screen_text(*r.machine);
}

// WINDOW's corners land on the view's corner pixels, the larger y at the
// top without SCREEN; PMAP from the pixels and back gives the pixel again,
// and from the world and back the point within half a pixel.
TEST(Graphics, PmapRoundTripsUnderWindowAndWindowScreen) {
    EXPECT_EQ(printed("SCREEN 12: VIEW (10, 20)-(209, 119): WINDOW (-5, -2)-(5, 3)\n"
                      "a = PMAP(-5, 0): b = PMAP(5, 0): c = PMAP(-2, 1): d = PMAP(3, 1)\n"
                      "WINDOW SCREEN (-5, -2)-(5, 3)\n"
                      "e = PMAP(-2, 1): f = PMAP(3, 1): g = PMAP(0, 2): h = PMAP(99, 3)\n"
                      "SCREEN 0: PRINT a; b; c; d: PRINT e; f; g; h"),
              " 0  199  99  0\n 0  99 -5  3");
    const char* windows[] = {"WINDOW (-5, -2)-(5, 3)", "WINDOW SCREEN (-5, -2)-(5, 3)",
                             "WINDOW (100, 1000)-(-100, -1000)", "WINDOW SCREEN (0, 0)-(0.01, 0.02)"};
    for (const char* w : windows) {
        for (const char* view : {"", "VIEW (10, 20)-(209, 119)", "VIEW SCREEN (300, 7)-(639, 400)"}) {
            const std::string program =
                std::string("SCREEN 12\n") + view + "\n" + w +
                "\nbad = 0\nFOR p = 0 TO 99\n"
                " IF PMAP(PMAP(p, 2), 0) <> p THEN bad = bad + 1\n"
                " IF PMAP(PMAP(p, 3), 1) <> p THEN bad = bad + 1\n"
                " x = PMAP(p, 2) + (PMAP(1, 2) - PMAP(0, 2)) * .3\n"
                " IF ABS(PMAP(PMAP(x, 0), 2) - x) > ABS(PMAP(1, 2) - PMAP(0, 2)) / 2 + 1E-6 "
                "THEN bad = bad + 1\n"
                "NEXT\nSCREEN 0: PRINT bad";
            EXPECT_EQ(printed(program), " 0") << view << " " << w;
        }
    }
}

// Nothing outside a view changes, whatever is drawn or cleared; its border
// is the one ring of pixels round it.
TEST_P(EveryMode, NothingOutsideAViewChanges) {
    const auto& mode = GetParam();
    const int w = mode.width - 1, h = mode.height - 1;
    for (const char* view : {"VIEW (40, 30)-(90, 70), , 1", "VIEW SCREEN (40, 30)-(90, 70), , 1"}) {
        auto r = run("SCREEN " + std::to_string(mode.number) + "\n" + view + "\nLINE (-500, -500)-(" +
                     std::to_string(w + 500) + ", " + std::to_string(h + 500) + "), 1\n" + "LINE (0, 0)-(" +
                     std::to_string(w) + ", " + std::to_string(h) + "), 1, BF\n" +
                     "PSET (0, 0), 1: PSET (200, 150), 1: LINE (5, 5)-(300, 5), 1, B\n" +
                     "WINDOW (0, 0)-(1, 1): LINE (-9, -9)-(9, 9), 1, BF\n");
        ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
        for (const auto& [x, y] : lit(*r.machine, mode)) {
            const bool inside = x >= 39 && x <= 91 && y >= 29 && y <= 71;
            EXPECT_TRUE(inside) << view << ": " << x << "," << y;
            if (!inside) break;
        }
        // The border ring is all there, and the view is filled whole.
        Pixels expected;
        for (int y = 29; y <= 71; ++y)
            for (int x = 39; x <= 91; ++x) expected.insert({x, y});
        EXPECT_EQ(lit(*r.machine, mode), expected) << view;
    }
    // CLS 1 clears the view alone, CLS 0 the screen.
    auto cls = run("SCREEN " + std::to_string(mode.number) + "\nLINE (0, 0)-(9, 9), 1, BF\n" +
                   "VIEW (2, 2)-(5, 5)\nCLS 1\nPSET (0, 0), 1\n");
    ASSERT_EQ(cls.result.status, RunStatus::ended) << cls.result.describe();
    // The 4 x 4 view cleared, then its own (0, 0) drawn: 100 - 16 + 1.
    EXPECT_EQ(lit(*cls.machine, mode).size(), 85u) << "CLS 1";
    EXPECT_EQ(attribute_at(*cls.machine, mode.number, 2, 2), 1);
    EXPECT_EQ(attribute_at(*cls.machine, mode.number, 3, 3), 0);
    auto all = run("SCREEN " + std::to_string(mode.number) + "\nLINE (0, 0)-(9, 9), 1, BF\n" +
                   "VIEW (2, 2)-(5, 5)\nCLS 0\n");
    EXPECT_TRUE(lit(*all.machine, mode).empty());
}

// Each page keeps its picture while another is drawn or shown; PCOPY
// copies one whole; SCREEN , , a, v only changes pages.
TEST_P(EveryMode, PagesKeepTheirPictures) {
    const auto& mode = GetParam();
    const std::string screen = "SCREEN " + std::to_string(mode.number);
    if (mode.pages == 1) {
        EXPECT_EQ(printed("ON ERROR GOTO h\n" + screen + ", , 1\nEND\nh: SCREEN 0: PRINT ERR"), " 5");
        EXPECT_EQ(printed("ON ERROR GOTO h\n" + screen + "\nPCOPY 0, 1\nEND\nh: SCREEN 0: PRINT ERR"), " 5");
        return;
    }
    const int last = mode.pages - 1;
    auto r = run(screen + ", , 1, 0\nLINE (0, 0)-(9, 9), 1, BF\nSCREEN , , 0, 1\nPSET (20, 20), 1\n" +
                 "PCOPY 1, " + std::to_string(last) + "\nSCREEN , , " + std::to_string(last) +
                 "\nPSET (30, 30), 1");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    // With two pages the copy is onto page 1 itself, which then gets the point.
    EXPECT_EQ(lit(*r.machine, mode, 1).size(), last == 1 ? 101u : 100u);
    EXPECT_EQ(lit(*r.machine, mode, 0), (Pixels{{20, 20}}));
    EXPECT_EQ(lit(*r.machine, mode, last).size(), 101u);
    EXPECT_EQ(attribute_at(*r.machine, mode.number, 30, 30, last), 1);
    // The page shown is the last one named (SCREEN , , a alone shows a too).
    EXPECT_EQ(r.machine->memory().read8(bda::segment, bda::active_page), last);
    EXPECT_EQ(r.machine->memory().read16(bda::segment, bda::page_start),
              last * r.machine->video_card().mode().page_size);
}

// PALETTE by each mode's rules: the EGA's colour numbers in the palette
// registers (the 200-line modes' intensity in bit 4), DAC values in the
// VGA's modes; PALETTE alone puts the mode's colours back; COLOR's
// background is attribute 0's colour.
TEST(Graphics, PaletteAndColourFollowEachModesRules) {
    auto seven =
        run("SCREEN 7\nPALETTE 1, 14\nCOLOR 3, 5\nPSET (1, 1)\nDIM p%(15)\n"
            "FOR i = 0 TO 15: p%(i) = -1: NEXT: p%(4) = 9\nPALETTE USING p%(0)");
    ASSERT_EQ(seven.result.status, RunStatus::ended) << seven.result.describe();
    const auto& card = seven.machine->video_card();
    EXPECT_EQ(card.attribute(1), 0x16);
    EXPECT_EQ(card.attribute(0), 0x05);
    EXPECT_EQ(card.attribute(4), 0x11);
    EXPECT_EQ(card.attribute(2), 0x02);  // left as it was
    EXPECT_EQ(attribute_at(*seven.machine, 7, 1, 1), 3);

    auto nine = run("SCREEN 9\nPALETTE 2, 40\nCOLOR 1, 63");
    ASSERT_EQ(nine.result.status, RunStatus::ended) << nine.result.describe();
    EXPECT_EQ(nine.machine->video_card().attribute(2), 40);
    EXPECT_EQ(nine.machine->video_card().attribute(0), 63);

    auto twelve = run("SCREEN 12\nPALETTE 3, 65536 * 10 + 256 * 20 + 30\nPALETTE 6, 63");
    ASSERT_EQ(twelve.result.status, RunStatus::ended) << twelve.result.describe();
    const auto& vga = twelve.machine->video_card();
    EXPECT_EQ(vga.dac(vga.attribute(3)), (machine::Dac6{30, 20, 10}));
    EXPECT_EQ(vga.dac(vga.attribute(6)), (machine::Dac6{63, 0, 0}));

    auto thirteen =
        run("SCREEN 13\nDIM c&(255)\nFOR i = 0 TO 255: c&(i) = -1: NEXT\nc&(200) = 63 * 256\n"
            "PALETTE USING c&(0)\nPALETTE 201, 5\nd = 0: PALETTE 202, 7: PALETTE");
    ASSERT_EQ(thirteen.result.status, RunStatus::ended) << thirteen.result.describe();
    const auto defaults = machine::default_256_colours();
    EXPECT_EQ(thirteen.machine->video_card().dac(200), defaults[200]);  // PALETTE alone put it back
    auto kept = run("SCREEN 13\nPALETTE 201, 5 + 256 * 6 + 65536 * 7");
    EXPECT_EQ(kept.machine->video_card().dac(201), (machine::Dac6{5, 6, 7}));

    auto one = run("SCREEN 1\nCOLOR 1, 0");
    ASSERT_EQ(one.result.status, RunStatus::ended) << one.result.describe();
    EXPECT_EQ(one.machine->memory().read8(bda::segment, bda::palette) & 0x3F, 0x01);

    const std::pair<const char*, machine::MachineConfig> refused[] = {
        {"SCREEN 2: COLOR 1", {}},
        {"SCREEN 11: COLOR 1", {}},
        {"SCREEN 12: COLOR 1, 2", {}},
        {"SCREEN 13: COLOR 256", {}},
        {"SCREEN 7: COLOR 16", {}},
        {"SCREEN 7: PALETTE 16, 1", {}},
        {"SCREEN 7: PALETTE 1, 16", {}},
        {"SCREEN 9: PALETTE 1, 64", {}},
        {"SCREEN 12: PALETTE 1, 64", {}},
        {"SCREEN 12: PALETTE 16, 0", {}},
        {"SCREEN 12: PALETTE 1", {}},
        {"SCREEN 12: DIM p%(15): PALETTE USING p%(0)", {}},
        {"SCREEN 1: PALETTE 1, 2", with_adapter(machine::Adapter::cga)},
    };
    for (const auto& [program, config] : refused)
        EXPECT_EQ(
            printed(std::string("ON ERROR GOTO h\n") + program + "\nEND\nh: SCREEN 0: PRINT ERR", config),
            " 5")
            << program;
}

// PRINT draws the glyphs through the BIOS in COLOR's colour, the rest of
// each cell in colour 0; SCREEN(row, column) reads a character back from
// its pixels; CSRLIN and POS follow; LOCATE reaches the mode's rows.
TEST(Graphics, TextIsDrawnInTheColourOfColor) {
    auto r = run("SCREEN 13\nLINE (0, 0)-(319, 199), 9, BF\nCOLOR 5\nPRINT \"A\";");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    const auto& m = *r.machine;
    // 'A' in the 8 x 8 set: row 0 is 30h, so pixels 2 and 3 are lit.
    EXPECT_EQ(attribute_at(m, 13, 2, 0), 5);
    EXPECT_EQ(attribute_at(m, 13, 1, 0), 0);
    EXPECT_EQ(attribute_at(m, 13, 100, 100), 9);
    auto read_back =
        run("SCREEN 12\nCOLOR 14: LOCATE 30, 70: PRINT \"Hi!\";\nx$ = CHR$(SCREEN(30, 70)) + "
            "CHR$(SCREEN(30, 71)) + CHR$(SCREEN(30, 72))\nr = CSRLIN: c = POS(0)\n"
            "SCREEN 0: PRINT x$; r; c");
    ASSERT_EQ(read_back.result.status, RunStatus::ended) << read_back.result.describe();
    EXPECT_EQ(testing_support::screen_text(*read_back.machine), "Hi! 30  73");
    EXPECT_EQ(printed("ON ERROR GOTO h\nSCREEN 12: LOCATE 31, 1\nEND\nh: SCREEN 0: PRINT ERR"), " 5");
    EXPECT_EQ(printed("SCREEN 12: WIDTH , 60: LOCATE 60, 2: PRINT \"Z\";: z = SCREEN(60, 2)\n"
                      "n = PEEK(0) : DEF SEG = 0: n = PEEK(&H484) + 1: SCREEN 0: PRINT z; n"),
              " 90  60");
    EXPECT_EQ(
        printed("SCREEN 9: WIDTH , 43: LOCATE 43, 1: PRINT \"Q\";: q = SCREEN(43, 1): SCREEN 0: PRINT q"),
        " 81");
    EXPECT_EQ(printed("SCREEN 1: WIDTH 80: DEF SEG = 0: m = PEEK(&H449): SCREEN 0: PRINT m"), " 6");
}

// PRINT below the text viewport's last row scrolls only the viewport's
// pixel rows; CLS 2 clears only them.
TEST(Graphics, TextScrollsWithinViewPrint) {
    EXPECT_EQ(printed("SCREEN 12\nLOCATE 1, 1: PRINT \"top\";\nVIEW PRINT 5 TO 7\n"
                      "FOR i = 1 TO 5: PRINT CHR$(64 + i): NEXT\n"
                      "a$ = \"\": FOR r = 1 TO 8: c = SCREEN(r, 1): IF c = 32 THEN c = 46\n"
                      "a$ = a$ + CHR$(c): NEXT\nt$ = CHR$(SCREEN(1, 2))\nCLS 2\n"
                      "b$ = \"\": FOR r = 1 TO 8: c = SCREEN(r, 1): IF c = 32 THEN c = 46\n"
                      "b$ = b$ + CHR$(c): NEXT\nSCREEN 0: PRINT a$: PRINT b$: PRINT t$"),
              "t...DE..\nt.......\no");
}

// INPUT echoes what is typed as glyphs, a backspace rubbing one out; a
// library routine printing through DOS draws in COLOR's colour too.
TEST(Graphics, InputAndTheLibrarysPrintingDrawInTheGraphicsMode) {
    machine::Machine m;
    auto r = testing_support::run_with_keys(
        m,
        "DECLARE SUB DMPRINT (text$)\nSCREEN 12: COLOR 12\nINPUT \"Name\"; n$\nLOCATE 5, 1: DMPRINT \"lib\"\n"
        "a$ = \"\": FOR c = 1 TO 10: k = SCREEN(1, c): IF k = 0 THEN k = 46\na$ = a$ + CHR$(k): NEXT\n"
        "b$ = CHR$(SCREEN(5, 1)) + CHR$(SCREEN(5, 2)) + CHR$(SCREEN(5, 3))\n"
        "DEF SEG = &HA000: OUT &H3CE, 4: OUT &H3CF, 2\n"
        "lit = 0: FOR y = 64 TO 79: FOR x = 0 TO 2: IF PEEK(y * 80 + x) THEN lit = lit + 1\nNEXT: NEXT\n"
        "OUT &H3CE, 4: OUT &H3CF, 0: other = 0: FOR y = 64 TO 79: FOR x = 0 TO 2\n"
        "IF PEEK(y * 80 + x) THEN other = other + 1\nNEXT: NEXT\n"
        "SCREEN 0: PRINT n$: PRINT a$: PRINT b$; lit > 0; other",
        "Ab{Backspace}c{Enter}");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    // Colour 12 is planes 2 and 3: the DOS text lit plane 2's bytes, not plane 0's.
    EXPECT_EQ(r.screen(), "Ac\nName? Ac\nlib-1  0");
}

// STEP counts from the last point (LINE's second STEP from its first
// point); POINT(0) to POINT(3) give the last point; SCREEN, VIEW and WINDOW
// leave it in the middle of the view; coordinates round half to even and
// past INTEGER's range are "Overflow".
TEST(Graphics, StepAndTheLastPoint) {
    auto r =
        run("SCREEN 13\nPSET (10, 10), 1: PSET STEP(5, 5), 2\nLINE -STEP(10, 0), 3\n"
            "LINE STEP(1, 1)-STEP(2, 2), 4\nPSET (1.5, 2.5), 5: PSET (30.5, 40.5), 6");
    ASSERT_EQ(r.result.status, RunStatus::ended) << r.result.describe();
    const auto& m = *r.machine;
    EXPECT_EQ(attribute_at(m, 13, 10, 10), 1);
    EXPECT_EQ(attribute_at(m, 13, 15, 15), 3);  // the line starts on PSET's point
    EXPECT_EQ(attribute_at(m, 13, 25, 15), 3);
    EXPECT_EQ(attribute_at(m, 13, 26, 15), 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(attribute_at(m, 13, 26 + k, 16 + k), 4) << k;
    EXPECT_EQ(attribute_at(m, 13, 2, 2), 5);
    EXPECT_EQ(attribute_at(m, 13, 30, 40), 6);

    EXPECT_EQ(
        printed("SCREEN 13: a = POINT(0): b = POINT(1)\nLINE (1, 2)-STEP(3, 4)\nc = POINT(0): d = POINT(1)\n"
                "VIEW (100, 50)-(200, 150): e = POINT(0): f = POINT(1)\n"
                "WINDOW (0, 0)-(10, 10): g = POINT(2): h = POINT(3)\n"
                "PSET (2, 3): i = POINT(0): j = POINT(1): k = POINT(2)\n"
                "SCREEN 0: PRINT a; b; c; d: PRINT e; f; g; h: PRINT i; j; k"),
        " 160  100  4  6\n 50  50  5  5\n 20  70  2");
    EXPECT_EQ(printed("ON ERROR GOTO h\nSCREEN 13: PSET (40000, 0)\nEND\nh: SCREEN 0: PRINT ERR"), " 6");
    EXPECT_EQ(
        printed("ON ERROR GOTO h\nSCREEN 13: x& = 40000: LINE (0, 0)-(x&, 0)\nEND\nh: SCREEN 0: PRINT ERR"),
        " 6");
    EXPECT_EQ(printed("ON ERROR GOTO h\nSCREEN 13: x = POINT(4)\nEND\nh: SCREEN 0: PRINT ERR"), " 5");
}

}  // namespace
