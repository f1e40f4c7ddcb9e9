#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "machine/memory.hpp"

using qbcall::machine::linear;
using qbcall::machine::Memory;

TEST(Memory, LinearAddressWrapsAtOneMegabyte) {
    EXPECT_EQ(linear(0x0040, 0x0017), 0x00417u);
    EXPECT_EQ(linear(0xB800, 0xFFFF), 0xC7FFFu);
    EXPECT_EQ(linear(0xFFFF, 0x000F), 0xFFFFFu);
    EXPECT_EQ(linear(0xFFFF, 0x0010), 0x00000u);  // A20 off
    EXPECT_EQ(linear(0xFFFF, 0xFFFF), 0x0FFEFu);
}

TEST(Memory, WordAtLastOffsetWrapsWithinItsSegment) {
    Memory m;
    m.write16(0x2000, 0xFFFF, 0xBEEF);
    EXPECT_EQ(m.read8(0x2000, 0xFFFF), 0xEF);
    EXPECT_EQ(m.read8(0x2000, 0x0000), 0xBE);   // not 3000:0000
    EXPECT_EQ(m.read8(0x3000, 0x0000), 0x00);
    EXPECT_EQ(m.read16(0x2000, 0xFFFF), 0xBEEF);
}

TEST(Memory, BlocksWrapAtTheOffsetAndAtTheTopOfMemory) {
    Memory m;
    const std::array<std::uint8_t, 4> data{1, 2, 3, 4};
    m.write_block(0x2000, 0xFFFE, data);
    EXPECT_EQ(m.read8(0x2000, 0xFFFE), 1);
    EXPECT_EQ(m.read8(0x2000, 0xFFFF), 2);
    EXPECT_EQ(m.read8(0x2000, 0x0000), 3);
    EXPECT_EQ(m.read8(0x2000, 0x0001), 4);

    // F000:FFFE is linear FFFFEh: the block runs on at linear 0.
    m.write_block(0xF000, 0xFFFE, data);
    EXPECT_EQ(m.linear_bytes()[0xFFFFF], 2);
    EXPECT_EQ(m.read8(0xF000, 0x0000), 3);  // offset wrap, linear F0000h

    std::array<std::uint8_t, 4> back{};
    m.read_block(0x2000, 0xFFFE, back);
    EXPECT_EQ(back, data);

    m.fill(0x1000, 0xFFFF, 3, 0xAA);
    EXPECT_EQ(m.read8(0x1000, 0xFFFF), 0xAA);
    EXPECT_EQ(m.read8(0x1000, 0x0001), 0xAA);
    EXPECT_EQ(m.read8(0x1000, 0x0002), 0x00);
}

TEST(Memory, RunsStopAtEitherWrap) {
    Memory m;
    EXPECT_EQ(m.contiguous_run(0x2000, 0xFFF0), 0x10u);
    EXPECT_EQ(m.contiguous_run(0xFFFF, 0x0000), 0x10u);
    EXPECT_EQ(m.run(0x2000, 0x0100, 1u << 20).size(), 0x10000u - 0x100u);
}
