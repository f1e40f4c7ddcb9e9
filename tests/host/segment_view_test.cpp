// The typed view of a segment that the BASIC runtime reaches its variables
// through: values land in the modelled memory, little endian, and a value
// that crosses offset FFFFh wraps to 0000h of the same segment, even in a
// segment whose 64 KiB would pass the top of the 1 MiB.
#include <gtest/gtest.h>

#include "host/data_segment.hpp"
#include "machine/machine.hpp"

using namespace qbcall;

namespace {

struct WrapCase {
    const char* name;
    std::uint16_t segment;
    std::uint16_t offset;
};

class SegmentViewWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(SegmentViewWrap, EveryTypeReadsBackAndLiesWhereRealModeWouldPutIt) {
    machine::Machine m;
    auto& mem = m.memory();
    const WrapCase c = GetParam();
    const host::SegmentView v(mem, c.segment);
    auto byte_at = [&](unsigned i) { return mem.read8(c.segment, static_cast<std::uint16_t>(c.offset + i)); };

    v.set_integer(c.offset, -2);  // FFFEh
    EXPECT_EQ(v.integer(c.offset), -2);
    EXPECT_EQ(byte_at(0), 0xFE);
    EXPECT_EQ(byte_at(1), 0xFF);

    v.set_long(c.offset, 0x12345678);
    EXPECT_EQ(v.long_(c.offset), 0x12345678);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(byte_at(i), (0x12345678u >> (8 * i)) & 0xFF) << i;

    v.set_single(c.offset, 1.5f);
    EXPECT_EQ(v.single(c.offset), 1.5f);
    EXPECT_EQ(byte_at(3), 0x3F);  // 3FC00000h

    v.set_double(c.offset, -0.25);
    EXPECT_EQ(v.double_(c.offset), -0.25);
    EXPECT_EQ(byte_at(7), 0xBF);  // BFD0000000000000h
    EXPECT_EQ(byte_at(6), 0xD0);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, SegmentViewWrap,
    ::testing::Values(WrapCase{"middle_of_the_data_segment", 0x2000, 0x1234},
                      WrapCase{"last_word_of_the_segment", 0x2000, 0xFFFE},
                      WrapCase{"crossing_FFFFh", 0x2000, 0xFFFB},
                      WrapCase{"segment_past_the_top_of_memory", 0xF800, 0x7FFD},
                      WrapCase{"last_segment_crossing_FFFFh", 0xFFFF, 0xFFFD}),
    [](const ::testing::TestParamInfo<WrapCase>& p) { return std::string(p.param.name); });

TEST(SegmentView, CrossingFFFFhWrapsWithinTheSegmentAndTouchesNothingBeyond) {
    machine::Machine m;
    auto& mem = m.memory();
    const host::SegmentView v(mem, 0x2000);
    v.set_double(0xFFFC, 0.0);
    mem.write8(0x3000, 0x0000, 0xAA);  // the byte after 2000:FFFF in linear memory
    v.set_long(0xFFFE, -1);
    EXPECT_EQ(mem.read8(0x2000, 0x0000), 0xFF);
    EXPECT_EQ(mem.read8(0x2000, 0x0001), 0xFF);
    EXPECT_EQ(mem.read8(0x3000, 0x0000), 0xAA);
    // Descriptors are read the same way: length word, then text offset.
    v.set_integer(0x0100, 3);
    v.set_integer(0x0102, 0x4000);
    EXPECT_EQ(v.string_length(0x0100), 3);
    EXPECT_EQ(v.string_offset(0x0100), 0x4000);
    // SWAP's byte exchange wraps the same way.
    v.set_integer(0xFFFF, 0x1122);
    v.set_integer(0x0200, 0x3344);
    v.swap_bytes(0xFFFF, 0x0200, 2);
    EXPECT_EQ(v.integer(0xFFFF), 0x3344);
    EXPECT_EQ(v.integer(0x0200), 0x1122);
}

}  // namespace
