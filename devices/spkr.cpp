// Module SPKR: switches the speaker on and off.
#include "frame/call_context.hpp"
#include "machine/speaker.hpp"

namespace qbcall::routines {

// SPEAKER on%
// Nonzero sets bits 0 (timer channel 2's gate) and 1 (its output to the
// speaker) of port 61h, 0 clears them; the port's other bits stay. The
// pitch is whatever channel 2 was last programmed with.
void SPEAKER(frame::CallContext& call) {
    constexpr std::uint8_t bits = machine::speaker_bits::gate | machine::speaker_bits::data;
    const std::uint8_t control = call.machine().in(machine::system_control_port);
    const bool on = call.value(1) != 0;
    call.machine().out(machine::system_control_port,
                       static_cast<std::uint8_t>(on ? control | bits : control & ~bits));
}

}  // namespace qbcall::routines
