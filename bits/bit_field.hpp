// Bit fields packed in a byte array, shared by the READBITF and WRITBITF
// modules.
//
// Field n of width w (1 to 8 bits) occupies bit positions n*w to n*w+w-1,
// counting from the top bit of the first byte, so a field may straddle two
// bytes. Both routines work on the two bytes from the one holding the
// field's first bit, taken as a word with the first byte high:
//
//   byte index = p div 8, p = n*w        bit offset = p mod 8
//   mask       = (w one-bits at the top of the word) >> bit offset
#pragma once

#include <cstdint>
#include <optional>

#include "frame/call_context.hpp"

namespace qbcall::bits {

struct FieldPlace {
    std::uint16_t byte_index;
    unsigned width;
    unsigned bit_offset;
    std::uint16_t mask;  // the field's bits within the word

    // How far the field's lowest bit lies above bit 0 of the word.
    unsigned low_bit() const { return 16 - width - bit_offset; }
};

// Nothing for a width of 0 or above 8 (read unsigned, so a negative width
// is above 8), or when n*w does not fit in 16 bits.
inline std::optional<FieldPlace> place_field(std::uint16_t width, std::uint16_t field) {
    if (width == 0 || width > 8) return std::nullopt;
    const std::uint32_t position = std::uint32_t{width} * field;
    if (position > 0xFFFFu) return std::nullopt;
    const unsigned offset = position % 8;
    const auto top_mask = static_cast<std::uint16_t>(0xFFFFu << (16 - width));
    return FieldPlace{static_cast<std::uint16_t>(position / 8), width, offset,
                      static_cast<std::uint16_t>(top_mask >> offset)};
}

// The byte at `at` and the one after it as one word, the first byte high;
// both offsets wrap within the caller's data segment.
inline std::uint16_t read_pair(const frame::CallContext& call, std::uint16_t at) {
    return static_cast<std::uint16_t>(call.byte(at) << 8 | call.byte(static_cast<std::uint16_t>(at + 1)));
}

inline void write_pair(frame::CallContext& call, std::uint16_t at, std::uint16_t word) {
    call.set_byte(at, static_cast<std::uint8_t>(word >> 8));
    call.set_byte(static_cast<std::uint16_t>(at + 1), static_cast<std::uint8_t>(word));
}

}  // namespace qbcall::bits
