// The caller's data segment (DGROUP).
//
// Library callers (tests, the C interface) get fixed regions:
//
//   0000h-003Fh  reserved (BASIC keeps its own words here)
//   0040h-       near heap: INTEGER variables, string descriptors, arrays,
//                and the temporaries of a CALL, allocated upwards
//   strings_base string space: the texts of the strings, each block headed by
//                its capacity and the offset of the descriptor that owns it
//   stack_base   the stack, up to FFFFh
//
// A BASIC program shares the segment as QuickBASIC does (lay_out_program):
// its variables and static arrays from 0040h, the near heap after them (the
// descriptors of dynamic string arrays), the string space from there to the
// stack, and the stack at the top (2 KiB unless CLEAR says otherwise), which
// holds the frames of procedures and the temporaries of calls. The near heap
// grows into the string space, which moves up for it while it has room.
//
// String texts move when the string space is compacted or moved, and their
// descriptors follow; that happens only while BASIC assigns a string or makes
// an array, never while a routine is running.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/basic_errors.hpp"
#include "machine/memory.hpp"

namespace qbcall::host {

// Typed access to the variables of one segment of the modelled memory:
// INTEGER, LONG, SINGLE and DOUBLE values and string descriptors at an
// offset, by the names BASIC gives them, over the machine's segment view
// (one compare per access; a value at the segment's end or the top of the
// 1 MiB goes byte by byte, wrapping as real mode wraps).
class SegmentView : public machine::SegmentView {
public:
    using machine::SegmentView::SegmentView;

    std::uint8_t byte(std::uint16_t offset) const { return get<std::uint8_t>(offset); }
    void set_byte(std::uint16_t offset, std::uint8_t v) const { set(offset, v); }
    std::int16_t integer(std::uint16_t offset) const { return get<std::int16_t>(offset); }
    void set_integer(std::uint16_t offset, std::int16_t v) const { set(offset, v); }
    std::int32_t long_(std::uint16_t offset) const { return get<std::int32_t>(offset); }
    void set_long(std::uint16_t offset, std::int32_t v) const { set(offset, v); }
    float single(std::uint16_t offset) const { return get<float>(offset); }
    void set_single(std::uint16_t offset, float v) const { set(offset, v); }
    double double_(std::uint16_t offset) const { return get<double>(offset); }
    void set_double(std::uint16_t offset, double v) const { set(offset, v); }
    // A string descriptor: its length word and the offset of its text.
    std::uint16_t string_length(std::uint16_t descriptor) const { return get<std::uint16_t>(descriptor); }
    std::uint16_t string_offset(std::uint16_t descriptor) const {
        return get<std::uint16_t>(static_cast<std::uint16_t>(descriptor + 2));
    }

    // `count` bytes at an offset where they lie, for reading a string's
    // text in place; nullptr when they would cross the segment's end.
    const char* text(std::uint16_t offset, std::uint16_t count) const {
        return reinterpret_cast<const char*>(in_place(offset, count));
    }

    // Exchanges `count` bytes at two offsets of the segment (BASIC's SWAP of
    // two records); each offset wraps within the segment.
    void swap_bytes(std::uint16_t a, std::uint16_t b, std::uint16_t count) const {
        for (std::uint16_t i = 0; i < count; ++i) {
            const auto pa = static_cast<std::uint16_t>(a + i);
            const auto pb = static_cast<std::uint16_t>(b + i);
            const std::uint8_t x = byte(pa);
            set_byte(pa, byte(pb));
            set_byte(pb, x);
        }
    }
};

struct DataSegmentLayout {
    std::uint16_t heap_base = 0x0040;
    std::uint16_t strings_base = 0x8000;
    std::uint16_t stack_base = 0xF000;
};

class DataSegment {
public:
    // A program's stack unless CLEAR sets another, and the least string space
    // a program's data must leave.
    static constexpr std::uint16_t default_stack_bytes = 0x0800;
    static constexpr std::uint16_t min_string_space = 0x0200;
    // The top of the stack is the library call's own frame (the far return
    // address and up to 16 argument offsets, pushed down from FFFEh); BASIC's
    // frames stay below it.
    static constexpr std::uint16_t call_frame_reserve = 0x0080;
    // The most bytes of variables and static arrays a program may have with
    // a stack of `stack_bytes`.
    static constexpr std::uint32_t program_data_limit(std::uint32_t stack_bytes = default_stack_bytes) {
        return 0x10000u - stack_bytes - min_string_space;
    }

    DataSegment(machine::Memory& memory, std::uint16_t segment, DataSegmentLayout layout = {});

    std::uint16_t segment() const { return segment_; }
    machine::Memory& memory() { return *memory_; }
    const DataSegmentLayout& layout() const { return layout_; }

    // The variables of the segment, typed.
    SegmentView variables() const { return SegmentView(*memory_, segment_); }

