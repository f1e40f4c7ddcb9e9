// DOS's memory arena: the free conventional memory above the program, from
// segment 4000h to A000h (its first header in the paragraph at 3FFFh), as a chain of memory control blocks in
// the modelled memory, served by interrupt 21h functions 48h (allocate), 49h (free) and 4Ah (resize).
//
// Each block is a 16-byte header in the paragraph before it: 'M' (or 'Z' for
// the last block), the owner's PSP segment (0 when free), the block's size in
// paragraphs, and 11 bytes unused here. The chain lives in memory a program
// can write, so every walk checks each header and its bounds: a spoilt chain
// gives DOS error 7 and is never followed outside the arena.
#pragma once

#include <cstdint>

#include "machine/dos/result.hpp"
#include "machine/memory.hpp"

namespace qbcall::machine::dos {

namespace error {
inline constexpr std::uint16_t arena_trashed = 0x07;
inline constexpr std::uint16_t insufficient_memory = 0x08;
inline constexpr std::uint16_t invalid_block = 0x09;
}  // namespace error

class MemoryArena {
public:
    MemoryArena(Memory& memory, std::uint16_t first, std::uint16_t end, std::uint16_t owner);

    // The arena as one free block again (what a machine starts with).
    void reset();

    // The segment of a new block of `paragraphs`, first fit; error 8 when no
    // free block is large enough (largest_free() then says the most there is).
    Result<std::uint16_t> allocate(std::uint16_t paragraphs);
    // `segment` is a block's first paragraph, as allocate() gave it.
    Status free(std::uint16_t segment);
    // Grows or shrinks a block where it lies; error 8 when the free block
    // after it is too small, and `largest` says what the block could be.
    Status resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t& largest);
    // The largest free block in paragraphs (0 when the chain is spoilt).
    std::uint16_t largest_free() const;

    Memory& memory() const { return *memory_; }
    std::uint16_t first() const { return first_; }
    std::uint16_t end() const { return end_; }

private:
    struct Header {
        std::uint16_t at;  // segment of the header
        bool last;
        std::uint16_t owner;
        std::uint16_t size;
    };
    bool read(std::uint16_t at, Header& h) const;
    void write(const Header& h);
    // The header of the block at `segment`; false when there is none.
    bool find(std::uint16_t segment, Header& h, bool& trashed) const;
    // Joins free blocks that follow one another.
    void merge_free();

    Memory* memory_;
    std::uint16_t first_;  // segment of the first header
    std::uint16_t end_;    // first segment past the arena
    std::uint16_t owner_;  // the PSP that owns what is allocated
};

}  // namespace qbcall::machine::dos
