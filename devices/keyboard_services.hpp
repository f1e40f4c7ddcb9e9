// The BIOS keyboard service as the keyboard modules call it: interrupt 16h,
// function 00h (wait for a key and take it) and 01h (is one waiting?).
#pragma once

#include <cstdint>
#include <optional>

#include "frame/call_context.hpp"

namespace qbcall::devices {

inline constexpr std::uint8_t keyboard_interrupt = 0x16;

// Function 00h: waits for a keystroke and removes it; AL character, AH scan.
inline machine::Registers wait_for_key(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(0x00);
    call.interrupt(keyboard_interrupt, regs);
    return regs;
}

// Function 01h: true when a keystroke waits (zero flag clear); it stays put.
inline bool key_waiting(frame::CallContext& call) {
    auto regs = call.service_registers();
    regs.set_ah(0x01);
    call.interrupt(keyboard_interrupt, regs);
    return !regs.zero;
}

}  // namespace qbcall::devices
