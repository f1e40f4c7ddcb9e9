// Module GETDOSV: the DOS version.
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {
constexpr std::uint8_t dos = 0x21;
constexpr std::uint8_t get_version = 0x30;
}  // namespace

// GETDOSV major%, minor%
// DOS function 30h: AL major, AH minor. DOS 1 answers major 0, which is
// reported as version 1.0.
void GETDOSV(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(get_version);
    call.interrupt(dos, regs);
    int major = regs.al();
    int minor = regs.ah();
    if (major == 0) {
        major = 1;
        minor = 0;
    }
    call.result(1, major);
    call.result(2, minor);
}

}  // namespace qbcall::routines
