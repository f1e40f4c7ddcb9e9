// The cursor routines given windows, rectangles, points and cursors far
// outside the caller's limits: they still change only the video segment, the
// caller's data segment and the cursor words of the BIOS data area.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/screen/screen_fixture.hpp"

using namespace qbcall;
using host::Caller;
using qbcall::testing::Bytes;
using qbcall::testing::ScreenRig;

namespace {

// Works on a copy of memory indexed by linear address. Zeroing the 16 cursor bytes, two for each
// of eight pages, makes them compare equal before and after, so legitimate cursor moves do not
// fail the test.
Bytes outside_video_data_and_cursors(ScreenRig& rig) {
    auto bytes = qbcall::testing::outside_video_and_data(rig);
    // The cursor words of the eight pages are what these routines move.
    const std::uint32_t cursors = machine::linear(machine::bda::segment, machine::bda::cursor_positions);
    for (std::uint32_t i = cursors; i < cursors + 16; ++i) bytes[i] = 0;
    return bytes;
}

TEST(WildCursorArguments, RoutinesStayInsideTheScreenSegmentAndTheirVariables) {
    ScreenRig rig;
    rig.fill_video();
    // Taken after the fill and before the first call, so later differences come from the calls
    // below.
    const auto before = outside_video_data_and_cursors(rig);
    auto i = [](int v) { return Caller::integer(static_cast<std::int16_t>(v)); };
    auto column = rig.caller.integer_variable();
    auto row = rig.caller.integer_variable();
    auto set = rig.caller.integer_variable();
    const std::string text = "\t\b\f\r\nx\xFF\x07";
    const std::string table(256, '\b');
    // The edges count by their low bytes, so 256 acts as 0 and 300 as 44; the last window lies
    // wholly beyond the screen.
    for (const auto& w :
         std::vector<std::array<int, 4>>{{0, 0, 0, 0}, {256, 1, 0, 300}, {200, 200, 255, 255}}) {
        rig.caller.call("MWINDOW", {i(w[0]), i(w[1]), i(w[2]), i(w[3])});
        // Rows and columns from 0: 24,79 is the last cell of the screen, while 255,255 and 100,3
        // lie outside it.
        for (const auto& at : std::vector<std::pair<int, int>>{{0, 0}, {255, 255}, {24, 79}, {100, 3}}) {
            rig.m.bios_video().set_cursor_position(0, static_cast<std::uint8_t>(at.first),
                                                   static_cast<std::uint8_t>(at.second));
            // Only this call starts from the position just set; the following ones go on from
            // wherever the cursor was left.
            rig.caller.call("MPRINT", {Caller::str(text), column, row});
            // MPRINTC prints the first character of its text, and here there is none.
            rig.caller.call("MPRINTC", {Caller::str(""), column, row});
            rig.caller.call("MINSCHR", {});
            rig.caller.call("MDELCHR", {});
            auto ch = rig.caller.string_variable("\b");
            rig.caller.call("XMPRINT", {ch, Caller::str(table), column, row});
            rig.caller.call("BKSPACE", {column, row});
            rig.caller.call("CLREOL", {});
            rig.caller.call("DMPRINT", {Caller::str(text)});
        }
    }
    // Values around the limits of a byte and of a 16-bit integer. Negating -32768 gives 32768,
    // which the cast turns back into -32768.
    for (const int v : {0, -1, 255, 256, 32767, -32768}) {
        rig.caller.call("SCROLL", {i(v), i(v), i(-v), i(v), i(v)});
        rig.caller.call("BKSCROLL", {i(1), i(v), i(v), i(25), i(-v)});
        rig.caller.call("SETPOINT", {i(v), i(v)});
        rig.caller.call("RESETPOINT", {i(v), i(-v)});
        rig.caller.call("TESTPOINT", {i(-v), i(v), set});
    }
    // One comparison covers the whole series, so a failure does not tell which call caused it.
    EXPECT_EQ(outside_video_data_and_cursors(rig), before);
}

}  // namespace
