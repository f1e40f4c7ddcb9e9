// Module GETSUB: the current directory of the current drive.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;

namespace {
constexpr std::uint16_t directory_room = 64;
}

// GETSUB path$, length%
// DOS writes the directory over the string's text (no drive, no leading
// backslash, a CHR$(0) after it; the root is empty), so the string must hold
// 64 characters. The length is the count before the first CHR$(0) among the
// first 64 bytes, read through ES as the machine code scans it; 63 if none.
void GETSUB(frame::CallContext& call) {
    auto r = call.service_registers();
    const std::uint16_t text = call.string(1).text_offset();
    r.si = text;
    r.set_dl(0);
    dos(call, r, dos_fn::current_directory);
    const std::uint16_t es = call.service_registers().es;
    std::uint16_t length = directory_room - 1;
    for (std::uint16_t i = 0; i < directory_room; ++i)
        if (call.memory().read8(es, static_cast<std::uint16_t>(text + i)) == 0) {
            length = i;
            break;
        }
    call.result(2, length);
}

}  // namespace qbcall::routines
