// Module KBD: the lock states in the BIOS keyboard flag byte (0040:0017).
#include "frame/call_context.hpp"
#include "machine/bios_data_area.hpp"

namespace qbcall::routines {

namespace {

namespace bda = machine::bda;

// Insert, Caps Lock, Num Lock, Scroll Lock: the argument order.
constexpr std::uint8_t lock_bits[4] = {0x80, 0x40, 0x20, 0x10};
// Alt, Ctrl and the Shift keys, which follow the keys held down.
constexpr std::uint8_t held_keys = 0x0F;

}  // namespace

// GETKBD insert%, caps%, num%, scroll%
// Each -1 when the state is on, else 0, from one reading of the flag byte.
void GETKBD(frame::CallContext& call) {
    const auto flags = call.memory().read8(bda::segment, bda::keyboard_flags);
    for (unsigned k = 1; k <= 4; ++k) call.result(k, (flags & lock_bits[k - 1]) != 0 ? -1 : 0);
}

// SETKBD insert%, caps%, num%, scroll%
// Any nonzero value turns a state on. The held-key bits stay as they are and
// no keyboard light is touched.
void SETKBD(frame::CallContext& call) {
    auto flags =
        static_cast<std::uint8_t>(call.memory().read8(bda::segment, bda::keyboard_flags) & held_keys);
    for (unsigned k = 1; k <= 4; ++k)
        if (call.value(k) != 0) flags = static_cast<std::uint8_t>(flags | lock_bits[k - 1]);
    call.memory().write8(bda::segment, bda::keyboard_flags, flags);
}

}  // namespace qbcall::routines
