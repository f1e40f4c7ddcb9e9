// The text of a string as host spans, for the routines whose work does not
// depend on what they have already written.
//
// A string's text is contiguous in the model unless it wraps from offset
// FFFFh to 0000h of its segment (or past the top of the 1 MiB). The walk hands
// over one span per contiguous piece, in text order, so a routine can work at
// memory speed and still see exactly the bytes the wrapping accessors would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "frame/call_context.hpp"
#include "machine/memory.hpp"

namespace qbcall::text {

template <class Memory, class Visit>
void for_each_run(Memory& memory, std::uint16_t segment, std::uint16_t offset, std::size_t count,
                  Visit&& visit) {
    while (count > 0) {
        const auto piece = memory.run(segment, offset, count);
        if (piece.empty()) {
            // A byte of the video window: read through the device, and
            // written back through it when the walk may change it.
            std::uint8_t byte[1] = {memory.read8(segment, offset)};
            if constexpr (std::is_const_v<Memory>) {
                visit(std::span<const std::uint8_t>(byte));
            } else {
                visit(std::span<std::uint8_t>(byte));
                memory.write8(segment, offset, byte[0]);
            }
            --count;
            offset = static_cast<std::uint16_t>(offset + 1);
            continue;
        }
        visit(piece);
        count -= piece.size();
        offset = static_cast<std::uint16_t>(offset + piece.size());
    }
}

// The same walks over a string argument's text: read_runs hands over
// read-only spans, write_runs spans the routine may change in place.
template <class Visit>
void read_runs(frame::CallContext& call, const frame::StringArg& text, Visit&& visit) {
    for_each_run(std::as_const(call.memory()), call.data_segment(), text.text_offset(), text.length(), visit);
}
template <class Visit>
void write_runs(frame::CallContext& call, const frame::StringArg& text, Visit&& visit) {
    for_each_run(call.memory(), call.data_segment(), text.text_offset(), text.length(), visit);
}

}  // namespace qbcall::text
