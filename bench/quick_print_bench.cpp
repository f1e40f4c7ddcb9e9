// XQPRINTD of an 80-character text through the whole call path (caller model,
// registry, frame, routine), against a plain 160-byte memcpy in the same
// process. The ratio of the two is the figure to watch. BM_Xqprintd80 goes
// the way a compiled CALL (the BASIC host's) goes, with the offsets it
// pushes; BM_Xqprintd80Args through the Arg list the tests use, which sorts
// out constants first.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "bench/ratios.hpp"
#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

void BM_Memcpy160(benchmark::State& state) {
    std::array<std::uint8_t, 160> src{};
    std::array<std::uint8_t, 160> dst{};
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i);
    for (auto _ : state) {
        // Both buffers escape, so the copy cannot be hoisted out of the loop.
        benchmark::DoNotOptimize(src.data());
        benchmark::DoNotOptimize(dst.data());
        std::memcpy(dst.data(), src.data(), dst.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy160);

struct Xqprintd80 {
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
    host::StringVar text = caller.string_variable(std::string(80, 'x'));
    host::IntegerVar row = caller.integer_variable(3);
    host::IntegerVar col = caller.integer_variable(1);
    host::IntegerVar attr = caller.integer_variable(0x1E);
    host::IntegerVar page = caller.integer_variable(0);
    const frame::RoutineInfo& routine = caller.resolve("XQPRINTD");
};

void BM_Xqprintd80(benchmark::State& state) {
    Xqprintd80 x;
    const frame::ArgOffsets offsets{x.text.descriptor(), x.row.offset(), x.col.offset(), x.attr.offset(),
                                    x.page.offset()};
    for (auto _ : state) {
        x.caller.call_with_offsets(x.routine, offsets, 5);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Xqprintd80);
QBCALL_RATIO(BM_Xqprintd80, BM_Memcpy160);

void BM_Xqprintd80Args(benchmark::State& state) {
    Xqprintd80 x;
    const std::array<host::Arg, 5> args{x.text, x.row, x.col, x.attr, x.page};
    for (auto _ : state) {
        x.caller.call(x.routine, args);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Xqprintd80Args);
QBCALL_RATIO(BM_Xqprintd80Args, BM_Memcpy160);

}  // namespace
