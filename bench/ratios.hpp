// The ratios the benchmark driver prints, subject time over baseline time.
// Each benchmark file declares its own comparisons:
//   QBCALL_RATIO(BM_Crc32k, BM_TableCrc32k);
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace qbcall::bench {

// A ratio of times (the subject's over the baseline's) as a person reads it:
// how many times faster or slower the subject is, to two significant digits
// ("35× faster" for 0.0286, "4.2× slower" for 4.23, "120× faster" for
// 0.0083). A ratio of 1 to two digits is "1.0× slower" or "1.0× faster" by
// which side of 1 it lies; a ratio that is not a positive number is named so.
inline std::string describe_ratio(double ratio) {
    if (!(ratio > 0) || !std::isfinite(ratio)) return "no ratio (a time of zero)";
    const bool faster = ratio < 1;
    double times = faster ? 1 / ratio : ratio;
    // Rounded to two significant digits: 9.96 is "10", 99.6 is "100".
    const int digits = static_cast<int>(std::floor(std::log10(times)));
    const double unit = std::pow(10.0, digits - 1);
    times = std::round(times / unit) * unit;
    char text[48];
    if (times < 10)
        std::snprintf(text, sizeof text, "%.1f", times);
    else
        std::snprintf(text, sizeof text, "%.0f", times);
    return std::string(text) + (faster ? "\u00d7 faster" : "\u00d7 slower");
}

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
