// Module COPYFILE: copies one file to another name in 4096-byte blocks
// through the module's buffer in the library's data area, and gives the copy
// the source's time stamp. Every handle it opens is closed on every path.
#include <optional>

#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;
namespace area = frame::library_area;

namespace {

constexpr std::uint16_t block_bytes = 4096;
constexpr std::uint16_t true_name_bytes = 128;

// Asks DOS for the true name of argument k's name, into the library's
// buffer at `at`. False when DOS cannot name it.
bool true_name(frame::CallContext& call, unsigned k, std::uint16_t at) {
    auto r = call.service_registers();
    r.si = call.dos_name(k);
    r.es = library_segment;
    r.di = at;
    dos(call, r, dos_fn::true_name);
    return !r.carry;
}

// True when both names come to the same file. A device (X:/NAME) is no
// file, and copying one device to itself loses nothing.
bool same_file(frame::CallContext& call) {
    const std::uint16_t source = area::true_names;
    const auto destination = static_cast<std::uint16_t>(area::true_names + true_name_bytes);
    if (!true_name(call, 1, source) || !true_name(call, 2, destination)) return false;
    const auto& memory = call.memory();
    if (memory.read8(library_segment, static_cast<std::uint16_t>(source + 2)) == '/') return false;
    for (std::uint16_t i = 0; i < true_name_bytes; ++i) {
        const auto a = memory.read8(library_segment, static_cast<std::uint16_t>(source + i));
        if (a != memory.read8(library_segment, static_cast<std::uint16_t>(destination + i))) return false;
        if (a == 0) return true;
    }
    return true;
}

}  // namespace

// COPYFILE source$, destination$, status%
// Status: 0 copied; the DOS error when the source cannot be opened; -1 for
// every failure after that. A failed copy leaves what was written so far in
// the destination, with the stamp DOS gave it.
void COPYFILE(frame::CallContext& call) {
    auto& memory = call.memory();
    const auto opened = open_named(call, 1, open_mode::read_only);
    if (opened.carry) {
        call.result(3, opened.ax);
        return;
    }
    const std::uint16_t source = opened.ax;
    const Stamp stamp = get_stamp(call, source);
    memory.write16(library_segment, area::copy_stamp, stamp.time);
    memory.write16(library_segment, static_cast<std::uint16_t>(area::copy_stamp + 2), stamp.date);

    auto give_up = [&](std::optional<std::uint16_t> destination) {
        if (destination) close_handle(call, *destination);
        close_handle(call, source);
        call.result(3, -1);
    };

    // Creating the destination empties it. Were it the source under another
    // name, the data would be gone before the first block was read.
    if (same_file(call)) return give_up(std::nullopt);

    auto created = named(call, 2);
    created.cx = 0;
    dos(call, created, dos_fn::create);
    if (created.carry) return give_up(std::nullopt);
    const std::uint16_t destination = created.ax;

    for (;;) {
        const auto read = buffer_transfer(call, dos_fn::read, source, area::copy_buffer, block_bytes);
        if (read.carry) return give_up(destination);
        const std::uint16_t got = read.ax;
        if (got == 0) break;
        const auto written = buffer_transfer(call, dos_fn::write, destination, area::copy_buffer, got);
        if (written.carry || written.ax != got) return give_up(destination);  // a full disk writes fewer
        if (got < block_bytes) break;
    }

    close_handle(call, source);
    auto r = call.service_registers();
    r.bx = destination;
    r.set_al(1);
    r.cx = memory.read16(library_segment, area::copy_stamp);
    r.dx = memory.read16(library_segment, static_cast<std::uint16_t>(area::copy_stamp + 2));
    dos(call, r, dos_fn::file_stamp);
    close_handle(call, destination);
    call.result(3, 0);
}

}  // namespace qbcall::routines
