// Module XQPRINT: characters with one attribute, on a chosen page.
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/call_context.hpp"
#include "screen/text_screen.hpp"

namespace qbcall::routines {

namespace {

struct Placement {
    screen::ScreenParams screen;
    std::uint16_t offset;
    std::uint8_t attribute;
};

// Screen, start cell, page (colour adapter only) and the attribute's low
// byte, from the row, column, attribute and page words.
[[gnu::always_inline]] inline Placement place(const screen::ScreenParams& screen,
                                              const std::array<std::uint16_t, 4>& numbers) {
    const auto [row, column, attribute, page] = numbers;
    auto offset = screen::cell_offset(row, column, screen.columns);
    if (!screen.mono) offset = static_cast<std::uint16_t>(offset + screen::page_offset(page));
    return {screen, offset, static_cast<std::uint8_t>(attribute)};
}

// The four numbers are read with one check (the attribute as the low byte of
// its word, the page whatever the adapter).
[[gnu::always_inline]] inline Placement place(frame::CallContext& call) {
    return place(screen::locate_screen(call.data_view().memory_bytes()), call.unsigned_values<2, 3, 4, 5>());
}

// The run of n cells at `to` from the n characters at `from`, the two apart.
[[gnu::always_inline]] inline void interleave(std::uint8_t* to, const std::uint8_t* from, std::size_t n,
                                              std::uint8_t attribute) {
#if defined(__SSE2__)
    // Sixteen characters at a time, interleaved with sixteen attributes; a
    // length that is not a multiple of sixteen ends with the last sixteen,
    // which stores a few cells twice with the same value (the text and the
    // cells are apart, so the text is still as it was).
    if (n >= 8) {
        const __m128i attributes16 = _mm_set1_epi8(static_cast<char>(attribute));
        if (n >= 16) {
            const auto sixteen = [&](std::size_t i) {
                const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i),
                                 _mm_unpacklo_epi8(chars, attributes16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i + 16),
                                 _mm_unpackhi_epi8(chars, attributes16));
            };
            std::size_t i = 0;
            for (; i + 32 <= n; i += 32) {
                sixteen(i);
                sixteen(i + 16);
            }
            if (i + 16 <= n) {
                sixteen(i);
                i += 16;
            }
            if (i < n) sixteen(n - 16);
            return;
        }
        // Eight to fifteen: the first eight and the last eight.
        const auto eight = [&](std::size_t i) {
            const __m128i chars = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i), _mm_unpacklo_epi8(chars, attributes16));
        };
        eight(0);
        eight(n - 8);
        return;
    }
#endif
    // Four characters at a time: spread them to every other byte of a 64-bit
    // word and fill the gaps with the attribute. (The word trick needs a
    // little-endian host; elsewhere the plain loop does it all.)
    std::size_t i = 0;
    const std::uint64_t attributes = 0x0100010001000100ull * attribute;
    for (; std::endian::native == std::endian::little && i + 4 <= n; i += 4) {
        std::uint32_t four;
        std::memcpy(&four, from + i, 4);
        std::uint64_t x = four;
        x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
        x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
        x |= attributes;
        std::memcpy(to + 2 * i, &x, 8);
    }
    for (; i < n; ++i) {
        to[2 * i] = from[i];
        to[2 * i + 1] = attribute;
    }
}

[[gnu::always_inline]] inline std::uint8_t* cells_in_place(const machine::SegmentView& data,
                                                           const Placement& at, std::size_t cells) {
    return screen::video_in_place(data.memory_bytes(), at.screen, at.offset, 2 * cells);
}

[[gnu::always_inline]] inline bool apart(const std::uint8_t* text, const std::uint8_t* cells, std::size_t n) {
    return screen::apart(text, n, cells, 2 * n);
}

// Stores the text as cells back to back. Where neither the text nor the run
// of cells wraps its segment (and the two do not overlap), the copy goes
// straight between the two host blocks, checked once each; otherwise cell by
// cell through the wrapping accessors, in the order the routine makes its
// stores.
[[gnu::always_inline]] inline void store_cells(const machine::SegmentView& data, const frame::StringArg& text,
                                               const Placement& at) {
    const std::size_t n = text.length();
    const std::uint8_t* from = text.in_place();
    std::uint8_t* to = cells_in_place(data, at, n);
    if (from != nullptr && to != nullptr && apart(from, to, n)) [[likely]] {
        interleave(to, from, n, at.attribute);
        return;
    }
    const machine::SegmentView video(data.memory(), at.screen.segment);
    auto offset = at.offset;
    for (std::uint16_t i = 0; i < text.length(); ++i, offset = static_cast<std::uint16_t>(offset + 2))
        video.write16(offset, static_cast<std::uint16_t>(text[i] | (at.attribute << 8)));
}

// XQPRINTD where the descriptor, the four numbers, the text and the cells
// each lie in one piece of host memory and the text is not under its cells:
// every check is made before the first store and no call is made, so the
// routine keeps nothing across one. False, with nothing written, otherwise.
[[gnu::always_inline]] inline bool xqprintd_in_place(frame::CallContext& call) {
    const auto& data = call.data_view();
    const std::uint8_t* descriptor = data.in_place(call.arg_offset(1), 4);
    std::array<std::uint16_t, 4> numbers;
    if (descriptor == nullptr || !call.unsigned_values_in_place<2, 3, 4, 5>(numbers)) return false;
    const std::size_t n = machine::load16(descriptor);
    if (n == 0) return true;
    const std::uint8_t* from = data.in_place(machine::load16(descriptor + 2), static_cast<std::uint16_t>(n));
    const auto at = place(screen::locate_screen(data.memory_bytes()), numbers);
    std::uint8_t* to = cells_in_place(data, at, n);
    if (from == nullptr || to == nullptr || !apart(from, to, n)) return false;
    interleave(to, from, n, at.attribute);
    return true;
}

[[gnu::noinline]] void xqprintd_in_pieces(frame::CallContext& call) {
    const auto text = call.string(1);
    if (text.empty()) return;
    store_cells(call.data_view(), text, place(call));
}

}  // namespace

// XQPRINT text$, row%, column%, attribute%, page%
// Colour adapter: page offset added, a held retrace wait before every cell.
// Monochrome adapter: page ignored, no wait.
void XQPRINT(frame::CallContext& call) {
    const auto text = call.string(1);
    if (text.empty()) return;
    const auto at = place(call);
    auto& m = call.machine();
    auto& mem = m.memory();
    if (at.screen.mono) {
        store_cells(call.data_view(), text, at);
        return;
    }
    auto offset = at.offset;
    for (std::uint16_t i = 0; i < text.length(); ++i, offset = static_cast<std::uint16_t>(offset + 2)) {
        const auto cell = static_cast<std::uint16_t>(text[i] | (at.attribute << 8));
        screen::held_wait(m, at.screen.status_port, [&] { mem.write16(at.screen.segment, offset, cell); });
    }
}

// XQPRINTD text$, row%, column%, attribute%, page%
// As XQPRINT, but never waits for the retrace.
void XQPRINTD(frame::CallContext& call) {
    if (xqprintd_in_place(call)) [[likely]]
        return;
    xqprintd_in_pieces(call);
}

}  // namespace qbcall::routines
