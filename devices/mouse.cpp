// Module MOUSE: thin calls of the mouse driver, interrupt 33h. Positions are
// the driver's own coordinates and pass through unchanged.
#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

constexpr std::uint8_t mouse_interrupt = 0x33;

machine::Registers mouse_function(frame::CallContext& call, std::uint16_t function, std::uint16_t bx = 0,
                                  std::uint16_t cx = 0, std::uint16_t dx = 0) {
    auto regs = call.service_registers();
    regs.ax = function;
    regs.bx = bx;
    regs.cx = cx;
    regs.dx = dx;
    call.interrupt(mouse_interrupt, regs);
    return regs;
}

}  // namespace

// MMCHECK buttons%
// The driver's reset: the button count when a driver answers, else 0.
void MMCHECK(frame::CallContext& call) {
    const auto regs = mouse_function(call, 0);
    call.result(1, regs.ax == 0 ? 0 : regs.bx);
}

// MMCURSORON
void MMCURSORON(frame::CallContext& call) {
    mouse_function(call, 1);
}

// MMCURSOROFF
void MMCURSOROFF(frame::CallContext& call) {
    mouse_function(call, 2);
}

// MMGETLOC x%, y%
void MMGETLOC(frame::CallContext& call) {
    const auto regs = mouse_function(call, 3);
    call.result(1, regs.cx);
    call.result(2, regs.dx);
}

// MMSETLOC x%, y%
void MMSETLOC(frame::CallContext& call) {
    mouse_function(call, 4, 0, call.unsigned_value(1), call.unsigned_value(2));
}

// MMSETRANGE left%, top%, right%, bottom%
// The horizontal limits first (function 7), then the vertical ones (8).
void MMSETRANGE(frame::CallContext& call) {
    mouse_function(call, 7, 0, call.unsigned_value(1), call.unsigned_value(3));
    mouse_function(call, 8, 0, call.unsigned_value(2), call.unsigned_value(4));
}

// MMBUTTON left%, right%
// -1 for each button held down now, from bits 0 and 1 of the state.
void MMBUTTON(frame::CallContext& call) {
    const auto regs = mouse_function(call, 6);
    call.result(1, (regs.ax & 1) != 0 ? -1 : 0);
    call.result(2, (regs.ax & 2) != 0 ? -1 : 0);
}

// MMCLICK left%, right%
// Presses of each button since its previous inquiry; the driver starts each
// count again as it reports it.
void MMCLICK(frame::CallContext& call) {
    const auto left = mouse_function(call, 5, 0);
    const auto right = mouse_function(call, 5, 1);
    call.result(1, left.bx);
    call.result(2, right.bx);
}

}  // namespace qbcall::routines
