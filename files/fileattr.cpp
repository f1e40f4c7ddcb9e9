// Module FILEATTR: a file's DOS attribute word, read and set by name.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;

namespace {
// What GETFATTR stores when DOS cannot give the attribute. No attribute word
// DOS returns has a bit of its high byte set, so -1 cannot be mistaken for a
// file: 0 would read as an ordinary file that exists, and the error code (2
// or 3) as a hidden or read-only hidden one.
constexpr int no_attribute = -1;
}  // namespace

// GETFATTR name$, attribute%
void GETFATTR(frame::CallContext& call) {
    auto r = named(call, 1);
    r.set_al(0);
    dos(call, r, dos_fn::attributes);
    call.result(2, r.carry ? no_attribute : r.cx);
}

// SETFATTR name$, attribute%
// Failures (a missing file, an attribute DOS refuses) go unreported.
void SETFATTR(frame::CallContext& call) {
    auto r = named(call, 1);
    r.set_al(1);
    r.cx = call.unsigned_value(2);
    dos(call, r, dos_fn::attributes);
}

}  // namespace qbcall::routines
