// Module RROTATE: rotate a string one character to the right.
#include <algorithm>

#include "frame/call_context.hpp"

namespace qbcall::routines {

// RROTATE text$
// "ABCD" becomes "DABC"; a string of fewer than two characters is left alone.
void RROTATE(frame::CallContext& call) {
    auto text = call.string(1);
    const std::uint16_t n = text.length();
    if (n < 2) return;
    if (const auto run = call.memory().run(call.data_segment(), text.text_offset(), n); run.size() == n) {
        std::rotate(run.begin(), run.end() - 1, run.end());
        return;
    }
    // The text wraps at the end of the segment: character by character.
    const std::uint8_t last = text[static_cast<std::uint16_t>(n - 1)];
    for (std::uint16_t i = static_cast<std::uint16_t>(n - 1); i > 0; --i)
        text.set(i, text[static_cast<std::uint16_t>(i - 1)]);
    text.set(0, last);
}

}  // namespace qbcall::routines
