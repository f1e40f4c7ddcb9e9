// Module MAKESUB: makes a directory.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// MAKESUB path$, status%   (0 done, 1 refused)
void MAKESUB(frame::CallContext& call) {
    files::directory_call(call, files::dos_fn::make_directory);
}

}  // namespace qbcall::routines
