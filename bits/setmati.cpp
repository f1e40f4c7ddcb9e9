// Module SETMATI: fill an INTEGER array with one value.
#include "frame/call_context.hpp"

namespace qbcall::routines {

// SETMATI VARPTR(a%(first)), count%, value%
// The words wrap within the caller's data segment like those of ADDMATI.
void SETMATI(frame::CallContext& call) {
    const std::uint16_t address = call.buffer(1);
    const std::uint16_t count = call.unsigned_value(2);
    const std::uint16_t value = call.unsigned_value(3);
    if (count == 0) return;
    auto& mem = call.memory();
    const std::uint16_t ds = call.data_segment();
    const std::size_t bytes = 2 * std::size_t{count};
    if (const auto run = mem.run(ds, address, bytes); run.size() == bytes) {
        for (std::size_t i = 0; i < bytes; i += 2) {
            run[i] = static_cast<std::uint8_t>(value);
            run[i + 1] = static_cast<std::uint8_t>(value >> 8);
        }
        return;
    }
    for (std::uint16_t i = 0, at = address; i < count; ++i, at = static_cast<std::uint16_t>(at + 2))
        mem.write16(ds, at, value);
}

}  // namespace qbcall::routines
