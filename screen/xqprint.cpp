// Module XQPRINT: characters with one attribute, on a chosen page.
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "screen/routines.hpp"
#include "screen/text_screen.hpp"

namespace qbcall::routines {

namespace {

struct Placement {
    screen::ScreenParams screen;
    std::uint16_t offset;
    std::uint8_t attribute;
};

// The shared first steps: screen, start cell, page (colour adapter only) and
// the attribute's low byte.
[[gnu::always_inline]] inline Placement place(frame::CallContext& call) {
    const auto screen = screen::locate_screen(call.machine());
    auto offset = screen::cell_offset(call.unsigned_value(2), call.unsigned_value(3), screen.columns);
    if (!screen.mono) offset = static_cast<std::uint16_t>(offset + screen::page_offset(call.unsigned_value(5)));
    return {screen, offset, call.low_byte(4)};
}

// Stores the text as cells back to back. Where neither the text nor the run
// of cells wraps its segment (and the two do not overlap), the copy goes
// straight between the two host blocks, checked once each; otherwise cell by
// cell through the wrapping accessors, in the order the routine makes its
// stores.
[[gnu::always_inline]] inline void store_cells(machine::Memory& mem, const frame::StringArg& text, const Placement& at) {
    const std::size_t n = text.length();
    const machine::SegmentView video(mem, at.screen.segment);
    const std::uint8_t* from = text.in_place();
    std::uint8_t* to = video.bytes_at(at.offset, static_cast<std::uint32_t>(2 * n));
    if (from != nullptr && to != nullptr && (from + n <= to || to + 2 * n <= from)) [[likely]] {
        std::size_t i = 0;
#if defined(__SSE2__)
        // Sixteen characters at a time, interleaved with sixteen attributes.
        const __m128i attributes16 = _mm_set1_epi8(static_cast<char>(at.attribute));
        for (; i + 16 <= n; i += 16) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i), _mm_unpacklo_epi8(chars, attributes16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i + 16), _mm_unpackhi_epi8(chars, attributes16));
        }
#endif
        // Four characters at a time: spread them to every other byte of a
        // 64-bit word and fill the gaps with the attribute. (The word trick
        // needs a little-endian host; elsewhere the plain loop does it all.)
        const std::uint64_t attributes = 0x0100010001000100ull * at.attribute;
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
            to[2 * i + 1] = at.attribute;
        }
        return;
    }
    auto offset = at.offset;
    for (std::uint16_t i = 0; i < text.length(); ++i, offset = static_cast<std::uint16_t>(offset + 2))
        video.write16(offset, static_cast<std::uint16_t>(text[i] | (at.attribute << 8)));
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
        store_cells(mem, text, at);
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
    const auto text = call.string(1);
    if (text.empty()) return;
    store_cells(call.memory(), text, place(call));
}

}  // namespace qbcall::routines
