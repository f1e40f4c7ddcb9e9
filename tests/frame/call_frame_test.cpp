#include <gtest/gtest.h>

#include "frame/call_context.hpp"
#include "frame/library.hpp"
#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

// The frame a routine sees: argument k of n at BP + 6 + 2(n - k).
TEST(CallFrame, ArgumentsLieAboveTheFramePointerInCallOrder) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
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
    frame::Library lib(m, routines::registry());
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
    frame::Library lib{m, routines::registry()};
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
    EXPECT_EQ(mem.read16(0x2000, static_cast<std::uint16_t>(sp - 8)),
              machine::memory_map::caller_code_segment);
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

// ---- Library::call: the frame a compiled CALL pushes ----------------------------------

namespace {

// What a probe routine saw: the offsets the context gave it, the same words
// read off the stack at BP + 6 + 2(n - k), and the saved BP and return
// address below them.
struct Seen {
    std::vector<std::uint16_t> given, stacked;
    std::uint16_t saved_bp = 0, return_offset = 0, return_segment = 0;
    bool entered = false;
};
Seen seen;

void probe(frame::CallContext& call) {
    const auto& cpu = call.cpu();
    auto& mem = call.memory();
    seen.entered = true;
    seen.given.clear();
    seen.stacked.clear();
    for (unsigned k = 1; k <= call.arg_count(); ++k) {
        seen.given.push_back(call.arg_offset(k));
        seen.stacked.push_back(
            mem.read16(cpu.ss, static_cast<std::uint16_t>(cpu.bp + 6 + 2 * (call.arg_count() - k))));
    }
    seen.saved_bp = mem.read16(cpu.ss, cpu.bp);
    seen.return_offset = mem.read16(cpu.ss, static_cast<std::uint16_t>(cpu.bp + 2));
    seen.return_segment = mem.read16(cpu.ss, static_cast<std::uint16_t>(cpu.bp + 4));
}

void probe_then_throw(frame::CallContext& call) {
    probe(call);
    throw std::runtime_error("cut short");
}

frame::RoutineInfo probe_routine(std::uint8_t arg_count, frame::RoutineEntry entry = probe) {
    frame::RoutineInfo r{};
    r.name = "PROBE";
    r.arg_count = arg_count;
    r.entry = entry;
    return r;
}

struct StackPlace {
    const char* name;
    std::uint16_t ss;
    std::uint16_t sp;
};

class LibraryCallFrame : public ::testing::TestWithParam<StackPlace> {};

}  // namespace

// Wherever the stack lies (the frame wrapping its segment's offset, or the
// 1 MiB at the top of memory), the routine finds its offsets above BP in
// CALL order, the return address and the caller's BP below them, and the
// registers come back as they were; the same through a context the caller
// keeps (as host::Caller does), whose DS view takes the frame where SS is DS
// (a view of its own where it is not), and which comes back unbound.
TEST_P(LibraryCallFrame, OffsetsAndReturnAddressLieAboveBpAndTheRegistersComeBack) {
    for (const bool kept_context : {false, true}) {
        SCOPED_TRACE(kept_context ? "kept context" : "context of the call");
        machine::Machine m;
        frame::Library lib(m, routines::registry());
        machine::Registers cpu;
        cpu.ss = GetParam().ss;
        cpu.ds = 0x2000;
        cpu.cs = 0x3000;
        cpu.sp = GetParam().sp;
        cpu.bp = 0x1234;
        const auto before = cpu;
        frame::CallContext kept(lib, m, cpu, machine::SegmentView(m.memory(), cpu.ds));
        const frame::ArgOffsets offsets{0x0100, 0x0202, 0x0304, 0x0406, 0x0508};
        const auto routine = probe_routine(5);
        seen = {};
        if (kept_context)
            lib.call(routine, kept, offsets, 0x0100);
        else
            lib.call(routine, cpu, offsets, 0x0100);
        ASSERT_TRUE(seen.entered);
        const std::vector<std::uint16_t> expected{0x0100, 0x0202, 0x0304, 0x0406, 0x0508};
        EXPECT_EQ(seen.given, expected);
        EXPECT_EQ(seen.stacked, expected);
        EXPECT_EQ(seen.saved_bp, 0x1234);
        EXPECT_EQ(seen.return_offset, 0x0100);
        EXPECT_EQ(seen.return_segment, 0x3000);
        EXPECT_EQ(cpu.sp, before.sp);
        EXPECT_EQ(cpu.bp, before.bp);
        EXPECT_EQ(cpu.ds, before.ds);
        EXPECT_EQ(cpu.ss, before.ss);
        EXPECT_EQ(cpu.cs, before.cs);
        EXPECT_EQ(kept.arg_count(), 0u);
        // The lowest word of the frame (the saved BP) is 16 bytes below SP,
        // wherever the offset wrapped.
        EXPECT_EQ(m.memory().read16(cpu.ss, static_cast<std::uint16_t>(cpu.sp - 16)), 0x1234);
    }
}

INSTANTIATE_TEST_SUITE_P(Stacks, LibraryCallFrame,
                         ::testing::Values(StackPlace{"in_one_piece", 0x2000, 0xFFF0},
                                           StackPlace{"wrapping_to_offset_ffff", 0x2000, 0x0006},
                                           StackPlace{"word_across_the_wrap", 0x2000, 0x0009},
                                           StackPlace{"past_the_top_of_memory", 0xFFFF, 0x0018}),
                         [](const ::testing::TestParamInfo<StackPlace>& place) {
                             return std::string(place.param.name);
                         });

