/*
 * Provides the storage behind the 1 MiB and the block transfers over it. Each transfer loops over
 * run(), handling the longest plain piece at once and then asking again from the advanced offset;
 * where an attached device leaves no such piece, one byte goes through the accessors instead.
 */
#include "machine/memory.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace qbcall::machine {

Memory::Memory() : bytes_(static_cast<std::uint8_t*>(std::calloc(memory_size, 1)), Free{true}) {
    if (!bytes_) throw std::bad_alloc();
}

Memory::Memory(std::uint8_t* storage) : bytes_(storage, Free{false}) {
    if (!bytes_) throw std::bad_alloc();
    std::memset(bytes_.get(), 0, memory_size);
}

void Memory::read_block(std::uint16_t segment, std::uint16_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        const auto chunk = run(segment, offset, out.size() - done);
        // Since bytes are still wanted here, only an attached window gives an empty run, so each
        // pass advances.
        if (chunk.empty()) {  // a byte of the video window
            out[done++] = read8(segment, offset++);
            continue;
        }
        std::memcpy(out.data() + done, chunk.data(), chunk.size());
        done += chunk.size();
        // The cast wraps within the segment: 24 bytes from FFF0h are 16 there, then 8 from 0000h.
        offset = static_cast<std::uint16_t>(offset + chunk.size());
    }
}

void Memory::write_block(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> in) {
    std::size_t done = 0;
    while (done < in.size()) {
        auto chunk = run(segment, offset, in.size() - done);
        if (chunk.empty()) {
            write8(segment, offset++, in[done++]);
            continue;
        }
        std::memcpy(chunk.data(), in.data() + done, chunk.size());
        done += chunk.size();
        offset = static_cast<std::uint16_t>(offset + chunk.size());
    }
}

void Memory::fill(std::uint16_t segment, std::uint16_t offset, std::size_t count, std::uint8_t value) {
    std::size_t done = 0;
    while (done < count) {
        auto chunk = run(segment, offset, count - done);
        // With a window attached, filling 32 bytes at 9FFF:0000 sets 16 directly, then 16 singly.
        if (chunk.empty()) {
            write8(segment, offset++, value);
            ++done;
            continue;
        }
        std::fill(chunk.begin(), chunk.end(), value);
        done += chunk.size();
        offset = static_cast<std::uint16_t>(offset + chunk.size());
    }
}

}  // namespace qbcall::machine
