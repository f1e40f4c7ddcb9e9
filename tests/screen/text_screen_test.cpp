// Cell offsets with 16-bit wrap, and the block copy the unsynchronised paths
// share: it must give what an ascending word copy with wrapping offsets
// gives, wherever the two ends lie.
#include "screen/text_screen.hpp"

#include <gtest/gtest.h>

#include "machine/memory.hpp"

using namespace qbcall;

namespace {

void fill(machine::Memory& mem) {
    auto bytes = mem.linear_bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
}

// The reference: one word at a time, as REP MOVSW moves them.
void word_by_word(machine::Memory& mem, std::uint16_t ss, std::uint16_t so, std::uint16_t ds, std::uint16_t d,
                  std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 2) {
        mem.write16(ds, d, mem.read16(ss, so));
        so = static_cast<std::uint16_t>(so + 2);
        d = static_cast<std::uint16_t>(d + 2);
    }
}

}  // namespace

TEST(CellOffset, WrapsAt64KiBWhateverTheRowAndStride) {
    struct Case {
        std::uint16_t row, column, stride, offset;
    };
    // A column count from a spoiled BIOS data area can be anything: the row
    // times the stride must wrap as a 16-bit multiply does, not overflow.
    const Case cases[] = {
        {1, 1, 80, 0},        {25, 80, 80, 3998},        {2, 1, 40, 80},        {0, 0, 80, 0xFF5E},
        {65535, 1, 65535, 4}, {65535, 1, 65120, 0x0680}, {1, 65535, 0, 0xFFFC}, {820, 1, 80, 0xFFE0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screen::cell_offset(c.row, c.column, c.stride), c.offset)
            << "row " << c.row << " column " << c.column << " stride " << c.stride;
}

TEST(CopyWords, MatchesTheAscendingWordCopy) {
    struct Case {
        std::uint16_t src_segment, src_offset, dst_segment, dst_offset;
        std::size_t bytes;
    };
    const Case cases[] = {
        {0xB800, 0x0000, 0x2000, 0x4000, 4000},  // apart, no wrap
        {0x2000, 0xFF00, 0xB800, 0x0000, 4000},  // source offset wraps
        {0xB800, 0xF800, 0x2000, 0xFFFF, 4000},  // both wrap, destination at an odd offset
        {0x2000, 0x1000, 0x2000, 0x1001, 400},   // overlapping, one byte up
        {0x2000, 0x1000, 0x2000, 0x1002, 400},   // overlapping, one word up
        {0x2000, 0x1002, 0x2000, 0x1000, 400},   // overlapping, one word down
        {0x2000, 0x0000, 0x2100, 0xF000, 8000},  // the same bytes by another segment, after a wrap
        {0xFFFF, 0x0000, 0xB800, 0x0000, 600},   // source crosses the top of the 1 MiB
        {0x2000, 0x0100, 0xB800, 0x0000, 0},
    };
    for (const auto& c : cases) {
        machine::Memory fast;
        machine::Memory slow;
        fill(fast);
        fill(slow);
        screen::copy_words(fast, c.src_segment, c.src_offset, c.dst_segment, c.dst_offset, c.bytes);
        word_by_word(slow, c.src_segment, c.src_offset, c.dst_segment, c.dst_offset, c.bytes);
        EXPECT_TRUE(
            std::equal(fast.linear_bytes().begin(), fast.linear_bytes().end(), slow.linear_bytes().begin()))
            << std::hex << c.src_segment << ":" << c.src_offset << " -> " << c.dst_segment << ":"
            << c.dst_offset;
    }
}
