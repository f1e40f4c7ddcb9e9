// Module GETFTIME: a file's time, by name, as hour, minute and even second.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;

// GETFTIME name$, hour%, minute%, second%   (written hour, second, minute)
// A file that fails to open gives hour -1, and nothing else is written.
void GETFTIME(frame::CallContext& call) {
    const auto handle = open_or_mark(call, open_mode::read_only);
    if (!handle) return;
    const std::uint16_t time = get_stamp(call, *handle).time;
    call.result(2, time >> 11);
    call.result(4, (time & 0x1F) * 2);
    call.result(3, (time >> 5) & 0x3F);
    close_handle(call, *handle);
}

}  // namespace qbcall::routines
