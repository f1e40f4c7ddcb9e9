// What the file modules share: the DOS functions they call through
// interrupt 21h, and the few register loads every one of them makes.
//
// Each routine works as the real code does: it loads registers, raises
// interrupt 21h through the machine and reads AX and the carry flag back.
// Names are handed to DOS as DS:DX at the text of the caller's string, so
// DOS reads them up to their CHR$(0) with the offset wrapping in the
// caller's segment.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/call_context.hpp"
#include "frame/module_data.hpp"
#include "machine/dos/functions.hpp"
#include "machine/memory_map.hpp"

namespace qbcall::files {

namespace dos_fn = machine::dos::function;

// Open modes: access in bits 0-1, sharing in bits 4-6; 0 is read only in
// compatibility mode, 1 write only.
namespace open_mode {
inline constexpr std::uint8_t read_only = 0x00;
inline constexpr std::uint8_t write_only = 0x01;
}  // namespace open_mode

// The library's own segment, where the module buffers DOS reads and writes lie.
inline constexpr std::uint16_t library_segment = machine::memory_map::library_segment;

// Raises interrupt 21h with AH = function and the rest of r as loaded.
inline machine::Registers& dos(frame::CallContext& call, machine::Registers& r, std::uint8_t function) {
    r.set_ah(function);
    call.interrupt(machine::dos::interrupt_vector, r);
    return r;
}

// Registers with DS:DX at the text of argument k, a DOS name.
inline machine::Registers named(frame::CallContext& call, unsigned k) {
    auto r = call.service_registers();
    r.dx = call.dos_name(k);
    return r;
}

// Opens the name of argument k; carry set and AX = error, or AX = handle.
inline machine::Registers open_named(frame::CallContext& call, unsigned k, std::uint8_t mode) {
    auto r = named(call, k);
    r.set_al(mode);
    return dos(call, r, dos_fn::open);
}

inline void close_handle(frame::CallContext& call, std::uint16_t handle) {
    auto r = call.service_registers();
    r.bx = handle;
    dos(call, r, dos_fn::close);
}

// Opens the name of argument 1 for the stamp routines; a failure puts the
// marker -1 into argument 2 and gives nothing.
inline std::optional<std::uint16_t> open_or_mark(frame::CallContext& call, std::uint8_t mode) {
    const auto r = open_named(call, 1, mode);
    if (r.carry) {
        call.result(2, -1);
        return std::nullopt;
    }
    return r.ax;
}

// One block between a handle and a module buffer in the library's segment.
inline machine::Registers buffer_transfer(frame::CallContext& call, std::uint8_t function,
                                          std::uint16_t handle, std::uint16_t buffer, std::uint16_t count) {
    auto r = call.service_registers();
    r.ds = library_segment;
    r.dx = buffer;
    r.bx = handle;
    r.cx = count;
    return dos(call, r, function);
}

// The time and date words of an open file (function 57h, get); a failure
// leaves both 0.
struct Stamp {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};
inline Stamp get_stamp(frame::CallContext& call, std::uint16_t handle) {
    auto r = call.service_registers();
    r.bx = handle;
    r.set_al(0);
    dos(call, r, dos_fn::file_stamp);
    if (r.carry) return {};
    return {r.cx, r.dx};
}

// MAKESUB, DELSUB and SETSUB: one directory function on the path of
// argument 1; argument 2 gets the carry flag, 0 done or 1 refused (not the
// DOS error code).
inline void directory_call(frame::CallContext& call, std::uint8_t function) {
    auto r = named(call, 1);
    dos(call, r, function);
    call.result(2, r.carry ? 1 : 0);
}

// The drive's space figures (function 36h); DL = 0 is the current drive, 1 A.
inline machine::Registers free_space(frame::CallContext& call, unsigned drive_k) {
    auto r = call.service_registers();
    r.set_dl(static_cast<std::uint8_t>(call.first_char(drive_k) & 0x1F));
    return dos(call, r, dos_fn::free_space);
}

// Function 0Eh's number for a drive letter: its low five bits less one,
// so that A and a are both drive 0.
inline void select_drive_letter(frame::CallContext& call, std::uint8_t letter) {
    auto r = call.service_registers();
    r.set_dl(static_cast<std::uint8_t>((letter & 0x1F) - 1));
    dos(call, r, dos_fn::select_disk);
}

}  // namespace qbcall::files
