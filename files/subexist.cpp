// Module SUBEXIST: whether a directory exists, found by trying to make it
// current and then putting everything back.
//
// The saved place lies in the library's area: the drive that was current on
// entry, then a backslash just before the 64 bytes DOS gives for the current
// directory of the drive under test, so that the two together are that
// directory's absolute path.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;

namespace {
constexpr std::uint16_t saved_drive = frame::library_area::saved_place;
constexpr std::uint16_t saved_path = saved_drive + 1;  // the backslash, then the directory
}  // namespace

// SUBEXIST path$, result%   (-1 exists, 0 not)
// A path of 3 characters or more with a colon second names its drive; the
// drive is selected for the test without checking that DOS took it.
void SUBEXIST(frame::CallContext& call) {
    auto& memory = call.memory();
    auto r = call.service_registers();
    dos(call, r, dos_fn::current_disk);
    memory.write8(library_segment, saved_drive, r.al());

    const auto path = call.string(1);
    std::uint16_t rest = path.text_offset();
    if (path.length() >= 3 && path[1] == ':') {
        select_drive_letter(call, path[0]);
        rest = static_cast<std::uint16_t>(rest + 2);
    }

    memory.write8(library_segment, saved_path, '\\');
    r = call.service_registers();
    r.ds = library_segment;
    r.si = static_cast<std::uint16_t>(saved_path + 1);
    r.set_dl(0);
    dos(call, r, dos_fn::current_directory);

    r = call.service_registers();
    r.dx = rest;
    dos(call, r, dos_fn::change_directory);
    const int exists = r.carry ? 0 : -1;

    r = call.service_registers();
    r.ds = library_segment;
    r.dx = saved_path;
    dos(call, r, dos_fn::change_directory);
    r = call.service_registers();
    r.set_dl(memory.read8(library_segment, saved_drive));
    dos(call, r, dos_fn::select_disk);
    call.result(2, exists);
}

}  // namespace qbcall::routines
