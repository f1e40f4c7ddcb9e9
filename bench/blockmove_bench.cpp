// BLOCKMOVE of 32 KiB through the whole call path, against a plain memmove of
// the same size in the same process: between two separate blocks (one block
// copy inside the routine) and upward within one block in the ascending
// direction (the byte-by-byte copy that repeats the leading bytes).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench/ratios.hpp"
#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

constexpr std::size_t block_size = 0x8000;  // passed to BASIC as -32768, read unsigned

void BM_Memmove32k(benchmark::State& state) {
    std::vector<std::uint8_t> src(block_size, 0x5A);
    std::vector<std::uint8_t> dst(block_size);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.data());
        std::memmove(dst.data(), src.data(), dst.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memmove32k);

void blockmove(benchmark::State& state, std::int16_t dst_seg, std::int16_t dst_off) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    auto src_seg = caller.integer_variable(0x4000);
    auto src_off = caller.integer_variable(0);
    auto to_seg = caller.integer_variable(dst_seg);
    auto to_off = caller.integer_variable(dst_off);
    auto count = caller.integer_variable(static_cast<std::int16_t>(block_size));
    auto direction = caller.integer_variable(0);
    const auto& routine = caller.resolve("BLOCKMOVE");
    const std::array<host::Arg, 6> args{src_seg, src_off, to_seg, to_off, count, direction};
    for (auto _ : state) {
        caller.call(routine, args);
        benchmark::ClobberMemory();
    }
}

void BM_Blockmove32kApart(benchmark::State& state) {
    blockmove(state, 0x6000, 0);
}
BENCHMARK(BM_Blockmove32kApart);
QBCALL_RATIO(BM_Blockmove32kApart, BM_Memmove32k);

void BM_Blockmove32kOverlapUp(benchmark::State& state) {
    blockmove(state, 0x4000, 1);
}
BENCHMARK(BM_Blockmove32kOverlapUp);
QBCALL_RATIO(BM_Blockmove32kOverlapUp, BM_Memmove32k);

}  // namespace
