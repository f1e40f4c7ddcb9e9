// Module EXTRACT: where one field of a delimited string lies.
#include <bit>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

// The delimiters of a text in order, as the routine's scan meets them. Where
// the text lies in one piece of host memory it is searched sixteen bytes at
// a time, each block giving a mask of its delimiters; elsewhere (a text
// across the end of its segment) byte by byte through the wrapping reads.
// Nothing past the text's last character is read.
class DelimiterScan {
public:
    DelimiterScan(const frame::StringArg& text, std::uint8_t delimiter)
        : text_(text), run_(text.contiguous()), delimiter_(delimiter), length_(text.length()) {}

    // The position of the next delimiter, or the length when none is left.
    std::uint16_t next() {
        while (mask_ == 0) {
            if (block_ >= length_) return static_cast<std::uint16_t>(length_);
            load_block();
        }
        const auto at =
            static_cast<std::uint16_t>(block_ - 16 + static_cast<std::uint32_t>(std::countr_zero(mask_)));
        mask_ &= mask_ - 1;
        return at;
    }

private:
    // The mask of the 16 bytes from block_ on (fewer at the end), then block_
    // moves past them.
    void load_block() {
        const std::uint32_t from = block_;
        const std::uint32_t count = length_ - from < 16 ? length_ - from : 16;
        mask_ = 0;
#if defined(__SSE2__)
        if (count == 16 && !run_.empty()) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run_.data() + from));
            mask_ = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(delimiter_)))));
        } else
#endif
        {
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t c =
                    run_.empty() ? text_[static_cast<std::uint16_t>(from + i)] : run_[from + i];
                if (c == delimiter_) mask_ |= 1u << i;
            }
        }
        block_ = from + 16;
    }

    const frame::StringArg& text_;
    std::span<std::uint8_t> run_;
    std::uint8_t delimiter_;
    std::uint32_t length_;
    std::uint32_t block_ = 0;  // where the next block starts
    std::uint32_t mask_ = 0;   // delimiters of the block before it not yet handed out
};

}  // namespace

// EXTRACT text$, delimiter$, field%, position%, length%
// Fields count from 1 in an 8-bit counter, so only the field number's low
// byte matters and 0 stands for field 256. A field past the last one, like
// the empty field after a final delimiter, is reported one past the text's
// end with length 0. An empty delimiter gives length -1 and leaves the
// position alone.
void EXTRACT(frame::CallContext& call) {
    const auto delimiters = call.string(2);
    if (delimiters.empty()) {
        call.result(5, -1);
        return;
    }
    const std::uint8_t delimiter = delimiters[0];
    const std::uint8_t wanted = call.low_byte(3);
    const auto text = call.string(1);
    const std::uint16_t length = text.length();
    if (length == 0) {
        call.result(4, 1);
        call.result(5, 0);
        return;
    }
    DelimiterScan scan(text, delimiter);
    std::uint8_t field = 1;
    std::uint16_t start = 0;
    for (;;) {
        const std::uint16_t end = scan.next();
        if (field == wanted) {
            call.result(4, start + 1);
            call.result(5, end - start);
            return;
        }
        if (end >= length - 1) break;  // no delimiter left, or it was the last character
        start = static_cast<std::uint16_t>(end + 1);
        ++field;
    }
    call.result(4, length + 1);
    call.result(5, 0);
}

}  // namespace qbcall::routines
