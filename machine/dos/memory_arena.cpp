/*
 * Hands out, frees and resizes blocks by walking a chain of headers kept in the modelled memory
 * itself. The object holds just the arena's bounds and the owner, so each call starts again at
 * first_ and checks every header it reaches before using it. allocate() splits the first free
 * block that fits; free() and resize() locate the block with find(), rewrite its header and then
 * let merge_free() join free neighbours.
 */
#include "machine/dos/memory_arena.hpp"

namespace qbcall::machine::dos {

MemoryArena::MemoryArena(Memory& memory, std::uint16_t first, std::uint16_t end, std::uint16_t owner)
    : memory_(&memory), first_(first), end_(end), owner_(owner) {
    reset();
}

void MemoryArena::reset() {
    // The header takes one paragraph of the arena: from 3FFFh to A000h that leaves A000h - 3FFFh -
    // 1 = 6000h paragraphs.
    write(Header{first_, true, 0, static_cast<std::uint16_t>(end_ - first_ - 1)});
}

bool MemoryArena::read(std::uint16_t at, Header& h) const {
    const std::uint8_t kind = memory_->read8(at, 0);
    if (kind != 'M' && kind != 'Z') return false;
    h.at = at;
    h.last = kind == 'Z';
    h.owner = memory_->read16(at, 1);
    h.size = memory_->read16(at, 3);
    // Summed in 32 bits, because a spoilt size such as FFFFh would wrap in 16 bits and seem to end
    // inside the arena.
    const std::uint32_t next = std::uint32_t{at} + 1 + h.size;
    // A block must end inside the arena, and the last one exactly at its end.
    return next <= end_ && (!h.last || next == end_);
}

void MemoryArena::write(const Header& h) {
    memory_->write8(h.at, 0, h.last ? 'Z' : 'M');
    memory_->write16(h.at, 1, h.owner);
    memory_->write16(h.at, 3, h.size);
}

bool MemoryArena::find(std::uint16_t segment, Header& h, bool& trashed) const {
    trashed = false;
    for (std::uint16_t at = first_;;) {
        if (!read(at, h)) {
            trashed = true;
            return false;
        }
        if (static_cast<std::uint16_t>(at + 1) == segment) return true;
        if (h.last) return false;
        // The next header lies at least one paragraph higher, so the walk cannot loop. A block not
        // marked last may end exactly at end_; read() then rejects whatever stands there, since
        // its own end would pass end_.
        at = static_cast<std::uint16_t>(at + 1 + h.size);
    }
}

void MemoryArena::merge_free() {
    Header h{};
    for (std::uint16_t at = first_; read(at, h) && !h.last;) {
        Header next{};
        const auto next_at = static_cast<std::uint16_t>(at + 1 + h.size);
        if (!read(next_at, next)) return;
        if (h.owner == 0 && next.owner == 0) {
            h.size = static_cast<std::uint16_t>(h.size + 1 + next.size);
            h.last = next.last;
            write(h);
            continue;  // the joined block may join the next one too
        }
        at = next_at;
    }
}

Result<std::uint16_t> MemoryArena::allocate(std::uint16_t paragraphs) {
    Header h{};
    for (std::uint16_t at = first_;;) {
        if (!read(at, h)) return Failure{error::arena_trashed};
        if (h.owner == 0 && h.size >= paragraphs) {
            // An exact fit keeps its last flag. Otherwise the rest needs a header of its own: 10h
            // taken from 100h leaves EFh, and taking all but one paragraph leaves a free block of
            // size 0.
            if (h.size > paragraphs) {
                // The rest stays free in a block of its own after this one.
                write(Header{static_cast<std::uint16_t>(at + 1 + paragraphs), h.last, 0,
                             static_cast<std::uint16_t>(h.size - paragraphs - 1)});
                h.last = false;
            }
            h.owner = owner_;
            h.size = paragraphs;
            write(h);
            return static_cast<std::uint16_t>(at + 1);
        }
        if (h.last) return Failure{error::insufficient_memory};
        at = static_cast<std::uint16_t>(at + 1 + h.size);
    }
}

Status MemoryArena::free(std::uint16_t segment) {
    Header h{};
    bool trashed = false;
    if (!find(segment, h, trashed)) return Failure{trashed ? error::arena_trashed : error::invalid_block};
    h.owner = 0;
    write(h);
    merge_free();
    return done;
}

Status MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest) {
    Header h{};
    bool trashed = false;
    if (!find(segment, h, trashed)) return Failure{trashed ? error::arena_trashed : error::invalid_block};
    // What the block could reach: itself and a free block right after it.
    std::uint32_t room = h.size;
    Header next{};
    const auto next_at = static_cast<std::uint16_t>(h.at + 1 + h.size);
    // A spoilt header after the block counts as not free, so the block can still shrink.
    const bool next_free = !h.last && read(next_at, next) && next.owner == 0;
    if (next_free) room += 1u + next.size;
    if (paragraphs > room) {
        largest = static_cast<std::uint16_t>(room);
        return Failure{error::insufficient_memory};
    }
    const bool last = next_free ? next.last : h.last;
    // False only when paragraphs equals room. With 10h held and 0Fh free behind it, room is 20h; a
    // request for 18h leaves a free block of 20h - 18h - 1 = 7.
    if (paragraphs + 1u <= room && (paragraphs < h.size || next_free)) {
        // The rest becomes (or stays) a free block after this one.
        write(Header{static_cast<std::uint16_t>(h.at + 1 + paragraphs), last, 0,
                     static_cast<std::uint16_t>(room - paragraphs - 1)});
        h.size = paragraphs;
        h.last = false;
    } else {
        h.size = static_cast<std::uint16_t>(room);  // too little left for a header: the block takes it
        h.last = last;
    }
    write(h);
    merge_free();
    return done;
}

std::uint16_t MemoryArena::largest_free() const {
    std::uint16_t best = 0;
    Header h{};
    for (std::uint16_t at = first_;;) {
        if (!read(at, h)) return 0;
        if (h.owner == 0 && h.size > best) best = h.size;
        if (h.last) return best;
        at = static_cast<std::uint16_t>(at + 1 + h.size);
    }
}

}  // namespace qbcall::machine::dos
