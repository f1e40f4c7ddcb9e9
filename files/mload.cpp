// Module MLOAD: loads a memory-image file (a 7-byte header, then the bytes)
// to the address its header names, 1024 bytes at a time through the module's
// buffer in the library's data area. It reports nothing; whatever was loaded
// before a failure stays in memory.
//
//   offset 0  FDh marker     1  segment     3  offset     5  length (0 loads nothing)
#include <algorithm>

#include "files/dos_call.hpp"
#include "frame/call_context.hpp"

namespace qbcall::routines {

using namespace files;
namespace area = frame::library_area;

namespace {

constexpr std::uint16_t block_bytes = 1024;
constexpr std::uint16_t header_bytes = 7;
constexpr std::uint8_t image_marker = 0xFD;

machine::Registers read_block(frame::CallContext& call, std::uint16_t handle, std::uint16_t count) {
    return buffer_transfer(call, dos_fn::read, handle, area::load_buffer, count);
}

void load(frame::CallContext& call, std::uint16_t handle) {
    auto& memory = call.memory();
    const auto header = read_block(call, handle, header_bytes);
    if (header.carry || header.ax < header_bytes) return;
    auto at = [](unsigned i) { return static_cast<std::uint16_t>(area::load_buffer + i); };
    if (memory.read8(library_segment, at(0)) != image_marker) return;
    const std::uint16_t segment = memory.read16(library_segment, at(1));
    std::uint16_t offset = memory.read16(library_segment, at(3));
    std::uint16_t left = memory.read16(library_segment, at(5));
    while (left != 0) {
        const auto r = read_block(call, handle, block_bytes);
        if (r.carry || r.ax == 0) return;
        const auto count = std::min(r.ax, left);
        // Ascending, byte by byte, the offset wrapping within its segment as
        // a 16-bit index does.
        for (std::uint16_t i = 0; i < count; ++i, ++offset)
            memory.write8(segment, offset, memory.read8(library_segment, at(i)));
        left = static_cast<std::uint16_t>(left - count);
    }
}

}  // namespace

// MLOAD file$
void MLOAD(frame::CallContext& call) {
    const auto opened = open_named(call, 1, open_mode::read_only);
    if (opened.carry) return;
    load(call, opened.ax);
    close_handle(call, opened.ax);
}

}  // namespace qbcall::routines
