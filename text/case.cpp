// Module CASE: ASCII letters to upper or lower case, in place.
//
// Only 'A'-'Z' and 'a'-'z' change, by 20h; the PC's accented letters from 80h
// up and the neighbours of the two ranges stay as they are.
#include <cstddef>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/routines.hpp"
#include "text/text_runs.hpp"

namespace qbcall::routines {

namespace {

// The two cases of an ASCII letter differ in this bit alone.
inline constexpr std::uint8_t case_bit = 0x20;

// Flips the case bit of the 26 letters from `first` on. The subtraction
// maps that range to 0..25 and, with the unsigned wrap, every other byte
// above it, so one comparison selects the letters; the flip is the
// comparison's result times the bit, with no branch on the text.
void flip_run(std::span<std::uint8_t> run, std::uint8_t first) {
    std::uint8_t* p = run.data();
    const std::size_t n = run.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen at a time. SSE2 compares signed bytes only: moving both sides
    // by 80h turns the unsigned "below 26" into a signed one.
    const __m128i firsts = _mm_set1_epi8(static_cast<char>(first));
    const __m128i sign = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i limit = _mm_set1_epi8(static_cast<char>(26 ^ 0x80));
    const __m128i bits = _mm_set1_epi8(static_cast<char>(case_bit));
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i from_first = _mm_xor_si128(_mm_sub_epi8(c, firsts), sign);
        const __m128i letters = _mm_cmplt_epi8(from_first, limit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_xor_si128(c, _mm_and_si128(letters, bits)));
    }
#endif
    for (; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(p[i] ^ ((static_cast<std::uint8_t>(p[i] - first) < 26) * case_bit));
}

void flip_case(frame::CallContext& call, std::uint8_t first) {
    const auto text = call.string(1);
    text::write_runs(call, text, [&](std::span<std::uint8_t> run) { flip_run(run, first); });
}

}  // namespace

// UPCASE text$
void UPCASE(frame::CallContext& call) {
    flip_case(call, 'a');
}

// LOCASE text$
void LOCASE(frame::CallContext& call) {
    flip_case(call, 'A');
}

}  // namespace qbcall::routines
