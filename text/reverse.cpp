// Module REVERSE: the characters of a string in reverse order, in place.
#include "frame/call_context.hpp"

namespace qbcall::routines {

// REVERSE text$
// Exchanges the characters pairwise from both ends towards the middle; an
// odd length keeps its middle character where it is.
void REVERSE(frame::CallContext& call) {
    auto text = call.string(1);
    const std::uint16_t length = text.length();
    for (std::uint16_t i = 0; i < length / 2; ++i) {
        const auto j = static_cast<std::uint16_t>(length - 1 - i);
        const std::uint8_t front = text[i];
        text.set(i, text[j]);
        text.set(j, front);
    }
}

}  // namespace qbcall::routines
