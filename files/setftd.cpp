// Module SETFTD: sets a file's time stamp from separate numbers.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;

// SETFTD name$, month%, day%, year%, hour%, minute%, second%
// The file is opened write-only, which changes neither contents nor size; a
// file that fails to open (a read-only one among them) gives month -1. The
// parts are ORed together without range tests, as the stamp words are built
// on the machine: a part out of range sets bits of the field above it.
void SETFTD(frame::CallContext& call) {
    const auto handle = open_or_mark(call, open_mode::write_only);
    if (!handle) return;
    const std::int16_t year = call.value(4);
    const auto field =
        static_cast<std::uint16_t>(year >= 1980 ? year - 1980 : year - 80);  // 80-99 are 1980-1999
    const auto date = static_cast<std::uint16_t>(static_cast<std::uint16_t>(field * 512) |
                                                 static_cast<std::uint16_t>(call.unsigned_value(2) * 32) |
                                                 call.unsigned_value(3));
    const auto time = static_cast<std::uint16_t>(static_cast<std::uint16_t>(call.unsigned_value(5) * 2048) |
                                                 static_cast<std::uint16_t>(call.unsigned_value(6) * 32) |
                                                 (call.unsigned_value(7) >> 1));
    auto r = call.service_registers();
    r.bx = *handle;
    r.set_al(1);
    r.cx = time;
    r.dx = date;
    dos(call, r, dos_fn::file_stamp);
    close_handle(call, *handle);
}

}  // namespace qbcall::routines