class LibraryCall : public ::testing::Test {
protected:
    LibraryCall() {
        cpu.ss = cpu.ds = 0x2000;
        cpu.sp = 0xFF00;
        cpu.bp = 0x4321;
        seen = {};
    }
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    machine::Registers cpu;
};

TEST_F(LibraryCall, RegistersComeBackWhenTheRoutineIsCutShort) {
    const auto routine = probe_routine(2, probe_then_throw);
    EXPECT_THROW(lib.call(routine, cpu, frame::ArgOffsets{0x10, 0x20}, 0x0100), std::runtime_error);
    EXPECT_EQ(cpu.sp, 0xFF00);
    EXPECT_EQ(cpu.bp, 0x4321);
    EXPECT_EQ(cpu.ds, 0x2000);
    EXPECT_EQ(cpu.ss, 0x2000);
    EXPECT_EQ(seen.given, (std::vector<std::uint16_t>{0x10, 0x20}));
}

TEST_F(LibraryCall, MoreArgumentsThanAFrameTakesAreRefusedBeforeAnythingIsPushed) {
    const auto routine = probe_routine(frame::max_args + 1);
    EXPECT_THROW(lib.call(routine, cpu, frame::ArgOffsets{}, 0x0100), std::length_error);
    EXPECT_FALSE(seen.entered);
    EXPECT_EQ(cpu.sp, 0xFF00);
    EXPECT_EQ(m.memory().read16(0x2000, 0xFEFE), 0);
}

// A routine that makes a call of its own through the same caller (and so the
// same kept context) finds its own arguments again afterwards, whether the
// inner call returns or is cut short.
namespace {
host::Caller* nested_caller = nullptr;
const frame::RoutineInfo* nested_inner = nullptr;
std::vector<std::uint16_t> outer_after;

void outer_probe(frame::CallContext& call) {
    const frame::ArgOffsets inner_offsets{0x0777};
    nested_caller->call_with_offsets(*nested_inner, inner_offsets, 1);
    EXPECT_THROW(nested_caller->call_with_offsets(probe_routine(1, probe_then_throw), inner_offsets, 1),
                 std::runtime_error);
    outer_after = {static_cast<std::uint16_t>(call.arg_count()), call.arg_offset(1), call.arg_offset(2)};
}
}  // namespace

TEST_F(CallerTest, ACallMadeWhileARoutineRunsLeavesTheRoutineItsOwnArguments) {
    const auto inner = probe_routine(1);
    const auto outer = probe_routine(2, outer_probe);
    nested_caller = &caller;
    nested_inner = &inner;
    outer_after.clear();
    seen = {};
    const auto sp = caller.cpu().sp;
    caller.call_with_offsets(outer, frame::ArgOffsets{0x0123, 0x0456}, 2);
    EXPECT_EQ(seen.given, (std::vector<std::uint16_t>{0x0777}));
    EXPECT_EQ(outer_after, (std::vector<std::uint16_t>{2, 0x0123, 0x0456}));
    EXPECT_EQ(caller.cpu().sp, sp);
}

// Several argument words read with one check are what one read each gives,
// wherever the offsets lie: a word at FFFFh takes its high byte from 0000h,
// and a segment that passes the top of the 1 MiB wraps to linear 0.
struct ValuesCase {
    const char* name;
    std::uint16_t ds;
    frame::ArgOffsets offsets;
};

class ArgumentWords : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(ArgumentWords, ReadTogetherAsEachAlone) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    auto& mem = m.memory();
    for (std::uint32_t i = 0; i < machine::memory_size; i += 251)
        mem.linear_bytes()[i] = static_cast<std::uint8_t>(i / 251);
    mem.write16(GetParam().ds, 0x0000, 0xA55A);
    mem.write8(GetParam().ds, 0xFFFF, 0x3C);
    machine::Registers cpu;
    cpu.ds = GetParam().ds;
    cpu.ss = 0x2000;
    cpu.sp = 0xFF00;
    frame::CallContext call(lib, m, cpu, 4, GetParam().offsets);
    const auto words = call.unsigned_values<1, 2, 3, 4>();
    for (unsigned k = 1; k <= 4; ++k) EXPECT_EQ(words[k - 1], call.unsigned_value(k)) << "argument " << k;
    const auto& o = GetParam().offsets;
    EXPECT_EQ(words[3], mem.read16(cpu.ds, o[3]));
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, ArgumentWords,
    ::testing::Values(ValuesCase{"in_one_piece", 0x2000, {0x0100, 0x0202, 0x0305, 0x8000}},
                      ValuesCase{"last_word_at_ffff", 0x2000, {0x0100, 0x0202, 0x0305, 0xFFFF}},
                      ValuesCase{"last_word_at_fffe", 0x2000, {0x0100, 0x0202, 0x0305, 0xFFFE}},
                      ValuesCase{"past_the_top_of_memory", 0xF800, {0x0100, 0x7FFF, 0x8000, 0x8001}},
                      ValuesCase{"below_the_top_of_memory", 0xF800, {0x0100, 0x0202, 0x7FFD, 0x7FFE}}),
    [](const ::testing::TestParamInfo<ValuesCase>& c) { return std::string(c.param.name); });
