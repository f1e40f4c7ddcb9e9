// Runs every benchmark, then prints each ratio against its baseline, measured
// in this same process, as how many times faster or slower the subject is,
// to two significant digits: "NAME vs BASELINE: 35× faster".
//
// With --benchmark_repetitions=N each benchmark runs N times; the ratio is
// then given as the minimum over the minimum and the median over the median
// of the two benchmarks' times: "NAME vs BASELINE: 4.2× slower by the
// minimum, 4.4× slower by the median (of 9)". On a loaded machine the
// minimum is the figure least disturbed by others.
// BENCH_CLOCK=cpu takes each run's CPU time instead of its wall-clock time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ratios.hpp"

namespace {

using qbcall::bench::describe_ratio;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() {
        const char* clock = std::getenv("BENCH_CLOCK");
        cpu_clock_ = clock != nullptr && std::strcmp(clock, "cpu") == 0;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()].push_back(cpu_clock_ ? run.GetAdjustedCPUTime()
                                                                  : run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (%s time of the first over that of the baseline):\n",
                    cpu_clock_ ? "CPU" : "real");
        for (const auto& r : qbcall::bench::ratios()) {
            auto a = times_.find(r.subject);
            auto b = times_.find(r.baseline);
            if (a == times_.end() || b == times_.end()) continue;
            const double min_b = *std::min_element(b->second.begin(), b->second.end());
            const double med_b = median(b->second);
            if (min_b <= 0 || med_b <= 0) continue;
            const double min_a = *std::min_element(a->second.begin(), a->second.end());
            if (a->second.size() == 1 && b->second.size() == 1)
                std::printf("  %s vs %s: %s\n", r.subject, r.baseline, describe_ratio(min_a / min_b).c_str());
            else
                std::printf("  %s vs %s: %s by the minimum, %s by the median (of %zu)\n", r.subject,
                            r.baseline, describe_ratio(min_a / min_b).c_str(),
                            describe_ratio(median(a->second) / med_b).c_str(),
                            std::min(a->second.size(), b->second.size()));
        }
    }

private:
    bool cpu_clock_ = false;
    // Each benchmark's time per iteration, one entry a repetition.
    std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
