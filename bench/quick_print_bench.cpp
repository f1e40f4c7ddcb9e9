// XQPRINTD of an 80-character text through the whole call path (caller model,
// registry, frame, routine), against a plain 160-byte memcpy in the same
// process. The ratio of the two is the figure to watch.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "bench/ratios.hpp"
#include "host/caller.hpp"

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

void BM_Xqprintd80(benchmark::State& state) {
    machine::Machine m;
    frame::Library lib(m);
    host::Caller caller(lib);
    auto text = caller.string_variable(std::string(80, 'x'));
    auto row = caller.integer_variable(3);
    auto col = caller.integer_variable(1);
    auto attr = caller.integer_variable(0x1E);
    auto page = caller.integer_variable(0);
    const auto& routine = caller.resolve("XQPRINTD");
    const std::array<host::Arg, 5> args{text, row, col, attr, page};
    for (auto _ : state) {
        caller.call(routine, args);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Xqprintd80);
QBCALL_RATIO(BM_Xqprintd80, BM_Memcpy160);

}  // namespace
