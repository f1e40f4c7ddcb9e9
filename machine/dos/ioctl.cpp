// Function 44h, I/O control for devices, on the modelled handles.
//
// AL 00h gives a handle's device information in DX: for a device bit 7 set
// with CON's standard input and output bits (80D3h), NUL's bit (8084h), or
// 80C0h for the printer and serial ports; for a file the current drive in
// bits 0-5 and bit 6 while nothing has been written through the handle.
// AL 01h sets a device's bits (DH must be 0; a file is "invalid function").
// AL 02h and 03h read and write a device's control strings, which none of
// the modelled devices takes (bit 14 of their attribute word is clear):
// "invalid function". AL 06h and 07h give the input and output status in
// AL: FFh ready, 00h for a file at its end. Other subfunctions are
// "invalid function"; a handle not open, "invalid handle".
#include "machine/dos/dos.hpp"
#include "machine/dos/errors.hpp"
#include "machine/dos/kernel.hpp"

namespace qbcall::machine::dos {

namespace {

void ioctl_fail(Registers& r, std::uint16_t code) {
    r.ax = code;
    r.carry = true;
}

std::uint16_t device_information(const OpenFile& f, std::uint8_t drive) {
    switch (f.device) {
    case Device::none:
        return static_cast<std::uint16_t>((drive & 0x3F) | (f.written ? 0 : 0x40));
    case Device::con:
        return 0x80D3;
    case Device::nul:
        return 0x8084;
    default:
        return 0x80C0;
    }
}

}  // namespace

void Dos::ioctl(Registers& r) {
    OpenFile* f = kernel_.handles().get(r.bx);
    if (f == nullptr) return ioctl_fail(r, error::invalid_handle);
    switch (r.al()) {
    case 0x00:
        r.dx = device_information(*f, kernel_.current_drive());
        r.ax = r.dx;
        r.carry = false;
        return;
    case 0x01:
        if (f->device == Device::none || r.dh() != 0) return ioctl_fail(r, error::invalid_function);
        r.carry = false;
        return;
    case 0x06:
        if (f->device == Device::none) {
            // The length is where a seek to the end lands; the pointer goes back.
            const std::uint32_t at = f->position;
            const auto end = kernel_.seek(r.bx, 2, 0);
            (void)kernel_.seek(r.bx, 0, at);
            r.set_al(end && at >= *end ? 0x00 : 0xFF);
        } else {
            r.set_al(0xFF);
        }
        r.carry = false;
        return;
    case 0x07:
        r.set_al(0xFF);
        r.carry = false;
        return;
    default:
        return ioctl_fail(r, error::invalid_function);
    }
}

}  // namespace qbcall::machine::dos
