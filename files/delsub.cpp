// Module DELSUB: removes an empty directory.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// DELSUB path$, status%   (0 done, 1 refused)
void DELSUB(frame::CallContext& call) {
    files::directory_call(call, files::dos_fn::remove_directory);
}

}  // namespace qbcall::routines
