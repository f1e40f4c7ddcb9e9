// Module CRC: the 16-bit cyclic redundancy check of a string, CCITT polynomial.
//
// The text's bits, first byte first and each byte from bit 7 down, are shifted
// into a 16-bit register that starts at 0; whenever a 1 drops out of bit 15
// the register is XORed with 1021h (x^16 + x^12 + x^5 + 1). What is left is
// the remainder of the text, read as a polynomial, divided by the generator,
// with no zero bits appended.
//
// Computed bit by bit that costs 8 steps a byte. The register after all but
// the last two bytes, though, is the same remainder with 16 zero bits
// appended to those bytes, which is the usual table-driven CRC-16 (initial 0,
// no reflection, no final XOR). Shifting in the last two bytes then only adds
// them below that remainder, since they are already of lower degree than the
// generator: the result is the table CRC of the first n - 2 bytes XOR the
// last two read as one big-endian word. Texts of fewer than two bytes are
// their own remainder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "text/routines.hpp"
#include "text/text_runs.hpp"

namespace qbcall::routines {

namespace {

inline constexpr std::uint16_t generator = 0x1021;
inline constexpr std::size_t slices = 8;

using CrcTable = std::array<std::uint16_t, 256>;

// Table k holds, for each byte value b, the register after b followed by k
// zero bytes has gone through a register of 0. Table 0 is the classic byte
// table; the others let eight bytes be folded in with eight independent
// look-ups.
constexpr std::array<CrcTable, slices> make_tables() {
    std::array<CrcTable, slices> t{};
    for (unsigned b = 0; b < 256; ++b) {
        auto r = static_cast<std::uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            r = static_cast<std::uint16_t>((r & 0x8000) ? (r << 1) ^ generator : r << 1);
        t[0][b] = r;
    }
    for (std::size_t k = 1; k < slices; ++k)
        for (unsigned b = 0; b < 256; ++b) {
            const std::uint16_t prev = t[k - 1][b];
            t[k][b] = static_cast<std::uint16_t>((prev << 8) ^ t[0][prev >> 8]);
        }
    return t;
}

inline constexpr std::array<CrcTable, slices> tables = make_tables();

// The table CRC of `bytes` continued from `crc`.
std::uint16_t table_crc(std::uint16_t crc, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= slices; n -= slices, p += slices) {
        std::uint8_t b[slices];
        std::memcpy(b, p, slices);
        crc = static_cast<std::uint16_t>(tables[7][(crc >> 8) ^ b[0]] ^ tables[6][(crc & 0xFF) ^ b[1]] ^
                                         tables[5][b[2]] ^ tables[4][b[3]] ^ tables[3][b[4]] ^
                                         tables[2][b[5]] ^ tables[1][b[6]] ^ tables[0][b[7]]);
    }
    for (; n > 0; --n, ++p) crc = static_cast<std::uint16_t>((crc << 8) ^ tables[0][(crc >> 8) ^ *p]);
    return crc;
}

}  // namespace

// CRC text$, high%, low%
// The register's high byte goes to the second argument, then its low byte to
// the third.
void CRC(frame::CallContext& call) {
    const auto text = call.string(1);
    const std::uint16_t n = text.length();
    std::uint16_t r = 0;
    if (n == 1) {
        r = text[0];
    } else if (n >= 2) {
        const auto head = static_cast<std::uint16_t>(n - 2);
        text::for_each_run(std::as_const(call.memory()), call.data_segment(), text.text_offset(), head,
                           [&](std::span<const std::uint8_t> run) { r = table_crc(r, run); });
        r = static_cast<std::uint16_t>(r ^ (text[head] << 8) ^ text[static_cast<std::uint16_t>(head + 1)]);
    }
    call.result(2, r >> 8);
    call.result(3, r & 0xFF);
}

}  // namespace qbcall::routines
