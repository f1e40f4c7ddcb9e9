// Module READBITF: read one field of a bit-field array.
#include "bits/bit_field.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// READBITF VARPTR(array), field%, width%, value%
// On a bad width or a field beyond bit position 65535 the width becomes -1,
// and then the value is stored as -1 too, which no field can hold: the
// failure shows even when one variable is passed for both.
void READBITF(frame::CallContext& call) {
    const std::uint16_t array = call.buffer(1);
    const auto place = bits::place_field(call.unsigned_value(3), call.unsigned_value(2));
    if (!place) {
        call.result(3, -1);
        call.result(4, -1);
        return;
    }
    const std::uint16_t word = bits::read_pair(call, static_cast<std::uint16_t>(array + place->byte_index));
    call.result(4, (word & place->mask) >> place->low_bit());
}

}  // namespace qbcall::routines
