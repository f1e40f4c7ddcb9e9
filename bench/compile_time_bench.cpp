// Compile time of programs of many TYPE blocks and of many uses of a
// record's fields, against the same program of a tenth or half the size:
// the ratios show how compiling grows with the program (linear growth gives
// 2 for twice the blocks, 10 for ten times), whatever the machine's speed.
//
// The record-field programs use the last of 15,000 fields, or the first:
// where fields were found one by one the last cost 15,000 times the first;
// found by name in constant time the two compile alike.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratios.hpp"
#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

// `blocks` TYPE blocks of two elements each, a record of the last type and
// one use of each element.
std::string type_blocks(int blocks) {
    std::string text;
    text.reserve(static_cast<std::size_t>(blocks) * 48);
    for (int i = 0; i < blocks; ++i) {
        const std::string n = std::to_string(i);
        text += "TYPE T" + n + "\n a AS INTEGER\n s AS STRING * 4\nEND TYPE\n";
    }
    const std::string last = "T" + std::to_string(blocks - 1);
    text += "DIM r AS " + last + "\nr.a = 1: r.s = \"x\"\nEND\n";
    return text;
}

// One TYPE of 15,000 INTEGER elements and `uses` assignments to one of them.
std::string field_uses(int uses, bool last) {
    constexpr int fields = 15000;
    std::string text = "TYPE Big\n";
    for (int i = 0; i < fields; ++i) text += " f" + std::to_string(i) + " AS INTEGER\n";
    text += "END TYPE\nDIM r AS Big\n";
    const std::string use = std::string("r.f") + (last ? std::to_string(fields - 1) : "0") + " = 1\n";
    text.reserve(text.size() + use.size() * static_cast<std::size_t>(uses) + 8);
    for (int i = 0; i < uses; ++i) text += use;
    return text + "END\n";
}

void compile_each_time(benchmark::State& state, const std::string& source) {
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    for (auto _ : state) {
        const auto program =
            host::basic::compile(source, "BIG.BAS", {}, lib.registry(), caller.data().heap_mark());
        benchmark::DoNotOptimize(program.get());
    }
    state.counters["source_MB"] = static_cast<double>(source.size()) / 1e6;
}

void BM_CompileTypes10k(benchmark::State& state) {
    compile_each_time(state, type_blocks(10000));
}
void BM_CompileTypes20k(benchmark::State& state) {
    compile_each_time(state, type_blocks(20000));
}
void BM_CompileTypes40k(benchmark::State& state) {
    compile_each_time(state, type_blocks(40000));
}
void BM_CompileTypes400k(benchmark::State& state) {
    compile_each_time(state, type_blocks(400000));
}
void BM_CompileFirstFieldUses40k(benchmark::State& state) {
    compile_each_time(state, field_uses(40000, false));
}
void BM_CompileFirstFieldUses400k(benchmark::State& state) {
    compile_each_time(state, field_uses(400000, false));
}
void BM_CompileLastFieldUses400k(benchmark::State& state) {
    compile_each_time(state, field_uses(400000, true));
}
BENCHMARK(BM_CompileTypes10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileTypes20k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileTypes40k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileTypes400k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileFirstFieldUses40k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileFirstFieldUses400k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileLastFieldUses400k)->Unit(benchmark::kMillisecond);
QBCALL_RATIO(BM_CompileTypes20k, BM_CompileTypes10k);
QBCALL_RATIO(BM_CompileTypes40k, BM_CompileTypes20k);
QBCALL_RATIO(BM_CompileTypes400k, BM_CompileTypes40k);
QBCALL_RATIO(BM_CompileFirstFieldUses400k, BM_CompileFirstFieldUses40k);
QBCALL_RATIO(BM_CompileLastFieldUses400k, BM_CompileFirstFieldUses400k);

}  // namespace
