/*
 * Calls one routine by name and checks the characters it leaves in video memory.
 */
#include <gtest/gtest.h>

#include "host/caller.hpp"

using namespace qbcall;

TEST(Smoke, QprintWrites) {
    machine::Machine m;
    frame::Library lib(m);
    host::Caller caller(lib);
    caller.call("QPRINT", {caller.str("AB"), caller.integer(1), caller.integer(80)});
    // Column 80 is byte 79 * 2 = 158; B wraps to the next row.
    EXPECT_EQ(m.memory().read8(0xB800, 158), 'A');
    EXPECT_EQ(m.memory().read8(0xB800, 160), 'B');
}
