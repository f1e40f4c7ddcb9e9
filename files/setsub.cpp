// Module SETSUB: makes a directory current on its drive (the current drive stays).
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// SETSUB path$, status%   (0 done, 1 refused)
void SETSUB(frame::CallContext& call) {
    files::directory_call(call, files::dos_fn::change_directory);
}

}  // namespace qbcall::routines
