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

#include "frame/call_context.hpp"
#include "text/crc16.hpp"
#include "text/text_runs.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QBCALL_CRC_FOLD_X86 1
#elif defined(__aarch64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#include <arm_neon.h>
#include <asm/hwcap.h>
#include <sys/auxv.h>
#define QBCALL_CRC_FOLD_ARM 1
#endif

namespace qbcall::text {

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

std::uint16_t table_crc(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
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

// Folding. Read 16 bytes, first byte highest, as a polynomial V of degree
// below 128, V = H x^64 + L. Moving V on by d bits (so that the next block can
// be added below it) multiplies it by x^d, and modulo the generator
//     V x^d = H x^(d+64) + L x^d == H (x^(d+64) mod G) + L (x^d mod G),
// two 64 x 16-bit carry-less products of at most 79 bits: the value stays
// below 128 bits and congruent to the text read so far. Eight such
// accumulators, 128 bytes apart, keep the multiplier busy; at the end each is
// moved on by the blocks that follow it and all are added. The table CRC of
// the 16 bytes left, V x^16 mod G, is then the register, and the last few
// bytes go through the table.
//
// A register r carried in adds r x^(8n) to the text of n bytes; below the
// x^16 the table CRC multiplies by, that is r x^112 added to the first block.

// x^d modulo the generator.
constexpr std::uint64_t x_power(unsigned d) {
    std::uint32_t r = 1;
    for (unsigned i = 0; i < d; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x10000u | generator;
    }
    return r;
}

inline constexpr std::size_t fold_lanes = 8;
inline constexpr std::size_t fold_block = 16;
inline constexpr std::size_t fold_stride = fold_lanes * fold_block;
// Below this a run goes through the table: folding pays only once the lanes fill.
inline constexpr std::size_t fold_minimum = 2 * fold_stride;

// The constant pair (for H, for L) that moves a block on by `blocks` blocks.
struct FoldConstant {
    std::uint64_t high;
    std::uint64_t low;
};
constexpr FoldConstant fold_by(unsigned blocks) {
    return {x_power(128 * blocks + 64), x_power(128 * blocks)};
}

// combine[j]: what moves lane j on past the lanes after it.
constexpr std::array<FoldConstant, fold_lanes> make_combine() {
    std::array<FoldConstant, fold_lanes> k{};
    for (std::size_t j = 0; j < fold_lanes; ++j) k[j] = fold_by(static_cast<unsigned>(fold_lanes - 1 - j));
    return k;
}
inline constexpr std::array<FoldConstant, fold_lanes> combine = make_combine();
inline constexpr FoldConstant fold_stride_constant = fold_by(fold_lanes);
inline constexpr FoldConstant fold_one_constant = fold_by(1);

// The lanes are written out as one statement per lane through this, so that
// the compiler keeps all eight in registers.
#define QBCALL_EACH_LANE(step) step(0) step(1) step(2) step(3) step(4) step(5) step(6) step(7)
static_assert(fold_lanes == 8, "QBCALL_EACH_LANE names eight lanes");

#if defined(QBCALL_CRC_FOLD_X86)

#define QBCALL_FOLD_TARGET __attribute__((target("pclmul,ssse3,sse4.1")))

QBCALL_FOLD_TARGET inline __m128i load_block(const std::uint8_t* p) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

QBCALL_FOLD_TARGET inline __m128i constant(FoldConstant k) {
    return _mm_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low));
}

QBCALL_FOLD_TARGET inline __m128i fold(__m128i v, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(v, k, 0x11), _mm_clmulepi64_si128(v, k, 0x00));
}

// The register for at least fold_minimum bytes.
QBCALL_FOLD_TARGET std::uint16_t fold_crc(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
#define QBCALL_LOAD(j) __m128i lane##j = load_block(p + (j)*fold_block);
    QBCALL_EACH_LANE(QBCALL_LOAD)
#undef QBCALL_LOAD
    lane0 = _mm_xor_si128(lane0, _mm_set_epi64x(static_cast<long long>(std::uint64_t{crc} << 48), 0));
    p += fold_stride;
    n -= fold_stride;

    const __m128i stride = constant(fold_stride_constant);
    for (; n >= fold_stride; n -= fold_stride, p += fold_stride) {
#define QBCALL_STEP(j) lane##j = _mm_xor_si128(fold(lane##j, stride), load_block(p + (j)*fold_block));
        QBCALL_EACH_LANE(QBCALL_STEP)
#undef QBCALL_STEP
    }

    __m128i v = _mm_setzero_si128();
#define QBCALL_COMBINE(j) \
    v = _mm_xor_si128(v, (j) == fold_lanes - 1 ? lane##j : fold(lane##j, constant(combine[j])));
    QBCALL_EACH_LANE(QBCALL_COMBINE)
#undef QBCALL_COMBINE

    const __m128i one = constant(fold_one_constant);
    for (; n >= fold_block; n -= fold_block, p += fold_block) v = _mm_xor_si128(fold(v, one), load_block(p));

    alignas(16) std::uint8_t bytes[fold_block];
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), _mm_shuffle_epi8(v, reverse));
    return table_crc(table_crc(0, bytes, fold_block), p, n);
}

