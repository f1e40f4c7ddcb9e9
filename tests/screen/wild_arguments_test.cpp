// Argument values far outside the caller's limits: the routines still reach
// only their video segment (and, for the image and the block, the caller's
// data segment), wrapping as 16-bit offsets do.
#include <gtest/gtest.h>

#include "tests/screen/screen_fixture.hpp"

using namespace qbcall;
using host::Caller;
using qbcall::testing::outside_video_and_data;
using qbcall::testing::ScreenRig;

TEST(WildArguments, ScreenRoutinesStayInsideTheirSegments) {
    for (const auto display : {machine::Display::colour, machine::Display::monochrome}) {
        ScreenRig rig(display);
        rig.fill_video();
        const auto before = outside_video_and_data(rig);
        auto block = rig.caller.integer_array(8);
        const auto put = [&](std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                             std::int16_t page, std::int16_t no_wait) {
            rig.caller.call("PUTSCREEN",
                            {block[0], Caller::integer(top), Caller::integer(left), Caller::integer(bottom),
                             Caller::integer(right), Caller::integer(page), Caller::integer(no_wait)});
        };
        put(1, 1, 255, 255, -1, 1);  // 255 x 255 cells, the block wrapping the data segment twice
        put(0, 0, 20, 300, 7, 0);    // row and column 0: offsets below the page
        put(-5, -32768, 3, 32767, 0, 1);
        rig.caller.call("GETSCREEN", {block[0], Caller::integer(25), Caller::integer(78), Caller::integer(25),
                                      Caller::integer(81), Caller::integer(-1), Caller::integer(1)});
        for (const int page : {-1, 15, 32767})
            rig.caller.call("SCRRESTPD",
                            {Caller::integer(-2), Caller::integer(static_cast<std::int16_t>(page))});
        rig.caller.call("SCRRESTP", {Caller::integer(-1), Caller::integer(-1)});
        for (const char* routine : {"INSCHR", "DELCHR"})
            for (const int column : {0, 200, -1})
                rig.caller.call(routine,
                                {Caller::integer(-1), Caller::integer(static_cast<std::int16_t>(column))});
        EXPECT_EQ(outside_video_and_data(rig), before) << qbcall::testing::display_name(display);
    }
}
