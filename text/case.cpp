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

#include "frame/call_context.hpp"
#include "text/text_runs.hpp"

namespace qbcall::routines {

namespace {

// The two cases of an ASCII letter differ in this bit alone.
inline constexpr std::uint8_t case_bit = 0x20;

#if defined(__SSE2__)
// Sixteen at a time. SSE2 compares signed bytes only: moving both sides by
// 80h turns the unsigned "below 26" into a signed one.
struct Flip16 {
    explicit Flip16(std::uint8_t first)
        : firsts(_mm_set1_epi8(static_cast<char>(first))),
          sign(_mm_set1_epi8(static_cast<char>(0x80))),
          limit(_mm_set1_epi8(static_cast<char>(26 ^ 0x80))),
          bits(_mm_set1_epi8(static_cast<char>(case_bit))) {}
    __m128i operator()(const std::uint8_t* p) const {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i letters = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(c, firsts), sign), limit);
        return _mm_xor_si128(c, _mm_and_si128(letters, bits));
    }
    __m128i firsts, sign, limit, bits;
};
#endif

// Flips the case bit of the 26 letters from `first` on. The subtraction
// maps that range to 0..25 and, with the unsigned wrap, every other byte
// above it, so one comparison selects the letters; the flip is the
// comparison's result times the bit, with no branch on the text.
void flip_run(std::span<std::uint8_t> run, std::uint8_t first) {
    std::uint8_t* p = run.data();
    const std::size_t n = run.size();
#if defined(__SSE2__)
    if (n >= 16) {
        // The last sixteen bytes are worked out first, from the text as it
        // is, and stored last: where they overlap the last whole block they
        // hold the same flipped bytes, so no byte is flipped twice.
        const Flip16 flip(first);
        const __m128i last = flip(p + n - 16);
        for (std::size_t i = 0; i + 16 <= n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), flip(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), last);
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i)
        p[i] = static_cast<std::uint8_t>(p[i] ^ ((static_cast<std::uint8_t>(p[i] - first) < 26) * case_bit));
}

void flip_case(frame::CallContext& call, std::uint8_t first) {
    const auto text = call.string(1);
    if (std::uint8_t* p = text.in_place()) [[likely]] {
        flip_run({p, text.length()}, first);
        return;
    }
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
