// The steps that the direct-video routines share: where the text buffer is,
// how a row and column become a byte offset, and the retrace waits.
//
// Every routine locates the screen afresh at each call from three fields of
// the BIOS data area, so a change of adapter or column count between calls
// takes effect at once. Offset arithmetic is unsigned 16-bit and wraps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

namespace qbcall::screen {

// A whole screen for the routines that handle one: 25 rows of 80 cells.
inline constexpr std::uint16_t full_screen_cells = 2000;
inline constexpr std::uint16_t full_screen_bytes = 2 * full_screen_cells;
inline constexpr std::uint16_t page_bytes = 0x1000;

struct ScreenParams {
    bool mono;                  // equipment bits 4-5 both set
    std::uint16_t segment;      // B000h or B800h
    std::uint16_t columns;      // row stride in cells, from the BIOS column count
    std::uint16_t status_port;  // CRT controller base + 6
};

// From the bytes of the 1 MiB (linear address 0 first): the three fields lie
// at fixed linear addresses far below the top.
inline ScreenParams locate_screen(const std::uint8_t* memory) {
    namespace bda = machine::bda;
    const auto field = [memory](std::uint16_t offset) {
        return machine::load16(memory + machine::linear(bda::segment, offset));
    };
    const auto equipment = field(bda::equipment_word);
    const bool mono = (equipment & bda::equipment_video_mask) == bda::equipment_video_mono;
    return ScreenParams{
        mono,
        mono ? machine::mono_segment : machine::colour_segment,
        field(bda::columns),
        static_cast<std::uint16_t>(field(bda::crtc_base) + machine::crtc_status_offset),
    };
}

inline ScreenParams locate_screen(const machine::Machine& machine) {
    return locate_screen(machine.memory().linear_bytes().data());
}

// The host bytes of `count` bytes of the text buffer from `offset` (memory is
// the first byte of the 1 MiB), nullptr where they would pass offset FFFFh.
// The buffer's segment (B000h or B800h, from locate_screen) lies far below
// the top of the 1 MiB, so that is the only place such a run can break.
inline std::uint8_t* video_in_place(std::uint8_t* memory, const ScreenParams& screen, std::uint16_t offset,
                                    std::size_t count) {
    static_assert(machine::colour_segment < 0xF000 && machine::mono_segment < 0xF000);
    if (offset + count > 0x10000u) return nullptr;
    return memory + machine::linear(screen.segment, offset);
}

// Whether two runs of host bytes share none.
inline bool apart(const std::uint8_t* a, std::size_t a_count, const std::uint8_t* b, std::size_t b_count) {
    return a + a_count <= b || b + b_count <= a;
}

// Byte offset of 1-based row and column, with every step wrapping at 64 KiB.
constexpr std::uint16_t cell_offset(std::uint16_t row, std::uint16_t column, std::uint16_t stride) {
    const auto r = static_cast<std::uint16_t>(row - 1);
    const auto c = static_cast<std::uint16_t>(column - 1);
    // In unsigned arithmetic: two 16-bit values promote to int, whose product can overflow.
    const auto cell = static_cast<std::uint16_t>(static_cast<std::uint16_t>(r * 1u * stride) + c);
    return static_cast<std::uint16_t>(cell * 2);
}

// Display page p lies p * 1000h bytes in, modulo 64 KiB: page 16 is page 0.
constexpr std::uint16_t page_offset(std::uint16_t page) {
    return static_cast<std::uint16_t>(page * page_bytes);
}

namespace detail {
inline void poll_while_retrace(machine::Machine& m, std::uint16_t port) {
    while ((m.in(port)&machine::status_display_disabled) != 0) {
    }
}
inline void poll_while_display(machine::Machine& m, std::uint16_t port) {
    while ((m.in(port)&machine::status_display_disabled) == 0) {
    }
}
}  // namespace detail

// Both polls of a retrace wait, leaving the interrupt flag alone: returns at
// the start of a retrace interval (bit 0 of the status port going from 0 to 1).
// For a caller that keeps interrupts off across more than one wait.
inline void wait_for_retrace_start(machine::Machine& m, std::uint16_t status_port) {
    detail::poll_while_retrace(m, status_port);
    detail::poll_while_display(m, status_port);
}

// The three forms of retrace wait. Each makes one access at the start of a
// retrace interval.

// Held: interrupts off for both polls and the access.
template <class Access>
void held_wait(machine::Machine& m, std::uint16_t status_port, Access&& access) {
    m.disable_interrupts();
    wait_for_retrace_start(m, status_port);
    access();
    m.enable_interrupts();
}

// With a window: interrupts are let in for one instruction between the polls.
template <class Access>
void wait_with_window(machine::Machine& m, std::uint16_t status_port, Access&& access) {
    m.disable_interrupts();
    detail::poll_while_retrace(m, status_port);
    m.enable_interrupts();
    m.disable_interrupts();
    detail::poll_while_display(m, status_port);
    access();
    m.enable_interrupts();
}

// Open first phase: the first poll runs with interrupts enabled.
template <class Access>
void open_first_phase_wait(machine::Machine& m, std::uint16_t status_port, Access&& access) {
    detail::poll_while_retrace(m, status_port);
    m.disable_interrupts();
    detail::poll_while_display(m, status_port);
    access();
    m.enable_interrupts();
}

// Copies count bytes from one segment to another as REP MOVSW does: both
// offsets advance together and each wraps within its own segment. The copy
// goes as one host block per stretch that wraps neither offset; where source
// and destination overlap in the model it falls back to word-by-word order,
// so the result is the one the ascending word copy gives. count must be even.
void copy_words_in_pieces(machine::Memory& mem, std::uint16_t src_segment, std::uint16_t src_offset,
                          std::uint16_t dst_segment, std::uint16_t dst_offset, std::size_t count);

[[gnu::always_inline]] inline void copy_words(machine::Memory& mem, std::uint16_t src_segment,
                                              std::uint16_t src_offset, std::uint16_t dst_segment,
                                              std::uint16_t dst_offset, std::size_t count) {
    // The usual case, both blocks whole and apart: one check for each block,
    // then one host copy.
    const std::uint8_t* src =
        machine::SegmentView(mem, src_segment).bytes_at(src_offset, static_cast<std::uint32_t>(count));
    std::uint8_t* dst =
        machine::SegmentView(mem, dst_segment).bytes_at(dst_offset, static_cast<std::uint32_t>(count));
    if ((count & 1) == 0 && src != nullptr && dst != nullptr && apart(src, count, dst, count)) [[likely]] {
        std::memcpy(dst, src, count);
        return;
    }
    copy_words_in_pieces(mem, src_segment, src_offset, dst_segment, dst_offset, count);
}

}  // namespace qbcall::screen
