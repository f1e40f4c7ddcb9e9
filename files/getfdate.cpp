// Module GETFDATE: a file's date, by name, as month, day and four-digit year.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;

// GETFDATE name$, month%, day%, year%   (written day, year, month)
// A file that fails to open gives month -1, and day and year stay as they were.
void GETFDATE(frame::CallContext& call) {
    const auto handle = open_or_mark(call, open_mode::read_only);
    if (!handle) return;
    const std::uint16_t date = get_stamp(call, *handle).date;
    call.result(3, date & 0x1F);
    call.result(4, (date >> 9) + 1980);
    call.result(2, (date >> 5) & 0x0F);
    close_handle(call, *handle);
}

}  // namespace qbcall::routines
