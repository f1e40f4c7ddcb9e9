// Module STRIP: remove characters from a string in place and pack the rest
// at its front.
#include <algorithm>
#include <cstring>

#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

// Removes every character for which `removed` holds and returns how many
// remain. Removing one character moves the whole rest of the text, up to its
// full length, one place left, so the last character on entry is never
// overwritten and each removal leaves one more copy of it at the end. A
// single pass that packs the kept characters and then fills the vacated tail
// with that last character leaves exactly the same bytes.
template <class Removed>
std::uint16_t strip_where(frame::StringArg& text, Removed removed) {
    const std::uint16_t length = text.length();
    const std::uint8_t last = text[static_cast<std::uint16_t>(length - 1)];
    if (const auto run = text.contiguous(); !run.empty()) {
        const auto end = std::remove_if(run.begin(), run.end(), removed);
        std::fill(end, run.end(), last);
        return static_cast<std::uint16_t>(end - run.begin());
    }
    std::uint16_t kept = 0;
    for (std::uint16_t i = 0; i < length; ++i) {
        const std::uint8_t c = text[i];
        if (removed(c)) continue;
        if (kept != i) text.set(kept, c);
        ++kept;
    }
    for (std::uint16_t i = kept; i < length; ++i) text.set(i, last);
    return kept;
}

// Blanks are the space and every control character below it.
bool is_blank(std::uint8_t c) {
    return c <= 0x20;
}

}  // namespace

// STRIP text$, char$, newlen%
void STRIP(frame::CallContext& call) {
    auto text = call.string(1);
    if (text.empty()) {
        call.result(3, 0);
        return;
    }
    const std::uint8_t target = call.first_char(2);
    call.result(3, strip_where(text, [target](std::uint8_t c) { return c == target; }));
}

// STRIPRANGE text$, low%, high%, newlen%
// Low bytes of both bounds; a low bound above the high one removes nothing.
void STRIPRANGE(frame::CallContext& call) {
    auto text = call.string(1);
    if (text.empty()) {
        call.result(4, 0);
        return;
    }
    const std::uint8_t low = call.low_byte(2);
    const std::uint8_t high = call.low_byte(3);
    call.result(4, strip_where(text, [low, high](std::uint8_t c) { return low <= c && c <= high; }));
}

// STRIPBLANKS text$, options%, newlen%
// Bit 0 of the options removes leading blanks, bit 1 trailing ones. Trailing
// blanks are only cut off the count; leading ones are removed by copying the
// rest to the front, and whatever lies past the new length stays as it was.
void STRIPBLANKS(frame::CallContext& call) {
    auto text = call.string(1);
    if (text.empty()) {
        call.result(3, 0);
        return;
    }
    const std::uint8_t options = call.low_byte(2);
    std::uint16_t n = text.length();
    if (options & 2) {
        while (n > 0 && is_blank(text[static_cast<std::uint16_t>(n - 1)])) --n;
        if (n == 0) {
            call.result(3, 0);
            return;
        }
    }
    if (options & 1) {
        std::uint16_t k = 0;
        while (k < n && is_blank(text[k])) ++k;
        if (k == n) {
            call.result(3, 0);
            return;
        }
        if (k > 0) {
            // A forward copy: within one piece of memory that is memmove.
            if (const auto run = text.contiguous(); !run.empty())
                std::memmove(run.data(), run.data() + k, static_cast<std::size_t>(n - k));
            else
                for (std::uint16_t i = 0; i < n - k; ++i)
                    text.set(i, text[static_cast<std::uint16_t>(i + k)]);
            n = static_cast<std::uint16_t>(n - k);
        }
    }
    call.result(3, n);
}

}  // namespace qbcall::routines
