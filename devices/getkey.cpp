// Module GETKEY: wait for one of a set of keys.
#include "devices/keyboard_services.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

bool listed(const frame::StringArg& valid, std::uint8_t code) {
    for (std::uint16_t i = 0; i < valid.length(); ++i)
        if (valid[i] == code) return true;
    return false;
}

}  // namespace

// GETKEY valid$, key$
// Takes keys until one is acceptable: extended keys (code 0) are dropped,
// lower-case letters count as upper-case ones, and a non-empty valid$ must
// hold the key. The key goes into key$'s first character and a zero byte into
// its second, from the text offset on whatever the length.
void GETKEY(frame::CallContext& call) {
    const auto valid = call.string(1);
    std::uint8_t code = 0;
    for (;;) {
        code = devices::wait_for_key(call).al();
        if (code == 0) continue;
        if (code >= 'a' && code <= 'z') code = static_cast<std::uint8_t>(code - 0x20);
        if (valid.empty() || listed(valid, code)) break;
    }
    auto key = call.string(2);
    key.set(0, code);
    key.set(1, 0);
}

}  // namespace qbcall::routines
