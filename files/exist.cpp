// Module EXIST: whether a file can be opened for reading.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;

// EXIST name$, result%
// -1 when DOS opens the file (the handle is closed at once), else 0: a
// missing file, a directory and a file DOS refuses all give 0.
void EXIST(frame::CallContext& call) {
    const auto r = open_named(call, 1, open_mode::read_only);
    if (r.carry) {
        call.result(2, 0);
        return;
    }
    close_handle(call, r.ax);
    call.result(2, -1);
}

}  // namespace qbcall::routines
