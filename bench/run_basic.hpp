// Runs a BASIC program once a benchmark iteration, its compile outside the
// timing: what is measured is the run alone, on a fresh data segment each
// pass. A run that does not end well fails the benchmark with its message.
#pragma once

#include <benchmark/benchmark.h>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/caller.hpp"
#include "machine/machine.hpp"
#include "routines/registry.hpp"

namespace qbcall::bench {

inline void run_basic(benchmark::State& state, const char* source) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    for (auto _ : state) {
        state.PauseTiming();
        host::Caller caller(lib);
        const auto program =
            host::basic::compile(source, "B.BAS", {}, lib.registry(), caller.data().heap_mark());
        state.ResumeTiming();
        const auto result = host::basic::run_program(caller, *program);
        if (result.status != host::basic::RunStatus::ended) state.SkipWithError(result.describe().c_str());
        benchmark::DoNotOptimize(result.status);
    }
}

}  // namespace qbcall::bench
