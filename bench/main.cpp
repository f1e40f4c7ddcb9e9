// Runs every benchmark, then prints each ratio against its baseline, measured
// in this same process: "NAME vs BASELINE: r x".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ratios.hpp"

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (time of the first over time of the baseline):\n");
        for (const auto& r : qbcall::bench::ratios()) {
            auto a = times_.find(r.subject);
            auto b = times_.find(r.baseline);
            if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
            std::printf("  %s vs %s: %.2f x\n", r.subject, r.baseline, a->second / b->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
