// Module BASECONV: unsigned 16-bit numbers to and from digits in bases 2 to 35.
//
// Digits are '0'-'9' and then letters, 'A' (or 'a') being 10; a digit must be
// below the base, so 'Z' is never one. Values are unsigned: 32768 to 65535
// travel as the INTEGERs -32768 to -1.
#include <bit>
#include <cstdint>

#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

inline constexpr std::int16_t lowest_base = 2;
inline constexpr std::int16_t highest_base = 35;
inline constexpr std::uint8_t no_digit = 0xFF;

bool base_in_range(std::int16_t base) {
    return base >= lowest_base && base <= highest_base;
}

std::uint8_t digit_value(std::uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 0x57);
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(c - 0x37);
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - 0x30);
    return no_digit;
}

std::uint8_t digit_char(std::uint16_t value) {
    return static_cast<std::uint8_t>(value < 10 ? '0' + value : 'A' + value - 10);
}

}  // namespace

// ANY2DEC digits$, base%, value%, status%
// An optional '-' and at least one digit, nothing else. The value is written
// only on success, then the status 0; any error writes status -1 alone.
void ANY2DEC(frame::CallContext& call) {
    const auto text = call.string(1);
    const std::int16_t base = call.value(2);
    auto fail = [&] { call.result(4, -1); };
    if (text.empty() || !base_in_range(base)) return fail();

    std::uint16_t i = 0;
    const bool negative = text[0] == '-';
    if (negative && ++i == text.length()) return fail();
    std::uint32_t v = 0;
    for (; i < text.length(); ++i) {
        const std::uint8_t digit = digit_value(text[i]);
        if (digit == no_digit || digit >= base) return fail();
        v = v * static_cast<std::uint32_t>(base) + digit;
        if (v > 0xFFFF) return fail();
    }
    if (negative) {
        if (v > 0x8000) return fail();
        v = (0x10000 - v) & 0xFFFF;
    }
    call.result(3, static_cast<int>(v));
    call.result(4, 0);
}

// DEC2ANY value%, base%, digits$, count%
// The digits go right-aligned into the string, lowest first from its last
// position; what lies left of them keeps its characters. A string too short
// holds the lowest digits that fit, and the count is -1.
void DEC2ANY(frame::CallContext& call) {
    const std::int16_t base = call.value(2);
    auto digits = call.string(3);
    if (!base_in_range(base) || digits.empty()) {
        call.result(4, -1);
        return;
    }
    std::uint16_t v = call.unsigned_value(1);
    const auto divisor = static_cast<std::uint16_t>(base);
    std::uint16_t p = static_cast<std::uint16_t>(digits.length() - 1);
    std::uint16_t written = 0;
    // Bases 2, 4, 8, 16 and 32 divide by shifting.
    const bool power_of_two = std::has_single_bit(divisor);
    const int shift = std::countr_zero(divisor);
    for (;;) {
        if (power_of_two) {
            digits.set(p, digit_char(static_cast<std::uint16_t>(v & (divisor - 1))));
            v = static_cast<std::uint16_t>(v >> shift);
        } else {
            digits.set(p, digit_char(v % divisor));
            v = static_cast<std::uint16_t>(v / divisor);
        }
        ++written;
        if (v == 0) break;
        if (p == 0) {
            call.result(4, -1);
            return;
        }
        --p;
    }
    call.result(4, written);
}

}  // namespace qbcall::routines
