// The ratios the benchmark driver prints, subject time over baseline time.
// Each benchmark file declares its own comparisons:
//   QBCALL_RATIO(BM_Crc32k, BM_TableCrc32k);
#pragma once

#include <vector>

namespace qbcall::bench {

struct Ratio {
    const char* subject;
    const char* baseline;
};

inline std::vector<Ratio>& ratios() {
    static std::vector<Ratio> list;
    return list;
}

struct RatioRegistration {
    RatioRegistration(const char* subject, const char* baseline) { ratios().push_back({subject, baseline}); }
};

}  // namespace qbcall::bench

#define QBCALL_RATIO_CAT2(a, b) a##b
#define QBCALL_RATIO_CAT(a, b) QBCALL_RATIO_CAT2(a, b)
#define QBCALL_RATIO(subject, baseline)                                                         \
    static const ::qbcall::bench::RatioRegistration QBCALL_RATIO_CAT(qbcall_ratio_, __LINE__) { \
#subject, #baseline                                                                     \
    }
