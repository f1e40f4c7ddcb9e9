// Small BASIC programs of the graphics statements, their final pictures
// against PNGs checked in (made once with QBCALL_WRITE_GOLDENS=1 and looked
// at): SCREEN 1's palette and background with boxes and text, SCREEN 7's
// palette registers, a view with its border and a dotted style, SCREEN 13's
// fan of lines under WINDOW; SCREEN 1's arcs, radii and tiles; SCREEN 12's
// ellipses, fills and a DRAW figure turned round; SCREEN 13's five PUT
// actions over stripes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli/screenshot.hpp"
#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "machine/machine.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

struct Program {
    const char* name;
    const char* source;
};

const Program programs[] = {
    {"basic_screen1",
     "SCREEN 1: COLOR 1, 0\n"
     "LINE (10, 10)-(150, 90), 1, BF: LINE (170, 10)-(310, 90), 2, B\n"
     "LINE (170, 10)-(310, 90), 3: LINE (170, 90)-(310, 10), 3\n"
     "LOCATE 15, 3: PRINT \"SCREEN 1, palette 0\"\n"
     "FOR x = 0 TO 319 STEP 4: PSET (x, 150), x \\ 4 MOD 4: NEXT\n"},
    {"basic_screen7_view",
     "SCREEN 7: PALETTE 1, 14: COLOR 15, 1\n"
     "VIEW (40, 30)-(279, 169), 0, 12\n"
     "FOR i = 0 TO 15: LINE (i * 15, 0)-(i * 15 + 14, 139), i, BF: NEXT\n"
     "LINE (-10, 70)-(300, 70), 15, , &HF0F0\n"
     "LINE (0, 0)-(500, 500), 15\n"
     "VIEW: LOCATE 24, 6: PRINT \"VIEW, PALETTE, style\";\n"},
    {"basic_screen13_window",
     "SCREEN 13: WINDOW (-1, -1)-(1, 1)\n"
     "FOR i = 0 TO 63\n"
     " a = i * 6.2831853# / 64\n"
     " LINE (0, 0)-(COS(a), SIN(a)), 32 + i \\ 2\n"
     "NEXT\n"
     "LINE (-.9, -.9)-(.9, .9), 15, B\n"
     "WINDOW: LOCATE 1, 1: COLOR 14: PRINT \"WINDOW\"; PMAP(0, 0)\n"},
    {"drawing_screen1_arcs_tiles",
     "SCREEN 1\n"
     "CIRCLE (60, 60), 50, 3, -.5, -5.5\n"           // a pie with its slice out
     "PAINT (40, 60), CHR$(&H1B) + CHR$(&HE4), 3\n"  // two rows of the four colours
     "CIRCLE (200, 60), 50, 2, 0, 3.14159\n"         // the upper half
     "CIRCLE (200, 60), 50, 1, 3.14159, 0, .3\n"     // a flat lower half
     "CIRCLE (160, 150), 30, 3, , , 2: PAINT (160, 150), 2, 3\n"},
    {"drawing_screen12_figures",
     "SCREEN 12\n"
     "FOR i = 1 TO 15: CIRCLE (160, 240), i * 10, i, , , i / 8: NEXT\n"
     "LINE (330, 40)-(620, 440), 15, B: PAINT (340, 50), 1, 15\n"
     "FOR a = 0 TO 345 STEP 15\n"
     "  DRAW \"BM475,240 C14 TA=\" + VARPTR$(a) + \" NR120 C12 BR60 U10 R10 D10 L10\"\n"
     "NEXT\n"
     "DRAW \"BM475,240 TA0 C10 S8 BL10 BU10 R20 D20 L20 U20 BF5 P10,10\"\n"},
    {"drawing_screen13_put_actions",
     "SCREEN 13\n"
     "DIM s%(300)\n"
     "FOR y = 0 TO 199: LINE (0, y)-(319, y), 32 + y \\ 8: NEXT\n"
     "LINE (0, 0)-(23, 23), 0, BF: CIRCLE (11, 11), 10, 15: PAINT (11, 11), 40, 15\n"
     "GET (0, 0)-(23, 23), s%\n"
     "PUT (30, 80), s%, PSET: PUT (90, 80), s%, PRESET: PUT (150, 80), s%, AND\n"
     "PUT (210, 80), s%, OR: PUT (270, 80), s%\n"},
};

class BasicPicture : public ::testing::TestWithParam<Program> {};

TEST_P(BasicPicture, IsTheOneCheckedIn) {
    const Program& p = GetParam();
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    const auto result = host::basic::run_source(caller, p.source, "T.BAS", {});
    ASSERT_EQ(result.status, host::basic::RunStatus::ended) << result.describe();
    std::string error;
    const auto font = cli::ConsoleFont::load_default(error);
    ASSERT_TRUE(font) << error;
    const cli::Picture picture = cli::picture_of(m, *font);
    const std::string golden = std::string(QBCALL_SOURCE_DIR) + "/tests/cli/data/" + p.name + ".png";
    if (const char* write = std::getenv("QBCALL_WRITE_GOLDENS");
        write != nullptr && std::string(write) == "1") {
        ASSERT_TRUE(cli::write_png(golden, picture, error)) << error;
        return;
    }
    const auto want = cli::read_png(golden, error);
    ASSERT_TRUE(want) << error;
    ASSERT_EQ(want->width, picture.width);
    ASSERT_EQ(want->height, picture.height);
    int differing = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) differing += picture.at(x, y) == want->at(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, BasicPicture, ::testing::ValuesIn(programs),
                         [](const ::testing::TestParamInfo<Program>& program) {
                             return std::string(program.param.name);
                         });

}  // namespace
