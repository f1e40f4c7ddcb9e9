#include <gtest/gtest.h>

#include "frame/call_context.hpp"
#include "frame/library.hpp"
#include "host/caller.hpp"

using namespace qbcall;

// The frame a routine sees: argument k of n at BP + 6 + 2(n - k).
TEST(CallFrame, ArgumentsLieAboveTheFramePointerInCallOrder) {
    machine::Machine m;
    frame::Library lib(m);
    machine::Registers cpu;
    cpu.ss = cpu.ds = 0x2000;
    cpu.bp = 0xFFF0 - 2;  // after PUSH BP; MOV BP,SP
    auto& mem = m.memory();
    // CALL X(a, b, c) with a at 0100h, b at 0200h, c at 0300h.
    mem.write16(0x2000, static_cast<std::uint16_t>(cpu.bp + 6), 0x0300);
    mem.write16(0x2000, static_cast<std::uint16_t>(cpu.bp + 8), 0x0200);
    mem.write16(0x2000, static_cast<std::uint16_t>(cpu.bp + 10), 0x0100);
    mem.write16(0x2000, 0x0200, 0xFF85);
    frame::CallContext call(lib, cpu, 3);
    EXPECT_EQ(call.arg_offset(1), 0x0100);
    EXPECT_EQ(call.arg_offset(2), 0x0200);
    EXPECT_EQ(call.arg_offset(3), 0x0300);
    EXPECT_EQ(call.value(2), -123);
    EXPECT_EQ(call.unsigned_value(2), 0xFF85);
    EXPECT_EQ(call.low_byte(2), 0x85);
    EXPECT_EQ(call.block(2), 0x0200);
    call.two_word_result(1, 3, 0x12345678);
    EXPECT_EQ(mem.read16(0x2000, 0x0100), 0x5678);
    EXPECT_EQ(mem.read16(0x2000, 0x0300), 0x1234);
}

TEST(CallFrame, StringTextWrapsWithinTheDataSegment) {
    machine::Machine m;
    frame::Library lib(m);
    machine::Registers cpu;
    cpu.ss = cpu.ds = 0x2000;
    cpu.bp = 0xFF00;
    auto& mem = m.memory();
    mem.write16(0x2000, 0xFF06, 0x0040);  // the only argument: descriptor at 0040h
    mem.write16(0x2000, 0x0040, 3);       // length 3
    mem.write16(0x2000, 0x0042, 0xFFFF);  // text at FFFFh: the 2nd character is at 0000h
    mem.write8(0x2000, 0xFFFF, 'A');
    mem.write8(0x2000, 0x0000, 'B');
    frame::CallContext call(lib, cpu, 1);
    auto s = call.string(1);
    EXPECT_EQ(s.length(), 3);
    EXPECT_EQ(s[0], 'A');
    EXPECT_EQ(s[1], 'B');
    s.set(2, 'C');
    EXPECT_EQ(mem.read8(0x2000, 0x0001), 'C');
    EXPECT_EQ(mem.read8(0x3000, 0x0000), 0);
    EXPECT_EQ(call.first_char(1), 'A');
}

class CallerTest : public ::testing::Test {
protected:
    machine::Machine m;
    frame::Library lib{m};
    host::Caller caller{lib};
};

TEST_F(CallerTest, PushesOffsetsInCallOrderAndGetsTheStackBack) {
    auto row = caller.integer_variable(2);
    auto col = caller.integer_variable(5);
    auto text = caller.string_variable("HI");
    const auto sp = caller.cpu().sp;
    const auto bp = caller.cpu().bp;
    caller.call("QPRINT", {text, row, col});
    EXPECT_EQ(caller.cpu().sp, sp);
    EXPECT_EQ(caller.cpu().bp, bp);
    EXPECT_EQ(caller.cpu().ds, caller.segment());
    // What was pushed is still below SP: the first argument highest.
    auto& mem = m.memory();
    EXPECT_EQ(mem.read16(0x2000, static_cast<std::uint16_t>(sp - 2)), text.descriptor());
    EXPECT_EQ(mem.read16(0x2000, static_cast<std::uint16_t>(sp - 4)), row.offset());
    EXPECT_EQ(mem.read16(0x2000, static_cast<std::uint16_t>(sp - 6)), col.offset());
    EXPECT_EQ(mem.read16(0x2000, static_cast<std::uint16_t>(sp - 8)), machine::memory_map::caller_code_segment);
    // The saved frame pointer below the return address.
    EXPECT_EQ(mem.read16(0x2000, static_cast<std::uint16_t>(sp - 12)), bp);
    EXPECT_EQ(m.memory().read8(0xB800, 160 + 8), 'H');
}

TEST_F(CallerTest, ConstantsTravelAsTemporariesThatAreFreedAfterTheCall) {
    const auto mark = caller.data().heap_mark();
    caller.call("QPRINT", {caller.str("OK"), caller.integer(1), caller.integer(1)});
    EXPECT_EQ(caller.data().heap_mark(), mark);
    EXPECT_EQ(m.memory().read8(0xB800, 0), 'O');
    EXPECT_EQ(m.memory().read8(0xB800, 2), 'K');
}

TEST_F(CallerTest, CallsThatCannotBeMadeAreReportedBeforeAnythingRuns) {
    EXPECT_THROW(caller.call("NOSUCH", {}), host::CallError);
    try {
        caller.call("QPRINT", {caller.str("X"), caller.integer(1)});
        FAIL();
    } catch (const host::CallError& e) {
        EXPECT_STREQ(e.what(), "QPRINT takes 3 arguments, not 2");
    }
}

TEST(DataSegment, CompactionMovesTextsAndDescriptorsFollow) {
    machine::Machine m;
    host::DataSegment ds(m.memory(), 0x2000, host::DataSegmentLayout{0x0040, 0x1000, 0x1100});
    const auto a = ds.new_descriptor();
    const auto b = ds.new_descriptor();
    ds.assign(a, std::string(100, 'a'));
    ds.assign(b, "keep");
    const auto b_before = ds.string_offset(b);
    for (int i = 0; i < 20; ++i) ds.assign(a, std::string(100, static_cast<char>('a' + i)));
    EXPECT_GT(ds.compactions(), 0u);
    EXPECT_EQ(ds.text(b), "keep");
    EXPECT_EQ(ds.text(a), std::string(100, 't'));
    EXPECT_NE(ds.string_offset(b), b_before);  // it moved down
    // Too long for the space even after compaction: refused, nothing lost.
    EXPECT_THROW(ds.assign(a, std::string(300, 'x')), host::BasicError);
    EXPECT_EQ(ds.text(a), std::string(100, 't'));
    EXPECT_EQ(ds.text(b), "keep");
    // Fits only once a's own old text is reclaimed.
    ds.assign(a, std::string(240, 'y'));
    EXPECT_EQ(ds.text(a), std::string(240, 'y'));
    EXPECT_EQ(ds.text(b), "keep");
}
