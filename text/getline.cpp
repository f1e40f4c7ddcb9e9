// Module GETLINE: one line of a screen image, without its trailing blanks.
//
// The image is rows of 80 cells, each a character byte and an attribute byte,
// at a buffer address in the caller's data segment: line n ends 160 * n bytes
// after the start. Only character bytes are read or copied.
#include <cstdint>

#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

inline constexpr std::uint16_t line_cells = 80;
inline constexpr std::uint16_t line_bytes = 2 * line_cells;
// The bottom line of a saved screen counts NULs as its blanks, every other
// line spaces.
inline constexpr std::uint8_t bottom_line = 25;

}  // namespace

// GETLINE buffer%, line%, text$, length%
// Low byte of the line number; all address arithmetic wraps at 64 KiB. The
// length is stored first, then columns c down to 1 are copied; the text's
// length is never read and its characters past c keep their values.
void GETLINE(frame::CallContext& call) {
    const std::uint8_t line = call.low_byte(2);
    const auto start = static_cast<std::uint16_t>(call.buffer(1) + line_bytes * line - line_bytes);
    const std::uint8_t blank = line == bottom_line ? 0x00 : 0x20;
    auto character = [&](std::uint16_t column) {  // column from 1
        return call.byte(static_cast<std::uint16_t>(start + 2 * (column - 1)));
    };

    std::uint16_t length = line_cells;
    while (length > 0 && character(length) == blank) --length;
    call.result(4, length);
    if (length == 0) return;
    auto out = call.string(3);
    for (std::uint16_t column = length; column >= 1; --column)
        out.set(static_cast<std::uint16_t>(column - 1), character(column));
}

}  // namespace qbcall::routines
