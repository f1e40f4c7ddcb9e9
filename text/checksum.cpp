// Module CHECKSUM: the 8-bit sum of a string's bytes.
#include <cstdint>

#include "frame/call_context.hpp"
#include "text/text_runs.hpp"

namespace qbcall::routines {

// CHECKSUM text$, sum%
// The bytes, unsigned, added in a 16-bit sum; only its low byte is handed back.
void CHECKSUM(frame::CallContext& call) {
    const auto text = call.string(1);
    std::uint16_t sum = 0;
    text::read_runs(call, text, [&](std::span<const std::uint8_t> run) {
        for (const std::uint8_t b : run) sum = static_cast<std::uint16_t>(sum + b);
    });
    call.result(2, sum & 0xFF);
}

}  // namespace qbcall::routines
