// Module MULTI: one byte mask applied to every byte of a string.
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

// Replaces every byte of text$ (argument 1) by op(byte, mask), the mask being
// the low byte of argument 2.
template <typename Op>
void apply_mask(frame::CallContext& call, Op op) {
    auto text = call.string(1);
    const std::uint8_t mask = call.low_byte(2);
    const std::uint16_t n = text.length();
    if (const auto run = call.memory().run(call.data_segment(), text.text_offset(), n); run.size() == n) {
        for (auto& byte : run) byte = static_cast<std::uint8_t>(op(byte, mask));
        return;
    }
    for (std::uint16_t i = 0; i < n; ++i) text.set(i, static_cast<std::uint8_t>(op(text[i], mask)));
}

}  // namespace

// MULTIAND text$, mask%
void MULTIAND(frame::CallContext& call) {
    apply_mask(call, [](unsigned byte, unsigned mask) { return byte & mask; });
}

// MULTIOR text$, mask%
void MULTIOR(frame::CallContext& call) {
    apply_mask(call, [](unsigned byte, unsigned mask) { return byte | mask; });
}

// MULTIXOR text$, mask%
void MULTIXOR(frame::CallContext& call) {
    apply_mask(call, [](unsigned byte, unsigned mask) { return byte ^ mask; });
}

}  // namespace qbcall::routines
