// Module CRT: is the current video mode the monochrome text mode?
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {
constexpr std::uint8_t bios_video = 0x10;
constexpr std::uint8_t get_video_mode = 0x0F;
constexpr std::uint8_t mono_text_mode = 7;
}  // namespace

// GETCRT colour%
// Asks the BIOS for the current mode: 0 for mode 7, -1 (colour) for any other.
void GETCRT(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(get_video_mode);
    call.interrupt(bios_video, regs);
    call.result(1, regs.al() == mono_text_mode ? 0 : -1);
}

}  // namespace qbcall::routines
