#include "machine/memory.hpp"

#include <gtest/gtest.h>

#include <array>
#include <vector>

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
    EXPECT_EQ(m.read8(0x2000, 0x0000), 0xBE);  // not 3000:0000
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

// A segment view must read and write exactly what the wrapping accessors do,
// at the offset wrap, at the top of the 1 MiB and where the two meet.
TEST(Memory, SegmentViewMatchesTheWrappingAccessors) {
    using qbcall::machine::SegmentView;
    struct Case {
        std::uint16_t segment;
        std::uint16_t offset;
    };
    const std::array<Case, 12> cases{{
        {0x2000, 0x0000},
        {0x2000, 0xFFFE},
        {0x2000, 0xFFFF},  // an ordinary segment and its offset wrap
        {0xF000, 0xFFFF},  // ends exactly at the top
        {0xF001, 0xFFEE},
        {0xF001, 0xFFEF},
        {0xF001, 0xFFF0},  // passes the top 16 bytes before its end
        {0xFFFF, 0x000E},
        {0xFFFF, 0x000F},
        {0xFFFF, 0x0010},  // 16 bytes below the top, then linear 0
        {0xFFFF, 0xFFFF},
        {0x0000, 0xFFFF},
    }};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.segment << ':' << c.offset);
        Memory m;
        const SegmentView view(m, c.segment);
        const auto next = static_cast<std::uint16_t>(c.offset + 1);

        view.write16(c.offset, 0xA55A);
        EXPECT_EQ(m.read8(c.segment, c.offset), 0x5A);
        EXPECT_EQ(m.read8(c.segment, next), 0xA5);
        EXPECT_EQ(view.read16(c.offset), m.read16(c.segment, c.offset));

        m.write16(c.segment, c.offset, 0x1234);
        EXPECT_EQ(view.read16(c.offset), 0x1234);
        EXPECT_EQ(view.read8(c.offset), 0x34);
        EXPECT_EQ(view.read8(next), 0x12);

        view.write8(next, 0x77);
        EXPECT_EQ(m.read8(c.segment, next), 0x77);

        // A run covers the same host bytes as Memory's and stops where it does.
        const auto run = view.run(c.offset, 0x20000);
        const auto expected = m.run(c.segment, c.offset, 0x20000);
        EXPECT_EQ(run.data(), expected.data());
        EXPECT_EQ(run.size(), expected.size());
    }
}
