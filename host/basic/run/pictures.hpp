// Pictures in arrays: GET (x1, y1)-(x2, y2), array and PUT (x, y), array.
//
// The layout is QuickBASIC's. Two words first: the width in bits (pixels
// times the bits of a pixel in one plane) and the height in rows. Then the
// rows from the top, each as `planes` runs of INT((width * bits + 7) / 8)
// bytes, one run for each plane (plane 0 first); in a run the leftmost
// pixel is in the high bits of the first byte, and the bits past the width
// in its last byte are 0. In the planar modes a pixel's bit in plane p is
// bit p of its attribute; in SCREEN 1 and 13 (one plane) the run holds the
// attribute itself, 2 and 8 bits a pixel. So a picture takes
// 4 + INT((width * bits + 7) / 8) * planes * height bytes.
//
// PUT combines each pixel of the picture with the screen's: PSET puts it,
// PRESET its complement (within the mode's bits), AND, OR and XOR (the
// default) the bitwise operation of the two attributes.
//
// The functions take a surface as raster.hpp describes (pixel and plot on
// physical pixels); the statement has checked that the rectangle lies in
// the view and that the array holds the picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "machine/video_card.hpp"

namespace qbcall::host::basic {

struct PictureFormat {
    int bits = 1;    // of a pixel in one plane: 1, 2 or 8
    int planes = 1;  // 1, 2 (SCREEN 10) or 4
    int attribute_mask() const { return bits * planes >= 8 ? 0xFF : (1 << (bits * planes)) - 1; }
};

// The bytes one plane's run of a row takes, and the whole picture's.
inline std::uint32_t picture_run_bytes(PictureFormat f, int width) {
    return (static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(f.bits) + 7) / 8;
}
inline std::uint32_t picture_bytes(PictureFormat f, int width, int height) {
    return 4 + picture_run_bytes(f, width) * static_cast<std::uint32_t>(f.planes) *
                   static_cast<std::uint32_t>(height);
}

// The width and height a picture's header gives.
struct PictureSize {
    int width = 0, height = 0;
};
inline PictureSize picture_size(PictureFormat f, std::span<const std::uint8_t> header) {
    if (header.size() < 4) return {};
    const int bits = header[0] | header[1] << 8;
    const int rows = header[2] | header[3] << 8;
    return {bits / f.bits, rows};
}

enum class PutAction : std::uint8_t { pset, preset, and_, or_, xor_ };

inline int put_combine(PutAction action, int screen, int picture, int mask) {
    switch (action) {
    case PutAction::pset:
        return picture;
    case PutAction::preset:
        return ~picture & mask;
    case PutAction::and_:
        return screen & picture;
    case PutAction::or_:
        return screen | picture;
    case PutAction::xor_:
        return screen ^ picture;
    }
    return picture;
}

// GET: the rectangle (x1, y1)-(x2, y2), x1 <= x2 and y1 <= y2, into `out`,
// which holds picture_bytes for it.
template <class S>
void get_picture(const S& s, PictureFormat f, int x1, int y1, int x2, int y2, std::span<std::uint8_t> out) {
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    const auto bits = static_cast<std::uint32_t>(width * f.bits);
    out[0] = static_cast<std::uint8_t>(bits);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
    out[2] = static_cast<std::uint8_t>(height);
    out[3] = static_cast<std::uint8_t>(height >> 8);
    const std::uint32_t run = picture_run_bytes(f, width);
    std::uint8_t* at = out.data() + 4;
    const unsigned value_mask = f.planes > 1 ? 1u : (1u << f.bits) - 1u;
    for (int y = y1; y <= y2; ++y) {
        for (int p = 0; p < f.planes; ++p) {
            std::fill(at, at + run, std::uint8_t{0});
            for (int i = 0; i < width; ++i) {
                const auto attr = static_cast<unsigned>(s.pixel(x1 + i, y));
                const unsigned v = (f.planes > 1 ? attr >> p : attr) & value_mask;
                const auto bit = static_cast<unsigned>(i * f.bits);
                at[bit / 8] = static_cast<std::uint8_t>(at[bit / 8] |
                                                        v << (8u - static_cast<unsigned>(f.bits) - bit % 8));
            }
            at += run;
        }
    }
}

// PUT: the picture in `in` (header and rows) with its top left at (x, y).
template <class S>
void put_picture(S& s, PictureFormat f, int x, int y, std::span<const std::uint8_t> in, PutAction action) {
    const PictureSize size = picture_size(f, in);
    const std::uint32_t run = picture_run_bytes(f, size.width);
    const std::uint8_t* rows = in.data() + 4;
    const unsigned value_mask = f.planes > 1 ? 1u : (1u << f.bits) - 1u;
    const int mask = f.attribute_mask();
    for (int r = 0; r < size.height; ++r) {
        const std::uint8_t* row =
            rows + static_cast<std::size_t>(r) * run * static_cast<std::uint32_t>(f.planes);
        for (int i = 0; i < size.width; ++i) {
            const auto bit = static_cast<unsigned>(i * f.bits);
            const unsigned shift = 8 - static_cast<unsigned>(f.bits) - bit % 8;
            int picture = 0;
            for (int p = 0; p < f.planes; ++p) {
                const unsigned v =
                    (unsigned{row[static_cast<unsigned>(p) * run + bit / 8]} >> shift) & value_mask;
                picture |= static_cast<int>(f.planes > 1 ? v << p : v);
            }
            const int screen =
                action == PutAction::pset || action == PutAction::preset ? 0 : s.pixel(x + i, y + r);
            s.plot(x + i, y + r, put_combine(action, screen, picture, mask));
        }
    }
}

// The same on the card's own memory, a byte (or a plane's byte) at a time,
// for the modes whose attributes are the values the card keeps: SCREEN 13
// (a byte a pixel, chain-4) and the planar modes of one or four planes
// (7, 8, 9, 11, 12). `page` is the active page's offset in the planes. They
// give exactly the bytes and pixels the functions above give through the
// graphics state, without its per-pixel calls; false: not such a mode (the
// caller takes the functions above).
bool get_picture_on_card(const machine::VideoCard& card, std::uint16_t page, PictureFormat f, int x1, int y1,
                         int x2, int y2, std::span<std::uint8_t> out);
bool put_picture_on_card(machine::VideoCard& card, std::uint16_t page, PictureFormat f, int x, int y,
                         std::span<const std::uint8_t> in, PutAction action);

}  // namespace qbcall::host::basic
