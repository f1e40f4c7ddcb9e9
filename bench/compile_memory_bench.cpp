// Peak memory of compiling a large generated program, per byte of source.
//
// Each run forks a child that builds the program text, resets the kernel's
// peak-RSS mark (/proc/self/clear_refs), compiles, and reads the new peak
// (VmHWM). The figure is the peak growth during compiling over the source's
// size: what compiling costs beyond holding the text, which the command has
// read already. Memory, not time, so the counters are the result; there is
// no baseline to divide by.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

// A program of about `bytes` bytes of ordinary statements over a few
// variables (a real program of that size would run out of data segment
// long before it ran out of statements).
std::string generate(std::size_t bytes) {
    static const char* const lines[] = {
        "a% = a% + 1: b& = b& * 2 + a%\n",
        "IF a% > 10 THEN b& = 0 ELSE c! = c! / 3\n",
        "PRINT \"value\"; a%, b&\n",
        "FOR i% = 1 TO 10: s# = s# + i% * 1.5: NEXT i%\n",
        "CALL SHIFTL(a%, 2)\n",
        "x$ = LEFT$(\"hello world\", a% MOD 5) + CHR$(65)\n",
        "DO WHILE a% < 3: a% = a% + 1: LOOP\n",
        "SELECT CASE a%: CASE 1: b& = 2: CASE ELSE: b& = 3: END SELECT\n",
    };
    std::mt19937 pick(1);
    std::string text = "END\n";
    text.reserve(bytes + 100);
    while (text.size() < bytes) text += lines[pick() % std::size(lines)];
    return text;
}

long status_kb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// In a child: the peak growth in KiB while compiling, or -1.
long compile_peak_kb(std::size_t bytes) {
    const std::string source = generate(bytes);
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = status_kb("VmRSS:");
    const auto program =
        host::basic::compile(source, "BIG.BAS", {}, lib.registry(), caller.data().heap_mark());
    benchmark::DoNotOptimize(program.get());
    const long peak = status_kb("VmHWM:");
    return before < 0 || peak < 0 ? -1 : peak - before;
}

void BM_CompileMemory(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) * 1000 * 1000;
    long kb = -1;
    for (auto _ : state) {
        int fds[2];
        if (::pipe(fds) != 0) {
            state.SkipWithError("pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            const long peak = compile_peak_kb(bytes);
            [[maybe_unused]] const auto n = ::write(fds[1], &peak, sizeof peak);
            ::_exit(0);
        }
        ::close(fds[1]);
        if (::read(fds[0], &kb, sizeof kb) != sizeof kb) kb = -1;
        ::close(fds[0]);
        ::waitpid(child, nullptr, 0);
    }
    if (kb < 0) {
        state.SkipWithError("could not read the peak from /proc/self/status");
        return;
    }
    state.counters["source_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(kb) * 1024 / 1e6;
    state.counters["bytes_per_source_byte"] = static_cast<double>(kb) * 1024 / static_cast<double>(bytes);
}
BENCHMARK(BM_CompileMemory)->Arg(5)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
