// Module GETFTIME: a file's time, by name, as hour, minute and even second.
#include "files/dos_call.hpp"
#include "files/routines.hpp"

namespace qbcall::routines {

using namespace files;

// GETFTIME name$, hour%, minute%, second%   (written hour, second, minute)
// A file that fails to open gives hour -1, and nothing else is written.
void GETFTIME(frame::CallContext& call) {
    const auto r = open_named(call, 1, open_mode::read_only);
    if (r.carry) {
        call.result(2, -1);
        return;
    }
    const std::uint16_t time = get_stamp(call, r.ax).time;
    call.result(2, time >> 11);
    call.result(4, (time & 0x1F) * 2);
    call.result(3, (time >> 5) & 0x3F);
    close_handle(call, r.ax);
}

}  // namespace qbcall::routines
