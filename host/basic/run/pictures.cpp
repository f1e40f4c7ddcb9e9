// GET and PUT on the card's memory itself (pictures.hpp): the rows of a
// picture moved a plane byte at a time in the planar modes, a byte a pixel
// through chain-4's addressing in SCREEN 13.
#include "host/basic/run/pictures.hpp"

#include <algorithm>

namespace qbcall::host::basic {

namespace {

using machine::ModeKind;

// Where the card keeps pixel n of mode 13h: plane n & 3 at address n & ~3,
// the four planes' bytes of an address side by side.
std::size_t chained_index(unsigned n) {
    n &= 0xFFFFu;
    return (std::size_t{n & ~3u} << 2) | (n & 3u);
}

bool on_card(const machine::VideoCard& card, PictureFormat f) {
    const ModeKind kind = card.mode().kind;
    if (kind == ModeKind::chained) return f.bits == 8 && f.planes == 1;
    return kind == ModeKind::planar && f.bits == 1 && (f.planes == 4 || f.planes == 1);
}

// The five actions on a byte of the screen and the picture's byte over it.
struct Pset {
    std::uint8_t operator()(std::uint8_t, std::uint8_t p) const { return p; }
};
struct Preset {
    std::uint8_t operator()(std::uint8_t, std::uint8_t p) const { return static_cast<std::uint8_t>(~p); }
};
struct And {
    std::uint8_t operator()(std::uint8_t s, std::uint8_t p) const { return s & p; }
};
struct Or {
    std::uint8_t operator()(std::uint8_t s, std::uint8_t p) const { return s | p; }
};
struct Xor {
    std::uint8_t operator()(std::uint8_t s, std::uint8_t p) const { return s ^ p; }
};

// A row of SCREEN 13: pixels n to n + width - 1 (all on the screen, so
// below 64000). Four pixels from a multiple of 4 are four bytes side by
// side (planes 0-3 of one address).
template <class Op>
void chained_row(std::span<std::uint8_t> planes, unsigned n, const std::uint8_t* src, int width, Op op) {
    int i = 0;
    for (; i < width && ((n + static_cast<unsigned>(i)) & 3u) != 0; ++i) {
        std::uint8_t& b = planes[chained_index(n + static_cast<unsigned>(i))];
        b = op(b, src[i]);
    }
    for (; i + 4 <= width; i += 4) {
        std::uint8_t* d = &planes[std::size_t{n + static_cast<unsigned>(i)} << 2];
        for (int k = 0; k < 4; ++k) d[k] = op(d[k], src[i + k]);
    }
    for (; i < width; ++i) {
        std::uint8_t& b = planes[chained_index(n + static_cast<unsigned>(i))];
        b = op(b, src[i]);
    }
}

// The picture's rows on the planes of a planar mode: each row's run for
// each plane moved onto the screen's bytes, the first and last byte
// masked to the picture's pixels.
template <class Op>
void planar_rows(std::span<std::uint8_t> planes, unsigned line, std::uint16_t page, PictureFormat f, int x,
                 int y, PictureSize size, const std::uint8_t* src, Op op) {
    const unsigned shift = static_cast<unsigned>(x) & 7u;
    const std::uint32_t run = picture_run_bytes(f, size.width);
    const unsigned span = (shift + static_cast<unsigned>(size.width) + 7u) / 8u;
    const unsigned end_bit = (shift + static_cast<unsigned>(size.width) - 1u) % 8u;
    const auto first_mask = static_cast<std::uint8_t>(0xFFu >> shift);
    const auto last_mask = static_cast<std::uint8_t>(0xFFu << (7u - end_bit));
    for (int r = 0; r < size.height; ++r) {
        const unsigned start = page + static_cast<unsigned>(y + r) * line + static_cast<unsigned>(x) / 8u;
        const std::uint8_t* row =
            src + static_cast<std::size_t>(r) * run * static_cast<std::uint32_t>(f.planes);
        for (unsigned p = 0; p < 4; ++p) {
            // A plane the picture has none of (planes 1-3 in SCREEN 11) gets
            // 0, as the pixel's attribute has no bit there.
            const bool has = p < static_cast<unsigned>(f.planes);
            const std::uint8_t* bits = row + std::size_t{p} * run;
            for (unsigned j = 0; j < span; ++j) {
                unsigned v = 0;
                if (has) {
                    if (j < run) v = unsigned{bits[j]} >> shift;
                    if (shift != 0 && j > 0) v |= unsigned{bits[j - 1]} << (8u - shift);
                }
                std::uint8_t mask = 0xFF;
                if (j == 0) mask &= first_mask;
                if (j == span - 1) mask &= last_mask;
                std::uint8_t& b = planes[std::size_t{static_cast<std::uint16_t>(start + j)} * 4 + p];
                const std::uint8_t now = has ? op(b, static_cast<std::uint8_t>(v)) : std::uint8_t{0};
                b = static_cast<std::uint8_t>((b & ~mask) | (now & mask));
            }
        }
    }
}

template <class Op>
void put_on_card(machine::VideoCard& card, std::uint16_t page, PictureFormat f, int x, int y,
                 std::span<const std::uint8_t> in, Op op) {
    const PictureSize size = picture_size(f, in);
    const std::span<std::uint8_t> planes = card.planes_for_writing();
    const std::uint8_t* src = in.data() + 4;
    if (card.mode().kind == ModeKind::chained) {
        for (int r = 0; r < size.height; ++r)
            chained_row(planes, static_cast<unsigned>((y + r) * 320 + x),
                        src + static_cast<std::size_t>(r) * static_cast<std::size_t>(size.width), size.width,
                        op);
        return;
    }
    planar_rows(planes, card.mode().width / 8u, page, f, x, y, size, src, op);
}

}  // namespace

bool get_picture_on_card(const machine::VideoCard& card, std::uint16_t page, PictureFormat f, int x1, int y1,
                         int x2, int y2, std::span<std::uint8_t> out) {
    if (!on_card(card, f)) return false;
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    const auto bits = static_cast<std::uint32_t>(width * f.bits);
    out[0] = static_cast<std::uint8_t>(bits);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(height);
    out[3] = static_cast<std::uint8_t>(height >> 8);
    const std::span<const std::uint8_t> planes = card.planes();
    std::uint8_t* at = out.data() + 4;
    if (card.mode().kind == ModeKind::chained) {
        // The same walk as PUT's (chained_row), into the picture.
        for (int y = y1; y <= y2; ++y) {
            const auto n = static_cast<unsigned>(y * 320 + x1);
            int i = 0;
            for (; i < width && ((n + static_cast<unsigned>(i)) & 3u) != 0; ++i)
                *at++ = planes[chained_index(n + static_cast<unsigned>(i))];
            for (; i + 4 <= width; i += 4, at += 4)
                std::copy_n(&planes[std::size_t{n + static_cast<unsigned>(i)} << 2], 4, at);
            for (; i < width; ++i) *at++ = planes[chained_index(n + static_cast<unsigned>(i))];
        }
        return true;
    }
    const unsigned line = card.mode().width / 8u;
    const unsigned shift = static_cast<unsigned>(x1) & 7u;
    const std::uint32_t run = picture_run_bytes(f, width);
    // The bits past the width in a run's last byte are 0.
    const auto last_mask =
        static_cast<std::uint8_t>(0xFFu << ((8u - static_cast<unsigned>(width) % 8u) % 8u));
    for (int y = y1; y <= y2; ++y) {
        const unsigned start = page + static_cast<unsigned>(y) * line + static_cast<unsigned>(x1) / 8u;
        for (int p = 0; p < f.planes; ++p) {
            for (std::uint32_t k = 0; k < run; ++k) {
                const auto a = static_cast<std::uint16_t>(start + k);
                unsigned v = unsigned{planes[std::size_t{a} * 4 + static_cast<unsigned>(p)]} << shift;
                if (shift != 0)
                    v |= unsigned{planes[std::size_t{static_cast<std::uint16_t>(a + 1)} * 4 +
                                         static_cast<unsigned>(p)]} >>
                         (8u - shift);
                at[k] = static_cast<std::uint8_t>(v);
            }
            at[run - 1] &= last_mask;
            at += run;
        }
    }
    return true;
}

bool put_picture_on_card(machine::VideoCard& card, std::uint16_t page, PictureFormat f, int x, int y,
                         std::span<const std::uint8_t> in, PutAction action) {
    if (!on_card(card, f)) return false;
    switch (action) {
    case PutAction::pset:
        put_on_card(card, page, f, x, y, in, Pset{});
        break;
    case PutAction::preset:
        put_on_card(card, page, f, x, y, in, Preset{});
        break;
    case PutAction::and_:
        put_on_card(card, page, f, x, y, in, And{});
        break;
    case PutAction::or_:
        put_on_card(card, page, f, x, y, in, Or{});
        break;
    case PutAction::xor_:
        put_on_card(card, page, f, x, y, in, Xor{});
        break;
    }
    return true;
}

}  // namespace qbcall::host::basic
