// The unsynchronised whole-screen paths through the whole call path, against
// a plain 4000-byte memcpy in the same process: SCRSAVEPD and SCRRESTPD copy
// one block, GETSCREEN with the no-wait flag one block per row of 160 bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "bench/ratios.hpp"
#include "host/caller.hpp"

using namespace qbcall;

namespace {

void BM_Memcpy4000(benchmark::State& state) {
    std::array<std::uint8_t, 4000> src{};
    std::array<std::uint8_t, 4000> dst{};
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.data());
        std::memcpy(dst.data(), src.data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy4000);

void run_routine(benchmark::State& state, const char* name, bool rectangle) {
    machine::Machine m;
    frame::Library lib(m);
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
    const frame::ArgOffsets rect{image[0].offset(), one.offset(), one.offset(), rows.offset(),
                                 columns.offset(), page.offset(), one.offset()};
    for (auto _ : state) {
        if (rectangle)
            caller.call_with_offsets(routine, rect, 7);
        else
            caller.call_with_offsets(routine, whole, 2);
        benchmark::ClobberMemory();
    }
}

void BM_Scrsavepd(benchmark::State& state) { run_routine(state, "SCRSAVEPD", false); }
void BM_Scrrestpd(benchmark::State& state) { run_routine(state, "SCRRESTPD", false); }
void BM_GetscreenNoWait(benchmark::State& state) { run_routine(state, "GETSCREEN", true); }
BENCHMARK(BM_Scrsavepd);
BENCHMARK(BM_Scrrestpd);
BENCHMARK(BM_GetscreenNoWait);
QBCALL_RATIO(BM_Scrsavepd, BM_Memcpy4000);
QBCALL_RATIO(BM_Scrrestpd, BM_Memcpy4000);
QBCALL_RATIO(BM_GetscreenNoWait, BM_Memcpy4000);

}  // namespace
