// Module GETDRV: the current drive's letter.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// GETDRV drive$
// The upper-case letter goes into the first character; the rest of the
// string and its length are not touched.
void GETDRV(frame::CallContext& call) {
    auto r = call.service_registers();
    files::dos(call, r, files::dos_fn::current_disk);
    call.set_byte(call.dos_name(1), static_cast<std::uint8_t>('A' + r.al()));
}

}  // namespace qbcall::routines
