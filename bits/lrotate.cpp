// Module LROTATE: rotate a string one character to the left.
#include <algorithm>

#include "frame/call_context.hpp"

namespace qbcall::routines {

// LROTATE text$
// "ABCD" becomes "BCDA"; a string of fewer than two characters is left alone.
void LROTATE(frame::CallContext& call) {
    auto text = call.string(1);
    const std::uint16_t n = text.length();
    if (n < 2) return;
    if (const auto run = call.memory().run(call.data_segment(), text.text_offset(), n); run.size() == n) {
        std::rotate(run.begin(), run.begin() + 1, run.end());
        return;
    }
    // The text wraps at the end of the segment: character by character.
    const std::uint8_t first = text[0];
    for (std::uint16_t i = 0; i + 1 < n; ++i) text.set(i, text[static_cast<std::uint16_t>(i + 1)]);
    text.set(static_cast<std::uint16_t>(n - 1), first);
}

}  // namespace qbcall::routines
