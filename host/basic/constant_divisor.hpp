// Whole-number division by a divisor the compiler knows (n MOD 26, n \ 10):
// a multiply by the divisor's reciprocal where the processor's divide takes
// tens of cycles. The reciprocal is m = ceil(2^64 / d) for d = |divisor| of
// at least 2, and the quotient of u = |n| (at most 2^31) is the top 64 bits
// of u * m: writing 2^64 + e = m * d with 0 <= e < d, u * m / 2^64 is u / d
// plus less than 2^31 * d / (d * 2^64) = 2^-33, which never carries u / d's
// fraction (at most (d - 1) / d) past the next whole number. Quotient and
// remainder then take BASIC's signs: the quotient truncated toward zero,
// the remainder with the dividend's sign. Divisors 0, 1 and -1 are not made
// into these (the general operators raise division by zero, and n \ -1 can
// overflow).
#pragma once

#include <cstdint>
#include <stdexcept>

namespace qbcall::host::basic {

class ConstantDivisor {
public:
    explicit ConstantDivisor(std::int32_t divisor)
        : magnitude_(divisor < 0 ? 0u - static_cast<std::uint32_t>(divisor) : static_cast<std::uint32_t>(divisor)),
          negative_(divisor < 0) {
        if (magnitude_ < 2) throw std::logic_error("a constant divisor of 0, 1 or -1");
        reciprocal_ = ~std::uint64_t{0} / magnitude_ + 1;
    }
    static bool fits(std::int32_t divisor) { return divisor < -1 || divisor > 1; }

    std::int32_t quotient(std::int32_t n) const {
        const std::uint32_t q = magnitude_quotient(magnitude(n));
        return (n < 0) != negative_ ? -static_cast<std::int32_t>(q) : static_cast<std::int32_t>(q);
    }
    std::int32_t remainder(std::int32_t n) const {
        const std::uint32_t u = magnitude(n);
        const std::uint32_t r = u - magnitude_quotient(u) * magnitude_;
        return n < 0 ? -static_cast<std::int32_t>(r) : static_cast<std::int32_t>(r);
    }

private:
    static std::uint32_t magnitude(std::int32_t n) {
        return n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    }
    std::uint32_t magnitude_quotient(std::uint32_t u) const {
        __extension__ using Wide = unsigned __int128;
        return static_cast<std::uint32_t>((Wide{u} * reciprocal_) >> 64);
    }
    std::uint64_t reciprocal_ = 0;
    std::uint32_t magnitude_;
    bool negative_;
};

}  // namespace qbcall::host::basic
