// Module DRVSPACE: the space figures of a drive.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// DRVSPACE drive$, sectors_per_cluster%, free_clusters%, bytes_per_sector%
// A letter whose low five bits are 0 (blank, CHR$(0)) asks for the current
// drive; an invalid drive gives -1 sectors per cluster and the rest mean
// nothing. Free bytes = the product of the three.
void DRVSPACE(frame::CallContext& call) {
    const auto r = files::free_space(call, 1);
    call.result(2, r.ax);
    call.result(3, r.bx);
    call.result(4, r.cx);
}

}  // namespace qbcall::routines
