/*
 * Checks BLOCKMOVE, which copies a count of bytes from one segment and offset to another, with
 * both offsets going up for direction 0 and down for the other directions tried. The tests put
 * bytes straight into the machine's memory, make the call and read memory back. Fixed cases settle
 * the results for overlapping blocks, offsets that wrap inside a segment and addresses that wrap
 * at one megabyte. The last test then compares random moves with a plain byte loop run on a second
 * machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

class BlockMove : public ::testing::Test {
protected:
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
    // Refers into m, so it has to stay declared after it.
    machine::Memory& mem = m.memory();

    // Takes unsigned values so that tests can write addresses in hex, then narrows them to the
    // signed integers the routine is passed. The bits stay the same: B800h goes over as -18432 and
    // a count of 65535 as -1.
    void move(unsigned src_seg, unsigned src, unsigned dst_seg, unsigned dst, unsigned count, int direction) {
        auto arg = [](unsigned v) { return host::Caller::integer(static_cast<std::int16_t>(v)); };
        caller.call("BLOCKMOVE", {arg(src_seg), arg(src), arg(dst_seg), arg(dst), arg(count),
                                  host::Caller::integer(static_cast<std::int16_t>(direction))});
    }
    // The 16-bit offset steps from FFFFh to 0000h of the same segment, as it does in get().
    void put(std::uint16_t seg, std::uint16_t off, const std::string& bytes) {
        for (char ch : bytes) mem.write8(seg, off++, static_cast<std::uint8_t>(ch));
    }
    std::string get(std::uint16_t seg, std::uint16_t off, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(mem.read8(seg, off++));
        return out;
    }
};

TEST_F(BlockMove, CopiesBetweenSegmentsInEitherDirection) {
    put(0x4000, 0x0100, "ABCDEFGH");
    move(0x4000, 0x0100, 0xB800, 0x0000, 8, 0);  // into the colour text buffer
    EXPECT_EQ(get(0xB800, 0x0000, 9), std::string("ABCDEFGH\0", 9));
    // Descending: the offsets are those of the last bytes.
    move(0x4000, 0x0107, 0x5000, 0x0207, 8, 1);
    // Reads one byte more at each end, 01FFh and 0208h; both are still zero, so the copy kept to
    // 0200h-0207h.
    EXPECT_EQ(get(0x5000, 0x01FF, 10), std::string("\0ABCDEFGH\0", 10));
    // -1 goes downwards just as 1 does.
    move(0x4000, 0x0107, 0x5000, 0x0307, 8, -1);
    EXPECT_EQ(get(0x5000, 0x0300, 8), "ABCDEFGH");
    // A count of 0 copies nothing; it does not stand for 65536.
    move(0x4000, 0x0100, 0x5000, 0x0400, 0, 0);
    EXPECT_EQ(get(0x5000, 0x0400, 1), std::string(1, '\0'));
}

TEST_F(BlockMove, OverlappingBlocksCopyByteByByte) {
    // src and dst name the first bytes when ascending and the last bytes when descending.
    // 4001:00F1 is linear 40101h, the same byte as 4000:0101, so overlap has to be judged by
    // linear address and not by segment. In the move up by three, each group of three reads what
    // the group before it wrote; its eighth byte lands on 010Ah, just past the bytes compared.
    struct Case {
        const char* what;
        std::uint16_t src_seg, src, dst_seg, dst;
        int direction;
        std::string after;  // bytes 4000:00FF to 4000:0109, "-ABCDEFGH+-" before, "-ABCDEFGH+-" before
    } const cases[] = {
        {"up, ascending: first byte repeats", 0x4000, 0x0100, 0x4000, 0x0101, 0, "-AAAAAAAAA-"},
        {"up, descending: a true move", 0x4000, 0x0107, 0x4000, 0x0108, 1, "-AABCDEFGH-"},
        {"down, ascending: a true move", 0x4000, 0x0100, 0x4000, 0x00FF, 0, "ABCDEFGHH+-"},
        {"down, descending: last byte repeats", 0x4000, 0x0107, 0x4000, 0x0106, 1, "HHHHHHHHH+-"},
        {"up by three, ascending", 0x4000, 0x0100, 0x4000, 0x0103, 0, "-ABCABCABCA"},
        {"the same bytes through another segment", 0x4000, 0x0100, 0x4001, 0x00F1, 0, "-AAAAAAAAA-"},
        {"onto itself", 0x4000, 0x0100, 0x4000, 0x0100, 0, "-ABCDEFGH+-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites these bytes, so they are laid out afresh every time.
        put(0x4000, 0x00FF, "-ABCDEFGH+-");
        move(c.src_seg, c.src, c.dst_seg, c.dst, 8, c.direction);
        EXPECT_EQ(get(0x4000, 0x00FF, c.after.size()), c.after);
    }
}

TEST_F(BlockMove, OverlapAcrossTheOffsetWrap) {
    // Source FFFCh..0003h, destination one byte above: ascending, 'A' repeats.
    put(0x4000, 0xFFFB, "-ABCD");
    put(0x4000, 0x0000, "EFGH+");
    move(0x4000, 0xFFFC, 0x4000, 0xFFFD, 8, 0);
    EXPECT_EQ(get(0x4000, 0xFFFB, 5) + get(0x4000, 0x0000, 5), "-AAAAAAAAA");
    // Descending from 0003h down to FFFCh, one byte below: 'H' repeats.
    put(0x4000, 0xFFFB, "-ABCD");
    put(0x4000, 0x0000, "EFGH+");
    // The eighth byte lands on FFFBh, over the '-', while the '+' at 0004h is not reached.
    move(0x4000, 0x0003, 0x4000, 0x0002, 8, 1);
    EXPECT_EQ(get(0x4000, 0xFFFB, 5) + get(0x4000, 0x0000, 5), "HHHHHHHHH+");
}

TEST_F(BlockMove, FullCountWrapsBothOffsetsWithinTheirSegments) {
    // off * 7 alone repeats every 256 bytes in the low byte; adding the high byte of the offset
    // tells the pages apart, so 0000h gives 1 and 0100h gives 2. A copy that is off by a whole
    // page then shows.
    auto pattern = [](std::uint32_t off) { return static_cast<std::uint8_t>(off * 7 + (off >> 8) + 1); };
    // The counter is 32 bits wide because a 16-bit one would never reach 10000h and the loop would
    // not end.
    for (std::uint32_t off = 0; off < 0x10000; ++off) {
        mem.write8(0x4000, static_cast<std::uint16_t>(off), pattern(off));
        mem.write8(0x6000, static_cast<std::uint16_t>(off), 0xEE);
    }
    // Ascending from 8000h: offsets 8000h..FFFFh then 0000h..7FFEh.
    move(0x4000, 0x8000, 0x6000, 0x8000, 65535, 0);
    for (std::uint32_t off = 0; off < 0x10000; ++off)
        ASSERT_EQ(mem.read8(0x6000, static_cast<std::uint16_t>(off)), off == 0x7FFF ? 0xEE : pattern(off))
            << off;
    EXPECT_EQ(mem.read8(0x7000, 0x0000), 0);  // nothing past the segment

    // Descending from 1000h: 1000h..0000h, then FFFFh..1002h; source and
    // destination offsets apart by 10h.
    mem.fill(0x6000, 0, 0x10000, 0xEE);
    move(0x4000, 0x1010, 0x6000, 0x1000, 65535, 1);
    for (std::uint32_t off = 0; off < 0x10000; ++off) {
        // Offset 1001h is the one byte that 65535 steps down from 1000h leave out. Each other byte
        // comes from 10h higher, wrapped: FFF0h is filled from 0000h.
        const auto expected = off == 0x1001 ? 0xEE : pattern((off + 0x10) & 0xFFFF);
        ASSERT_EQ(mem.read8(0x6000, static_cast<std::uint16_t>(off)), expected) << off;
    }
}

TEST_F(BlockMove, LinearAddressesWrapAtOneMegabyte) {
    // FFFF:0008 is linear FFFF8h; eight bytes on, the address wraps to 00000h.
    put(0xFFFF, 0x0008, "ABCDEFGH");
    put(0x0000, 0x0000, "IJKLMNOP");
    move(0xFFFF, 0x0008, 0x4000, 0x0000, 16, 0);
    EXPECT_EQ(get(0x4000, 0x0000, 16), "ABCDEFGHIJKLMNOP");
}

// The fast paths must give exactly what a copy of one byte at a time gives,
// whatever the overlap, wrap or aliasing of the two blocks.
TEST_F(BlockMove, AgreesWithAByteAtATimeCopy) {
    machine::Machine reference_machine;
    auto& ref = reference_machine.memory();
    // A fixed seed, so that a failing round comes up again on the next run.
    std::mt19937 rng(6);
    auto random = [&](unsigned lo, unsigned hi) {
        return std::uniform_int_distribution<unsigned>(lo, hi)(rng);
    };
    // Random bytes in the linear range the blocks can reach, the same in both machines.
    for (std::uint32_t a = 0x3F000; a < 0x52000; ++a) {
        const auto v = static_cast<std::uint8_t>(random(0, 255));
        mem.linear_bytes()[a] = v;
        ref.linear_bytes()[a] = v;
    }
    // The blocks reach from 4000:0000 to 4100:FFFF, linear 40000h to 50FFFh, inside the range
    // filled above and compared below. A segment outside that range would need both widened. The
    // segments overlap, so different pairs of segment and offset can name the same byte.
    const std::uint16_t segments[] = {0x4000, 0x4001, 0x4010, 0x4100};
    for (int round = 0; round < 400; ++round) {
        const auto src_seg = segments[random(0, 3)];
        const auto dst_seg = segments[random(0, 3)];
        // Starts either near the bottom of the segment or in its last 512 bytes, so that counts up
        // to 600 often cross the wrap in both directions.
        auto src = static_cast<std::uint16_t>(random(0, 1) ? random(0, 0x300) : 0xFE00 + random(0, 0x1FF));
        // Half the time the destination lies within 40 bytes of the source, which makes most of
        // those blocks overlap. The sum is unsigned and then cut to 16 bits, so 0 - 40 becomes
        // FFD8h.
        auto dst = static_cast<std::uint16_t>(random(0, 1) ? src + random(0, 80) - 40 : random(0, 0xFFFF));
        const auto count = static_cast<std::uint16_t>(random(1, 600));
        const int direction = static_cast<int>(random(0, 1));
        SCOPED_TRACE(testing::Message() << std::hex << src_seg << ":" << src << " -> " << dst_seg << ":"
                                        << dst << " count " << count << " dir " << direction);
        move(src_seg, src, dst_seg, dst, count, direction);
        // Steps src and dst themselves, which is why this comes after the call and the trace
        // message that need their starting values.
        for (std::uint16_t i = 0; i < count; ++i) {
            ref.write8(dst_seg, dst, ref.read8(src_seg, src));
            src = static_cast<std::uint16_t>(direction == 0 ? src + 1 : src - 1);
            dst = static_cast<std::uint16_t>(direction == 0 ? dst + 1 : dst - 1);
        }
        // Neither memory is reset between rounds, so each round works on the result of the last;
        // the assertion stops at the first difference before it can spread.
        ASSERT_TRUE(std::ranges::equal(mem.linear_bytes().subspan(0x3F000, 0x13000),
                                       ref.linear_bytes().subspan(0x3F000, 0x13000)));
    }
}

}  // namespace
