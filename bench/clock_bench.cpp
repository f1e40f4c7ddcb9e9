// The cost of keeping the BIOS tick count current: a program's look at the
// tick count (Machine::peek of 0040:006C, which brings the count up to date)
// and a PEEK of any other byte, against a plain read of the modelled
// memory. The second ratio is the price every PEEK pays for the check of
// its address and the watchdog's look at the run of reads.
#include <benchmark/benchmark.h>

#include "bench/ratios.hpp"
#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

using namespace qbcall;

namespace {

constexpr int reads = 1000;

void BM_MemoryRead1000(benchmark::State& state) {
    machine::Machine m;
    const auto& mem = m.memory();
    for (auto _ : state) {
        for (int i = 0; i < reads; ++i)
            benchmark::DoNotOptimize(mem.read8(0x2000, static_cast<std::uint16_t>(i)));
    }
}
BENCHMARK(BM_MemoryRead1000);

void BM_PeekOtherByte1000(benchmark::State& state) {
    machine::Machine m;
    for (auto _ : state) {
        for (int i = 0; i < reads; ++i)
            benchmark::DoNotOptimize(m.peek(0x2000, static_cast<std::uint16_t>(i)));
    }
}
BENCHMARK(BM_PeekOtherByte1000);

void BM_PeekTickCount1000(benchmark::State& state) {
    machine::Machine m;
    for (auto _ : state) {
        for (int i = 0; i < reads; ++i)
            benchmark::DoNotOptimize(m.peek(machine::bda::segment, machine::bda::timer_ticks));
    }
}
BENCHMARK(BM_PeekTickCount1000);

QBCALL_RATIO(BM_PeekTickCount1000, BM_PeekOtherByte1000);
QBCALL_RATIO(BM_PeekOtherByte1000, BM_MemoryRead1000);

}  // namespace
