// Module SETDRV: selects the current drive by letter.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// SETDRV drive$
// Only the first character counts, in either case; a drive DOS cannot
// select leaves the current one, and nothing is reported.
void SETDRV(frame::CallContext& call) {
    files::select_drive_letter(call, call.first_char(1));
}

}  // namespace qbcall::routines
