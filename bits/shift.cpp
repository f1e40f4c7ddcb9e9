// Module SHIFT: logical shifts of an INTEGER.
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {
// The count is the low byte of its INTEGER. Every count from 16 up shifts all
// sixteen bits out, 32 to 255 included: the result does not depend on the
// processor reducing the count modulo 32.
constexpr unsigned bits_in_word = 16;
}  // namespace

// SHIFTL value%, count%
void SHIFTL(frame::CallContext& call) {
    const unsigned value = call.unsigned_value(1);
    const unsigned count = call.low_byte(2);
    call.result(1, count >= bits_in_word ? 0 : static_cast<int>((value << count) & 0xFFFFu));
}

// SHIFTR value%, count%
// Unsigned: zeros enter at the left, the sign is not kept.
void SHIFTR(frame::CallContext& call) {
    const unsigned value = call.unsigned_value(1);
    const unsigned count = call.low_byte(2);
    call.result(1, count >= bits_in_word ? 0 : static_cast<int>(value >> count));
}

}  // namespace qbcall::routines
