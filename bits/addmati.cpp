// Module ADDMATI: add a constant to every element of an INTEGER array.
#include "frame/call_context.hpp"

namespace qbcall::routines {

// ADDMATI VARPTR(a%(first)), count%, addend%, status%
// Sums wrap to 16 bits; status is -1 when any signed sum left -32768..32767.
// The array lies in the caller's data segment and its words wrap within it,
// so a count above 32767 visits some elements twice, as the machine would.
void ADDMATI(frame::CallContext& call) {
    const std::uint16_t address = call.buffer(1);
    const std::uint16_t count = call.unsigned_value(2);
    const std::int16_t addend = call.value(3);
    bool overflow = false;
    if (count != 0 && addend != 0) {
        auto add = [&](std::uint16_t element) {
            const int sum = static_cast<std::int16_t>(element) + addend;
            if (sum < -32768 || sum > 32767) overflow = true;
            return static_cast<std::uint16_t>(sum);
        };
        auto& mem = call.memory();
        const std::uint16_t ds = call.data_segment();
        const std::size_t bytes = 2 * std::size_t{count};
        if (const auto run = mem.run(ds, address, bytes); run.size() == bytes) {
            for (std::size_t i = 0; i < bytes; i += 2) {
                const auto sum = add(static_cast<std::uint16_t>(run[i] | run[i + 1] << 8));
                run[i] = static_cast<std::uint8_t>(sum);
                run[i + 1] = static_cast<std::uint8_t>(sum >> 8);
            }
        } else {
            for (std::uint16_t i = 0, at = address; i < count; ++i, at = static_cast<std::uint16_t>(at + 2))
                mem.write16(ds, at, add(mem.read16(ds, at)));
        }
    }
    call.result(4, overflow ? -1 : 0);
}

}  // namespace qbcall::routines
