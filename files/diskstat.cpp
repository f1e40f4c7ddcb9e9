// Module DISKSTAT: the space figures of a drive, with its total clusters.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

// DISKSTAT drive$, free_clusters%, total_clusters%, bytes_per_sector%, sectors_per_cluster%
// Sectors per cluster is -1 for an invalid drive, as DOS gives it.
void DISKSTAT(frame::CallContext& call) {
    const auto r = files::free_space(call, 1);
    call.result(2, r.bx);
    call.result(3, r.dx);
    call.result(4, r.cx);
    call.result(5, r.ax);
}

}  // namespace qbcall::routines
