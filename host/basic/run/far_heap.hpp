// The far heap of a BASIC program: the blocks of conventional memory its
// dynamic numeric arrays live in, one DOS block (interrupt 21h's arena) for
// each, so a program's own DOS calls and the library's routines see them as
// DOS sees them. SETMEM sets how much of DOS's free memory the heap may
// hold; what it does not hold stays free for DOS. Every block goes back to
// DOS when the run ends.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/dos/memory_arena.hpp"

namespace qbcall::host::basic {

class FarHeap {
public:
    explicit FarHeap(machine::dos::MemoryArena& arena) : arena_(&arena) {}
    ~FarHeap() { release_all(); }
    FarHeap(const FarHeap&) = delete;
    FarHeap& operator=(const FarHeap&) = delete;

    // The segment of a zeroed block of at least `bytes` (at most 64 KiB);
    // "Out of memory" (7) when DOS has no such block or SETMEM's size would
    // be passed.
    std::uint16_t allocate(std::uint32_t bytes);
    void free(std::uint16_t segment);
    void release_all();

    // FRE(-1): the largest array that can be made now, in bytes.
    std::uint32_t largest() const;
    // The heap's size: what it holds and what it may still take.
    std::uint32_t size() const;
    // SETMEM(n): grows (n > 0) or shrinks the heap's size by n bytes, never
    // below what it holds nor past what DOS has free; the new size.
    std::uint32_t change_size(std::int32_t n);

private:
    std::uint32_t available() const;  // bytes DOS could still give

    machine::dos::MemoryArena* arena_;
    std::vector<std::uint16_t> blocks_;
    std::vector<std::uint32_t> block_bytes_;
    std::uint32_t held_ = 0;            // bytes of the blocks, in whole paragraphs
    std::uint32_t limit_ = 0xFFFFFFFF;  // SETMEM's size; no limit until it is called
};

}  // namespace qbcall::host::basic
