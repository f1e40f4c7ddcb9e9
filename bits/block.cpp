// Module BLOCK: copy bytes between any two places of the 1 MiB.
#include <algorithm>
#include <cstring>
#include <span>

#include "frame/call_context.hpp"

namespace qbcall::routines {

namespace {

// The n bytes from seg:first on as one host span, or an empty span when they
// are not contiguous (the offset wraps, or the 1 MiB does).
std::span<std::uint8_t> whole_block(machine::Memory& mem, std::uint16_t segment, std::uint16_t first,
                                    std::size_t n) {
    const auto run = mem.run(segment, first, n);
    return run.size() == n ? run : std::span<std::uint8_t>{};
}

bool apart(std::span<std::uint8_t> a, std::span<std::uint8_t> b) {
    return a.data() + a.size() <= b.data() || b.data() + b.size() <= a.data();
}

// An ascending byte copy onto a destination k bytes above its source, k < n,
// reads back bytes it has just written: byte i of the destination ends up as
// source byte i mod k. That is one copy of the first k source bytes (clear of
// their destination), then copies of what is already in place, each twice as
// long as the last, so every run stays a whole number of k-byte repeats.
void repeat_up(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
    const auto k = static_cast<std::size_t>(dst - src);
    std::memcpy(dst, src, k);
    for (std::size_t done = k; done < n;) {
        const std::size_t len = std::min(done, n - done);
        std::memcpy(dst + done, dst, len);
        done += len;
    }
}

// The same going down, the destination k bytes below the source: counting
// from the top, byte i of the destination ends up as the source's top byte
// i mod k.
void repeat_down(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) {
    const auto k = static_cast<std::size_t>(src - dst);
    std::memcpy(dst + n - k, src + n - k, k);
    for (std::size_t done = k; done < n;) {
        const std::size_t len = std::min(done, n - done);
        std::memcpy(dst + n - done - len, dst + n - len, len);
        done += len;
    }
}

// Ascending: byte i goes from src+i to dst+i, lowest first.
void copy_up(machine::Memory& mem, std::uint16_t src_seg, std::uint16_t src, std::uint16_t dst_seg,
             std::uint16_t dst, std::uint16_t count) {
    const auto from = whole_block(mem, src_seg, src, count);
    const auto to = whole_block(mem, dst_seg, dst, count);
    if (!from.empty() && !to.empty()) {
        // With the destination at or below the source, or clear of it, no
        // byte is overwritten before it is read: one block move does it.
        if (to.data() <= from.data() || apart(from, to)) {
            std::memmove(to.data(), from.data(), count);
        } else {
            repeat_up(from.data(), to.data(), count);
        }
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        mem.write8(dst_seg, dst, mem.read8(src_seg, src));
        src = static_cast<std::uint16_t>(src + 1);
        dst = static_cast<std::uint16_t>(dst + 1);
    }
}

// Descending: the offsets name the last bytes; byte i goes from src-i to
// dst-i, highest first.
void copy_down(machine::Memory& mem, std::uint16_t src_seg, std::uint16_t src, std::uint16_t dst_seg,
               std::uint16_t dst, std::uint16_t count) {
    const std::uint16_t back = static_cast<std::uint16_t>(count - 1);
    if (src >= back && dst >= back) {
        const auto from = whole_block(mem, src_seg, static_cast<std::uint16_t>(src - back), count);
        const auto to = whole_block(mem, dst_seg, static_cast<std::uint16_t>(dst - back), count);
        if (!from.empty() && !to.empty()) {
            if (to.data() >= from.data() || apart(from, to)) {
                std::memmove(to.data(), from.data(), count);
            } else {
                repeat_down(from.data(), to.data(), count);
            }
            return;
        }
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        mem.write8(dst_seg, dst, mem.read8(src_seg, src));
        src = static_cast<std::uint16_t>(src - 1);
        dst = static_cast<std::uint16_t>(dst - 1);
    }
}

}  // namespace

// BLOCKMOVE fromseg%, fromoff%, toseg%, tooff%, count%, direction%
// Byte by byte, each read just before it is written, so overlapping blocks
// come out as such a copy does: in the wrong direction the leading source
// bytes repeat through the destination. Direction 0 ascends, any other value
// descends from the given (last) bytes. Offsets wrap within their segments.
void BLOCKMOVE(frame::CallContext& call) {
    const std::uint16_t src_seg = call.segment(1);
    const std::uint16_t src = call.unsigned_value(2);
    const std::uint16_t dst_seg = call.segment(3);
    const std::uint16_t dst = call.unsigned_value(4);
    const std::uint16_t count = call.unsigned_value(5);
    const bool ascending = call.value(6) == 0;
    if (count == 0) return;
    if (ascending)
        copy_up(call.memory(), src_seg, src, dst_seg, dst, count);
    else
        copy_down(call.memory(), src_seg, src, dst_seg, dst, count);
}

}  // namespace qbcall::routines