bool detect_fold() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}

#elif defined(QBCALL_CRC_FOLD_ARM)

#if defined(__clang__)
#define QBCALL_FOLD_TARGET __attribute__((target("crypto")))
#else
#define QBCALL_FOLD_TARGET __attribute__((target("+crypto")))
#endif

// Byte-reversed: lane 1 holds the first eight bytes, first byte highest.
QBCALL_FOLD_TARGET inline uint64x2_t load_block(const std::uint8_t* p) {
    const uint8x16_t b = vrev64q_u8(vld1q_u8(p));
    return vreinterpretq_u64_u8(vextq_u8(b, b, 8));
}

QBCALL_FOLD_TARGET inline uint64x2_t fold(uint64x2_t v, FoldConstant k) {
    const poly128_t h = vmull_p64(static_cast<poly64_t>(vgetq_lane_u64(v, 1)), static_cast<poly64_t>(k.high));
    const poly128_t l = vmull_p64(static_cast<poly64_t>(vgetq_lane_u64(v, 0)), static_cast<poly64_t>(k.low));
    return veorq_u64(vreinterpretq_u64_p128(h), vreinterpretq_u64_p128(l));
}

QBCALL_FOLD_TARGET std::uint16_t fold_crc(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
#define QBCALL_LOAD(j) uint64x2_t lane##j = load_block(p + (j)*fold_block);
    QBCALL_EACH_LANE(QBCALL_LOAD)
#undef QBCALL_LOAD
    lane0 = veorq_u64(lane0, vcombine_u64(vcreate_u64(0), vcreate_u64(std::uint64_t{crc} << 48)));
    p += fold_stride;
    n -= fold_stride;

    for (; n >= fold_stride; n -= fold_stride, p += fold_stride) {
#define QBCALL_STEP(j) \
    lane##j = veorq_u64(fold(lane##j, fold_stride_constant), load_block(p + (j)*fold_block));
        QBCALL_EACH_LANE(QBCALL_STEP)
#undef QBCALL_STEP
    }

    uint64x2_t v = vdupq_n_u64(0);
#define QBCALL_COMBINE(j) v = veorq_u64(v, (j) == fold_lanes - 1 ? lane##j : fold(lane##j, combine[j]));
    QBCALL_EACH_LANE(QBCALL_COMBINE)
#undef QBCALL_COMBINE

    constexpr FoldConstant one = fold_one_constant;
    for (; n >= fold_block; n -= fold_block, p += fold_block) v = veorq_u64(fold(v, one), load_block(p));

    std::uint8_t bytes[fold_block];
    const std::uint64_t high = vgetq_lane_u64(v, 1);
    const std::uint64_t low = vgetq_lane_u64(v, 0);
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        bytes[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    return table_crc(table_crc(0, bytes, fold_block), p, n);
}

bool detect_fold() {
    return (getauxval(AT_HWCAP) & HWCAP_PMULL) != 0;
}

#else

std::uint16_t fold_crc(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
    return table_crc(crc, p, n);
}
bool detect_fold() {
    return false;
}

#endif

// Asked once; the answer is a fact of the processor, the same for every
// machine model in the process.
bool fold_available() {
    static const bool available = detect_fold();
    return available;
}

}  // namespace

std::uint16_t crc16_table(std::uint16_t crc, std::span<const std::uint8_t> bytes) {
    return table_crc(crc, bytes.data(), bytes.size());
}

std::uint16_t crc16_fold(std::uint16_t crc, std::span<const std::uint8_t> bytes) {
    if (!fold_available() || bytes.size() < fold_minimum) return table_crc(crc, bytes.data(), bytes.size());
    return fold_crc(crc, bytes.data(), bytes.size());
}

bool crc16_fold_available() {
    return fold_available();
}

std::uint16_t crc16_update(std::uint16_t crc, std::span<const std::uint8_t> bytes) {
    return crc16_fold(crc, bytes);
}

}  // namespace qbcall::text

namespace qbcall::routines {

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
                           [&](std::span<const std::uint8_t> run) { r = text::crc16_update(r, run); });
        r = static_cast<std::uint16_t>(r ^ (text[head] << 8) ^ text[static_cast<std::uint16_t>(head + 1)]);
    }
    call.result(2, r >> 8);
    call.result(3, r & 0xFF);
}

}  // namespace qbcall::routines
