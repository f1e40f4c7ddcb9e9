// Module TINSTR: the first character of a string in chosen classes.
#include <algorithm>
#include <array>
#include <cstdint>

#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

namespace class_bit {
inline constexpr std::uint8_t letter = 1;
inline constexpr std::uint8_t digit = 2;
inline constexpr std::uint8_t other_printable = 4;
inline constexpr std::uint8_t control = 8;
inline constexpr std::uint8_t high = 16;
inline constexpr std::uint8_t blank = 32;
}  // namespace class_bit

// Every byte is in exactly one class; the tests run in this order.
constexpr std::uint8_t class_of(std::uint8_t c) {
    if (c == 0x20) return class_bit::blank;
    if (c < 0x20 || c == 0x7F) return class_bit::control;
    if (c >= 0x80) return class_bit::high;
    if (c >= '0' && c <= '9') return class_bit::digit;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return class_bit::letter;
    return class_bit::other_printable;
}

// class_of for every byte, worked out once at compile time.
constexpr std::array<std::uint8_t, 256> class_table = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = class_of(static_cast<std::uint8_t>(c));
    return t;
}();

}  // namespace

// TINSTR text$, mask%, position%
// Low byte of the mask; bits 6 and 7 select no class. Position from 1, or 0.
void TINSTR(frame::CallContext& call) {
    const auto text = call.string(1);
    const std::uint8_t mask = call.low_byte(2);
    int position = 0;
    if (const auto run = text.contiguous(); !run.empty()) {
        const auto found =
            std::find_if(run.begin(), run.end(), [mask](std::uint8_t c) { return class_table[c] & mask; });
        if (found != run.end()) position = static_cast<int>(found - run.begin()) + 1;
    } else {
        for (std::uint16_t i = 0; i < text.length(); ++i) {
            if (class_table[text[i]] & mask) {
                position = i + 1;
                break;
            }
        }
    }
    call.result(3, position);
}

}  // namespace qbcall::routines
