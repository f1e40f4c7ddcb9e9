// DOS functions 48h, 49h and 4Ah on the arena of free conventional memory
// (4000h-A000h, its first header at 3FFFh): blocks come first fit, freed ones join their free
// neighbours, a block grows only into free memory right after it, and a
// chain a program has spoilt answers error 7 without being followed.
#include <gtest/gtest.h>

#include "machine/machine.hpp"
#include "machine/memory_map.hpp"

using namespace qbcall;

namespace {

struct Answer {
    bool carry;
    std::uint16_t ax, bx;
};

class DosMemory : public ::testing::Test {
protected:
    machine::Machine m;

    Answer call(std::uint8_t function, std::uint16_t bx, std::uint16_t es = 0) {
        machine::Registers r;
        r.set_ah(function);
        r.bx = bx;
        r.es = es;
        m.interrupt(0x21, r);
        return {r.carry, r.ax, r.bx};
    }
    Answer allocate(std::uint16_t paragraphs) { return call(0x48, paragraphs); }
    Answer free(std::uint16_t segment) { return call(0x49, 0, segment); }
    Answer resize(std::uint16_t segment, std::uint16_t paragraphs) { return call(0x4A, paragraphs, segment); }

    static constexpr std::uint16_t all = machine::memory_map::top_of_conventional -
                                         machine::memory_map::free_memory_segment;  // header at 3FFFh
};

TEST_F(DosMemory, BlocksComeFirstFitAndJoinWhenFreed) {
    // Asking for everything says how much there is.
    const Answer too_much = allocate(0xFFFF);
    EXPECT_TRUE(too_much.carry);
    EXPECT_EQ(too_much.ax, 8);
    EXPECT_EQ(too_much.bx, all);

    const Answer a = allocate(0x100);
    const Answer b = allocate(0x200);
    const Answer c = allocate(0x100);
    ASSERT_FALSE(a.carry || b.carry || c.carry);
    EXPECT_EQ(a.ax, machine::memory_map::free_memory_segment);
    EXPECT_EQ(b.ax, a.ax + 0x101);
    EXPECT_EQ(c.ax, b.ax + 0x201);
    EXPECT_EQ(m.memory().read8(static_cast<std::uint16_t>(a.ax - 1), 0), 'M');
    EXPECT_EQ(m.memory().read16(static_cast<std::uint16_t>(a.ax - 1), 1), machine::memory_map::psp_segment);
    EXPECT_EQ(m.memory().read16(static_cast<std::uint16_t>(a.ax - 1), 3), 0x100);

    // A hole is reused by a block that fits it.
    EXPECT_FALSE(free(b.ax).carry);
    const Answer d = allocate(0x80);
    EXPECT_EQ(d.ax, b.ax);
    // Freeing everything gives the whole arena back as one block.
    for (const std::uint16_t s : {a.ax, c.ax, d.ax}) EXPECT_FALSE(free(s).carry);
    EXPECT_EQ(allocate(0xFFFF).bx, all);
}

TEST_F(DosMemory, ResizeGrowsIntoFreeMemoryAfterTheBlockOnly) {
    const Answer a = allocate(0x100);
    const Answer b = allocate(0x100);
    ASSERT_FALSE(a.carry || b.carry);
    // a is boxed in by b: it may shrink, not grow.
    const Answer grow = resize(a.ax, 0x200);
    EXPECT_TRUE(grow.carry);
    EXPECT_EQ(grow.ax, 8);
    EXPECT_EQ(grow.bx, 0x100);
    EXPECT_FALSE(resize(a.ax, 0x40).carry);
    // ... and grow back into what it gave up.
    EXPECT_FALSE(resize(a.ax, 0xFF).carry);
    // b, the last block, grows into the rest of the arena.
    const std::uint16_t rest = static_cast<std::uint16_t>(all - 0x100 - 1 - 0x100 - 1 + 0x100);
    EXPECT_FALSE(resize(b.ax, rest).carry);
    EXPECT_EQ(allocate(1).ax, 8);  // nothing left but the paragraph a left free
    EXPECT_FALSE(resize(b.ax, 0x10).carry);
    EXPECT_FALSE(allocate(1).carry);
}

TEST_F(DosMemory, WrongBlocksAndASpoiltChainAreRefused) {
    const Answer a = allocate(0x10);
    ASSERT_FALSE(a.carry);
    struct Case {
        const char* what;
        std::uint16_t segment;
    };
    for (const Case c :
         {Case{"not a block", static_cast<std::uint16_t>(a.ax + 1)}, Case{"below the arena", 0x2000},
          Case{"the header itself", static_cast<std::uint16_t>(a.ax - 1)}}) {
        const Answer f = free(c.segment);
        EXPECT_TRUE(f.carry) << c.what;
        EXPECT_EQ(f.ax, 9) << c.what;
    }
    // A program writes over the first header: nothing is followed any more.
    const std::uint16_t first_header = machine::memory_map::free_memory_segment - 1;
    m.memory().write8(first_header, 0, 'X');
    EXPECT_EQ(allocate(1).ax, 7);
    EXPECT_EQ(free(a.ax).ax, 7);
    EXPECT_EQ(resize(a.ax, 1).ax, 7);
    // A size that would run past the arena is as bad.
    m.memory().write8(first_header, 0, 'Z');
    m.memory().write16(first_header, 3, 0xFFFF);
    EXPECT_EQ(allocate(1).ax, 7);
}

}  // namespace