    // Near heap. Allocations are word aligned and zero filled; release_to()
    // frees everything allocated after a mark, as a CALL frees its temporaries.
    // Once a program has laid the segment out, the heap grows into the string
    // space ("Out of memory", 7, when even a compacted string space leaves too
    // little room), and free_block() gives back a block anywhere in it.
    std::uint16_t allocate(std::uint16_t bytes);
    std::uint16_t heap_mark() const { return heap_top_; }
    void release_to(std::uint16_t mark);
    void free_block(std::uint16_t at, std::uint16_t bytes);
    // Frees the heap above mark and every string: the segment as it was
    // before a program's variables were made (RUN and CHAIN start afresh).
    void clear_from(std::uint16_t mark);

    // ---- a BASIC program's layout
    // `data_bytes` of variables and static arrays (zeroed) from the heap's
    // top, whose offset this returns; the string space (empty) follows them
    // and the stack of `stack_bytes` (rounded to a word) ends the segment.
    // "Out of memory" (7) when they leave less than min_string_space.
    std::uint16_t lay_out_program(std::uint32_t data_bytes, std::uint32_t stack_bytes = default_stack_bytes);
    // CLEAR: every string and near-heap block above the program's data is
    // dropped, the data itself zeroed, and the segment laid out again with
    // a stack of `stack_bytes`.
    void clear_program(std::uint32_t stack_bytes);
    bool program_layout() const { return shared_; }
    std::uint16_t program_data_end() const { return data_end_; }
    std::uint16_t stack_base() const { return static_cast<std::uint16_t>(stack_base_); }
    std::uint32_t stack_bytes() const { return 0x10000u - stack_base_; }

    // The stack of a program's frames and call temporaries, from stack_base()
    // upwards; zero filled. "Out of stack space" (28) when a push would reach
    // the library call's frame at the top.
    std::uint16_t push(std::uint16_t bytes);
    std::uint16_t stack_mark() const { return static_cast<std::uint16_t>(stack_top_); }
    void pop_to(std::uint16_t mark) {
        if (mark < stack_top_) stack_top_ = mark;
    }
    std::size_t stack_free() const { return stack_limit() - stack_top_; }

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
    // The same for the text head + tail (a concatenation), made in place.
    void assign(std::uint16_t descriptor, std::string_view head, std::string_view tail);
    std::string text(std::uint16_t descriptor) const;
    // Appends to a string whose text is the last block of the string space,
    // growing the block where it lies. False (and nothing changed) when the
    // text is elsewhere or there is no room; the caller then assigns anew.
    bool append_in_place(std::uint16_t descriptor, std::string_view tail);
    void release_string(std::uint16_t descriptor);  // frees the text; the descriptor becomes ""
    std::uint16_t string_length(std::uint16_t descriptor) const { return view_.read16(descriptor); }
    std::uint16_t string_offset(std::uint16_t descriptor) const {
        return view_.read16(static_cast<std::uint16_t>(descriptor + 2));
    }

    // Bytes left in the string space after a compaction would run.
    std::size_t string_space_free() const;
    void compact();
    std::uint64_t compactions() const { return compactions_; }

    std::uint16_t initial_stack_pointer() const { return 0xFFFE; }

private:
    std::uint16_t read16(std::uint16_t off) const { return view_.read16(off); }
    void write16(std::uint16_t off, std::uint16_t v) { view_.write16(off, v); }
    // Writes bytes from the host at an offset: one copy where they fit
    // below the segment's end, else wrapping as real mode does.
    void store_bytes(std::uint16_t at, std::string_view bytes);
    // Copies `count` bytes within the segment to a place below them (or
    // apart): host bytes where both runs lie in one piece, else byte by
    // byte upwards, wrapping at the segment's end.
    void move_bytes(std::uint16_t to, std::uint16_t from, std::uint32_t count);
    std::uint16_t allocate_text(std::uint16_t length);
    std::uint32_t stack_limit() const { return 0x10000u - call_frame_reserve; }
    // Moves the (compacted) string space up by `bytes`, descriptors following.
    void move_strings_up(std::uint32_t bytes);
    std::size_t live_string_bytes() const;
    bool overlaps(std::string_view text, std::uint32_t from, std::uint32_t to) const;
    [[gnu::noinline]] bool append_copy(std::uint16_t descriptor, std::string_view tail);
    [[gnu::noinline]] void assign_joined(std::uint16_t descriptor, std::string_view head,
                                         std::string_view tail);
    void assign_copy(std::uint16_t descriptor, std::string_view text);

    machine::Memory* memory_;
    std::uint16_t segment_;
    machine::SegmentView view_;  // the segment's words, one compare per access
    // The segment's bytes in host memory up to its end or the top of the
    // 1 MiB, to tell a text read where it lies from one held elsewhere.
    char* host_begin_ = nullptr;
    std::size_t host_size_ = 0;
    DataSegmentLayout layout_;
    std::uint16_t heap_top_;
    std::uint32_t strings_base_;  // first byte of the string space
    std::uint32_t string_top_;    // first free byte of the string space
    std::uint32_t stack_base_;
    std::uint32_t stack_top_;
    bool shared_ = false;         // laid out as a program's
    std::uint16_t data_end_ = 0;  // end of a program's variables and static arrays
    std::map<std::uint16_t, std::uint16_t>
        free_blocks_;  // freed near-heap blocks below heap_top_: offset -> bytes
    std::uint64_t compactions_ = 0;
};

}  // namespace qbcall::host
