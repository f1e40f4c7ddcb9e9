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

INSTANTIATE_TEST_SUITE_P(Offsets, SegmentViewWrap,
                         ::testing::Values(WrapCase{"middle_of_the_data_segment", 0x2000, 0x1234},
                                           WrapCase{"last_word_of_the_segment", 0x2000, 0xFFFE},
                                           WrapCase{"crossing_FFFFh", 0x2000, 0xFFFB},
                                           WrapCase{"segment_past_the_top_of_memory", 0xF800, 0x7FFD},
                                           WrapCase{"last_segment_crossing_FFFFh", 0xFFFF, 0xFFFD}),
                         [](const ::testing::TestParamInfo<WrapCase>& p) {
                             return std::string(p.param.name);
                         });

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

namespace {

// A program's layout: the near heap grows into the string space, which moves
// up with its texts (their descriptors following), and freed heap blocks are
// reused and join their neighbours.
TEST(ProgramLayout, HeapGrowsIntoStringSpaceAndTextsMoveUp) {
    machine::Machine m;
    host::DataSegment ds(m.memory(), 0x2000);
    const std::uint16_t data = ds.lay_out_program(0x100);
    EXPECT_EQ(data, 0x0040);
    EXPECT_EQ(ds.program_data_end(), 0x0140);
    EXPECT_EQ(ds.stack_base(), 0x10000 - host::DataSegment::default_stack_bytes);
    const std::uint16_t a = data;  // descriptors in the program's data
    const std::uint16_t b = data + 4;
    ds.assign(a, "first text");
    ds.assign(b, std::string(300, 'b'));
    ds.assign(a, "second");  // leaves the first block dead
    const std::uint16_t a_text = ds.string_offset(a);
    const std::size_t free_before = ds.string_space_free();

    const std::uint16_t block = ds.allocate(0x400);
    EXPECT_EQ(block, 0x0140);
    EXPECT_GE(ds.string_offset(a), block + 0x400);  // moved out of the heap's way
    EXPECT_NE(ds.string_offset(a), a_text);
    EXPECT_EQ(ds.text(a), "second");
    EXPECT_EQ(ds.text(b), std::string(300, 'b'));
    EXPECT_EQ(ds.string_space_free(), free_before - 0x400);

    // Freed blocks: one below another stays taken until its neighbour goes,
    // then both give their room back.
    const std::uint16_t c = ds.allocate(0x100);
    ds.free_block(block, 0x400);
    EXPECT_EQ(ds.heap_mark(), c + 0x100);
    EXPECT_EQ(ds.allocate(0x200), block);  // first fit in the hole
    ds.free_block(block, 0x200);
    ds.free_block(c, 0x100);
    EXPECT_EQ(ds.heap_mark(), 0x0140);
    EXPECT_EQ(ds.string_space_free(), free_before);
    EXPECT_EQ(ds.text(a), "second");
}

TEST(ProgramLayout, StackPushesUpToTheCallFrameAndClearStartsAgain) {
    machine::Machine m;
    host::DataSegment ds(m.memory(), 0x2000);
    ds.lay_out_program(0x20, 0x200);
    EXPECT_EQ(ds.stack_free(), 0x200u - host::DataSegment::call_frame_reserve);
    const std::uint16_t mark = ds.stack_mark();
    const std::uint16_t frame = ds.push(0x100);
    EXPECT_EQ(frame, 0xFE00);
    EXPECT_THROW(ds.push(0x100), host::BasicError);  // into the library call's frame
    ds.pop_to(mark);
    EXPECT_EQ(ds.stack_free(), 0x200u - host::DataSegment::call_frame_reserve);

    ds.set_integer(0x0040, 7);
    ds.assign(0x0044, "text");
    ds.clear_program(0x1000);
    EXPECT_EQ(ds.integer(0x0040), 0);
    EXPECT_EQ(ds.string_length(0x0044), 0);
    EXPECT_EQ(ds.stack_base(), 0xF000);
    // A stack that leaves the data no string space is refused, nothing changed.
    EXPECT_THROW(ds.clear_program(0xFFF0), host::BasicError);
    EXPECT_EQ(ds.stack_base(), 0xF000);
}

}  // namespace
