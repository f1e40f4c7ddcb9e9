// Module FILECTRL: DOS file handles for a BASIC program. Each routine is one
// DOS call fed from the caller's variables; handles, pointers and the limit
// on open files belong to DOS.
#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;

namespace {

// Handle, then status: the handle and 0, or 0 and the DOS error.
void report_handle(frame::CallContext& call, const machine::Registers& r, unsigned handle_k) {
    call.result(handle_k, r.carry ? 0 : r.ax);
    call.result(handle_k + 1, r.carry ? r.ax : 0);
}

// FREAD and FWRITE: one transfer between the file and the caller's buffer.
void transfer(frame::CallContext& call, std::uint8_t function) {
    auto r = call.service_registers();
    r.bx = call.unsigned_value(1);
    r.dx = call.buffer(2);
    r.cx = call.unsigned_value(3);
    const std::uint16_t asked = r.cx;
    dos(call, r, function);
    if (r.carry) {
        call.result(4, 0);
        call.result(5, r.ax);
        return;
    }
    call.result(4, r.ax);
    call.result(5, r.ax == asked ? 0 : -1);
}

void move_pointer(frame::CallContext& call, std::uint8_t method, std::uint32_t offset) {
    auto r = call.service_registers();
    r.bx = call.unsigned_value(1);
    r.set_al(method);
    r.cx = static_cast<std::uint16_t>(offset >> 16);
    r.dx = static_cast<std::uint16_t>(offset);
    dos(call, r, dos_fn::move_pointer);
}

}  // namespace

// FCREATE name$, attribute%, handle%, status%
void FCREATE(frame::CallContext& call) {
    auto r = named(call, 1);
    r.cx = call.unsigned_value(2);
    dos(call, r, dos_fn::create);
    report_handle(call, r, 3);
}

// FOPEN name$, access%, sharing%, handle%, status%
// The mode byte is sharing * 16 + access; higher bits of both are dropped.
void FOPEN(frame::CallContext& call) {
    const auto access = static_cast<std::uint8_t>(call.low_byte(2) & 0x03);
    const auto sharing = static_cast<std::uint8_t>(call.low_byte(3) & 0x07);
    const auto r = open_named(call, 1, static_cast<std::uint8_t>(sharing << 4 | access));
    report_handle(call, r, 4);
}

// FREAD handle%, buffer%, count%, got%, status%
void FREAD(frame::CallContext& call) {
    transfer(call, dos_fn::read);
}

// FWRITE handle%, buffer%, count%, put%, status%
void FWRITE(frame::CallContext& call) {
    transfer(call, dos_fn::write);
}

// FSETREC handle%, length%, record%
// (record - 1) on 16 bits, so record 0 is 65535; the product of the two
// unsigned words always fits 32 bits.
void FSETREC(frame::CallContext& call) {
    const auto index = static_cast<std::uint16_t>(call.unsigned_value(3) - 1);
    move_pointer(call, 0, std::uint32_t{index} * call.unsigned_value(2));
}

// FSETEND handle%
void FSETEND(frame::CallContext& call) {
    move_pointer(call, 2, 0);
}

// FCLOSE handle%
void FCLOSE(frame::CallContext& call) {
    close_handle(call, call.unsigned_value(1));
}

}  // namespace qbcall::routines
