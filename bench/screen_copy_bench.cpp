// The unsynchronised whole-screen paths through the whole call path, against
// a plain 4000-byte memcpy in the same process: SCRSAVEPD and SCRRESTPD copy
// one block, GETSCREEN with the no-wait flag one block per row of 160 bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "bench/ratios.hpp"
#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

// The copy's time moves with where its two blocks lie: by a fifth or more
// between blocks at different offsets within 64 bytes, and more where the
// destination lies just past the source modulo 4 KiB (the processor takes
// the loads for reads of the stores before them). Two arrays on the stack
// move with the stack's random start from one run of the program to the
// next, so the baseline's blocks are placed as the model's lie in the
// benchmarks below: each 16 bytes past a 64-byte boundary (the model's
// megabyte is one heap block, whose first byte is 16 past a page; the video
// pages are 4 KiB apart and the image is at DS:0040h), and a whole number
// of pages apart: among the fastest placements measured for this copy, so
// the baseline is not made slow by where it lies.
void BM_Memcpy4000(benchmark::State& state) {
    struct alignas(64) Blocks {
        std::uint8_t bytes[2 * 4096 + 64];
    };
    static Blocks blocks{};
    std::uint8_t* src = blocks.bytes + 16;
    std::uint8_t* dst = blocks.bytes + 16 + 4096;
    for (std::size_t i = 0; i < 4000; ++i) src[i] = static_cast<std::uint8_t>(i);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src);
        std::memcpy(dst, src, 4000);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy4000);

void run_routine(benchmark::State& state, const char* name, bool rectangle) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    auto image = caller.integer_array(2000);
    auto buffer = caller.integer_variable(static_cast<std::int16_t>(image.offset()));
    auto page = caller.integer_variable(1);
    auto one = caller.integer_variable(1);
    auto rows = caller.integer_variable(25);
    auto columns = caller.integer_variable(80);
    const auto& routine = caller.resolve(name);
    // The offsets a compiled CALL pushes.
    const frame::ArgOffsets whole{buffer.offset(), page.offset()};
    const frame::ArgOffsets rect{image[0].offset(), one.offset(),  one.offset(), rows.offset(),
                                 columns.offset(),  page.offset(), one.offset()};
    for (auto _ : state) {
        if (rectangle)
            caller.call_with_offsets(routine, rect, 7);
        else
            caller.call_with_offsets(routine, whole, 2);
        benchmark::ClobberMemory();
    }
}

void BM_Scrsavepd(benchmark::State& state) {
    run_routine(state, "SCRSAVEPD", false);
}
void BM_Scrrestpd(benchmark::State& state) {
    run_routine(state, "SCRRESTPD", false);
}
void BM_GetscreenNoWait(benchmark::State& state) {
    run_routine(state, "GETSCREEN", true);
}
BENCHMARK(BM_Scrsavepd);
BENCHMARK(BM_Scrrestpd);
BENCHMARK(BM_GetscreenNoWait);
QBCALL_RATIO(BM_Scrsavepd, BM_Memcpy4000);
QBCALL_RATIO(BM_Scrrestpd, BM_Memcpy4000);
QBCALL_RATIO(BM_GetscreenNoWait, BM_Memcpy4000);

}  // namespace
