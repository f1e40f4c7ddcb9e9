// The BASIC host's statement loop against the same work done in C++ on the
// same modelled data segment: one pass of FOR i& ... : s& = s& + i& MOD 7 :
// NEXT per 1000 iterations. The ratio is the interpreter's overhead per
// statement, variables in the model included.
#include <benchmark/benchmark.h>

#include "bench/ratios.hpp"
#include "bench/run_basic.hpp"
#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

using qbcall::bench::run_basic;

void BM_NativeLongLoop1000(benchmark::State& state) {
    machine::Machine m;
    auto& mem = m.memory();
    const std::uint16_t seg = machine::memory_map::caller_data_segment;
    for (auto _ : state) {
        std::int32_t s = 0;
        for (std::int32_t i = 1; i <= 1000; ++i) {
            // Variables kept in the model, as the BASIC program keeps them.
            mem.write16(seg, 0x40, static_cast<std::uint16_t>(i));
            mem.write16(seg, 0x42, static_cast<std::uint16_t>(i >> 16));
            s += i % 7;
            mem.write16(seg, 0x44, static_cast<std::uint16_t>(s));
            mem.write16(seg, 0x46, static_cast<std::uint16_t>(s >> 16));
        }
        benchmark::DoNotOptimize(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NativeLongLoop1000);

void BM_BasicLongLoop1000(benchmark::State& state) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    for (auto _ : state) {
        state.PauseTiming();
        host::Caller caller(lib);
        const auto program = host::basic::compile("DEFLNG A-Z\nFOR i = 1 TO 1000: s = s + i MOD 7: NEXT",
                                                  "B.BAS", {}, lib.registry(), caller.data().heap_mark());
        state.ResumeTiming();
        const auto result = host::basic::run_program(caller, *program);
        benchmark::DoNotOptimize(result.status);
    }
}
BENCHMARK(BM_BasicLongLoop1000);

QBCALL_RATIO(BM_BasicLongLoop1000, BM_NativeLongLoop1000);

// A thousand CALL XQPRINTD of an 80-character text, its arguments constants
// (the constant area's offsets) against the same call with variables (the
// variables' offsets): the constant form should cost what the variable form
// costs.
#define QBCALL_TEXT80 "\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\""

void BM_BasicCallConstants1000(benchmark::State& state) {
    run_basic(state, "DEFINT A-Z\nFOR i = 1 TO 1000: CALL XQPRINTD(" QBCALL_TEXT80 ", 3, 1, &H1E, 0): NEXT");
}
BENCHMARK(BM_BasicCallConstants1000);

void BM_BasicCallVariables1000(benchmark::State& state) {
    run_basic(state, "DEFINT A-Z\nt$ = " QBCALL_TEXT80
                     ": r = 3: c = 1: a = &H1E: p = 0\n"
                     "FOR i = 1 TO 1000: CALL XQPRINTD(t$, r, c, a, p): NEXT");
}
BENCHMARK(BM_BasicCallVariables1000);

#undef QBCALL_TEXT80

QBCALL_RATIO(BM_BasicCallConstants1000, BM_BasicCallVariables1000);

}  // namespace
