// Module WRITBITF: store one field of a bit-field array.
#include "bits/bit_field.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// WRITEBITF VARPTR(array), field%, width%, value%
// Stores the value's low w bits and leaves every other bit of the two bytes
// as it was. On a bad width or a field beyond bit position 65535 the width
// becomes -1 and no memory changes; on success the width is not written.
void WRITEBITF(frame::CallContext& call) {
    const std::uint16_t array = call.buffer(1);
    const auto place = bits::place_field(call.unsigned_value(3), call.unsigned_value(2));
    if (!place) {
        call.result(3, -1);
        return;
    }
    const unsigned given = call.unsigned_value(4);
    const auto value = static_cast<std::uint16_t>((given << (16 - place->width)) & 0xFFFFu);
    const auto at = static_cast<std::uint16_t>(array + place->byte_index);
    const auto old = bits::read_pair(call, at);
    bits::write_pair(call, at,
                     static_cast<std::uint16_t>((old & ~place->mask) | (value >> place->bit_offset)));
}

}  // namespace qbcall::routines
