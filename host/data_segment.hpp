// The caller's data segment (DGROUP) as a BASIC program lays it out:
//
//   0000h-003Fh  reserved (BASIC keeps its own words here)
//   0040h-       near heap: INTEGER variables, string descriptors, arrays,
//                and the temporaries of a CALL, allocated upwards
//   strings_base string space: the texts of the strings, each block headed by
//                its capacity and the offset of the descriptor that owns it
//   stack_base   the stack, up to FFFFh
//
// String texts move when the string space is compacted, and their descriptors
// follow; compaction runs only while a string is being assigned, never while
// a routine is running.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "machine/memory.hpp"

namespace qbcall::host {

// A failure of the BASIC run-time, with its BASIC error message and number.
class BasicError : public std::runtime_error {
public:
    BasicError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

struct DataSegmentLayout {
    std::uint16_t heap_base = 0x0040;
    std::uint16_t strings_base = 0x8000;
    std::uint16_t stack_base = 0xF000;
};

class DataSegment {
public:
    DataSegment(machine::Memory& memory, std::uint16_t segment, DataSegmentLayout layout = {});

    std::uint16_t segment() const { return segment_; }
    machine::Memory& memory() { return *memory_; }
    const DataSegmentLayout& layout() const { return layout_; }

    // Near heap. Allocations are word aligned and zero filled; release_to()
    // frees everything allocated after a mark, as a CALL frees its temporaries.
    std::uint16_t allocate(std::uint16_t bytes);
    std::uint16_t heap_mark() const { return heap_top_; }
    void release_to(std::uint16_t mark);

    // Words and bytes of the segment.
    std::int16_t integer(std::uint16_t offset) const {
        return static_cast<std::int16_t>(memory_->read16(segment_, offset));
    }
    void set_integer(std::uint16_t offset, std::int16_t value) {
        memory_->write16(segment_, offset, static_cast<std::uint16_t>(value));
    }

    // Strings, by the offset of their 4-byte descriptor (length, text offset).
    std::uint16_t new_descriptor();  // an empty string variable
    void assign(std::uint16_t descriptor, std::string_view text);
    std::string text(std::uint16_t descriptor) const;
    // Appends to a string whose text is the last block of the string space,
    // growing the block where it lies. False (and nothing changed) when the
    // text is elsewhere or there is no room; the caller then assigns anew.
    bool append_in_place(std::uint16_t descriptor, std::string_view tail);
    void release_string(std::uint16_t descriptor);  // frees the text; the descriptor becomes ""
    std::uint16_t string_length(std::uint16_t descriptor) const { return memory_->read16(segment_, descriptor); }
    std::uint16_t string_offset(std::uint16_t descriptor) const {
        return memory_->read16(segment_, static_cast<std::uint16_t>(descriptor + 2));
    }

    // Bytes left in the string space after a compaction would run.
    std::size_t string_space_free() const;
    void compact();
    std::uint64_t compactions() const { return compactions_; }

    std::uint16_t initial_stack_pointer() const { return 0xFFFE; }

private:
    std::uint16_t read16(std::uint16_t off) const { return memory_->read16(segment_, off); }
    void write16(std::uint16_t off, std::uint16_t v) { memory_->write16(segment_, off, v); }
    std::uint16_t allocate_text(std::uint16_t length);
    bool overlaps(std::string_view text, std::uint32_t from, std::uint32_t to) const;

    machine::Memory* memory_;
    std::uint16_t segment_;
    DataSegmentLayout layout_;
    std::uint16_t heap_top_;
    std::uint32_t string_top_;  // first free byte of the string space
    std::uint64_t compactions_ = 0;
};

}  // namespace qbcall::host
