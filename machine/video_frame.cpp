/*
 * Turns the display adapter's state into one RGB frame. render_frame rejects text modes, picks one
 * of four memory layouts from the mode registers, sizes and blackens the frame, then hands it to a
 * single renderer. Each renderer first resolves its pixel values to packed colours, so the pixel
 * loops only fetch bytes and look them up. The planar and chained renderers take their row starts
 * and addresses from Addressing, while the CGA one works out its own interleaved offsets; all
 * three write strictly forward through PixelOut. The card and memory are only read, so the frame
 * depends on nothing but their current state.
 */
#include "machine/video_frame.hpp"

#include <array>
#include <cstring>

#include "machine/memory.hpp"
#include "machine/video_card.hpp"

namespace qbcall::machine {

namespace {

// Byte k of entry b is bit 7-k of b: eight pixels' bits of one plane, left first.
constexpr std::array<std::uint64_t, 256> spread = [] {
    // For example, entry 80h is 1 (only byte 0 set) and entry 01h has only its top byte set, so
    // reading the result from the low byte up gives pixels from left to right.
    std::array<std::uint64_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        for (unsigned k = 0; k < 8; ++k)
            if ((b >> (7 - k)) & 1u) t[b] |= std::uint64_t{1} << (8 * k);
    return t;
}();

Rgb rgb_of(Dac6 c) {
    return {dac_level(c.r), dac_level(c.g), dac_level(c.b)};
}

// What the attribute controller's 6-bit palette output becomes on the
// monitor: through the DAC on the VGA (with the colour select's bits for
// the DAC's upper index bits), directly on the EGA's.
Rgb palette_colour(const VideoCard& card, std::uint8_t p) {
    if (card.adapter() == Adapter::vga) {
        const std::uint8_t mode = card.attribute(attr::mode_control);
        const std::uint8_t select = card.attribute(attr::colour_select);
        // The index is built in two steps, then masked. With mode control bit 7 set, select bits
        // 0-1 replace bits 4-5 of p; select bits 2-3 always become bits 6-7. For p = 3Ah, select =
        // 05h and bit 7 set: 0Ah, then 1Ah, then 5Ah. The pel mask comes last because it applies
        // to the finished DAC index.
        std::uint8_t index = p & 0x3F;
        if ((mode & 0x80) != 0) index = static_cast<std::uint8_t>((index & 0x0F) | ((select & 0x03) << 4));
        index = static_cast<std::uint8_t>(index | ((select & 0x0C) << 4));
        return rgb_of(card.dac(static_cast<std::uint8_t>(index & card.pel_mask())));
    }
    // The same register value means a different colour in a 200-line mode, so the scan line count
    // decides the decoding.
    return rgb_of(card.mode().scan_lines == 200 ? cga_compatible_colour(p) : ega_colour(p));
}

struct Addressing {
    std::uint32_t start;
    std::uint32_t line_units;
    bool doubleword, byte_mode, word_bit15;
    std::int64_t split_row;  // the first row below the line compare
    // Maps a running unit count to a plane offset; the cast to 16 bits makes it wrap at 64K.
    // Doubleword wins over byte mode. In word mode the count is doubled and a high bit comes back
    // as bit 0: unit 2001h with bit 13 selected gives 4002h | 1 = 4003h.
    std::uint16_t address(std::uint32_t unit) const {
        if (doubleword) return static_cast<std::uint16_t>(unit << 2);
        if (byte_mode) return static_cast<std::uint16_t>(unit);
        return static_cast<std::uint16_t>((unit << 1) | ((unit >> (word_bit15 ? 15 : 13)) & 1u));
    }
    std::uint32_t row_unit(int y) const {
        // Below the split, counting restarts at unit 0 and ignores the start address, so scrolling
        // the upper part leaves these rows in place.
        if (y >= split_row) return static_cast<std::uint32_t>(y - split_row) * line_units;
        return start + static_cast<std::uint32_t>(y) * line_units;
    }
};

Addressing addressing_of(const CrtController& crtc) {
    Addressing a{};
    a.start = crtc.start_address();
    // The offset register counts in pairs of units: 40 gives 80 units from one row to the next.
    a.line_units = crtc.reg(crtc_reg::offset) * 2u;
    a.doubleword = (crtc.reg(crtc_reg::underline) & 0x40) != 0;
    a.byte_mode = (crtc.reg(crtc_reg::mode_control) & 0x40) != 0;
    a.word_bit15 = (crtc.reg(crtc_reg::mode_control) & 0x20) != 0;
    const std::uint8_t max_scan = crtc.reg(crtc_reg::max_scan_line);
    // The line compare is ten bits over three registers: overflow bit 4 supplies bit 8 and max
    // scan line bit 6 supplies bit 9.
    const unsigned compare = crtc.reg(crtc_reg::line_compare) |
                             ((crtc.reg(crtc_reg::overflow) & 0x10u) << 4) | ((max_scan & 0x40u) << 3);
    // The compare counts scan lines but the frame counts rows, so it is divided by the lines each
    // row takes, doubled when bit 7 is set. The row holding the compared line still belongs to the
    // upper part, hence the + 1: compare 399 at two lines a row gives 399 / 2 + 1 = 200, which is
    // past the end of a 200-row frame.
    const unsigned lines_per_row = ((max_scan & 0x1Fu) + 1u) * ((max_scan & 0x80u) != 0 ? 2u : 1u);
    a.split_row = compare / lines_per_row + 1;
    return a;
}

// Colours as host words whose first three bytes are the pixel: a pixel is
// one 4-byte store, the next pixel's store overwriting the spare byte. Only
// the frame's very last pixel is stored in three bytes, so nothing is
// written past the frame.
using Packed = std::uint32_t;
// Red goes in the lowest byte, which is the first in memory on a little-endian host; the
// three-byte pixel stores rely on that order.
Packed pack(Rgb c) {
    return Packed{c.r} | (Packed{c.g} << 8) | (Packed{c.b} << 16);
}

class PixelOut {
public:
    // The frame must already hold at least one pixel, since last_ is the address of the final one.
    // The pixel vector must not be resized while this object is in use.
    explicit PixelOut(Frame& f)
        : at_(reinterpret_cast<std::uint8_t*>(f.pixels.data())), last_(at_ + 3 * (f.pixels.size() - 1)) {}
    // Room for n more pixels stored four bytes at a time.
    bool room(std::size_t n) const { return at_ + 3 * n <= last_; }
    [[gnu::always_inline]] void put(Packed c) {
        std::memcpy(at_, &c, 4);
        at_ += 3;
    }
    void put_exact(Packed c) {
        std::memcpy(at_, &c, 3);
        at_ += 3;
    }

private:
    std::uint8_t* at_;
    std::uint8_t* last_;
};

// PixelOut steps through the vector in threes, so padding in Rgb would shift every pixel after the
// first.
static_assert(sizeof(Rgb) == 3, "a frame's pixels are three bytes each");

void render_planar(const VideoCard& card, Frame& f) {
    const Addressing a = addressing_of(card.crtc());
    std::array<Packed, 16> colours{};
    for (std::uint8_t i = 0; i < 16; ++i) colours[i] = pack(palette_colour(card, card.attribute(i)));
    // The multiplication copies the four enable bits into each of the eight bytes, so one AND
    // clears a disabled plane's bit in all eight pixels at once.
    const std::uint64_t enable = 0x0101010101010101ull * (card.attribute(attr::plane_enable) & 0x0Fu);
    const std::uint8_t* planes = card.planes().data();
    // The output position runs on from row to row without being reset, so the width has to be a
    // multiple of eight or later rows would drift.
    const int units = f.width / 8;
    PixelOut out(f);
    for (int y = 0; y < f.height; ++y) {
        const std::uint32_t first = a.row_unit(y);
        // A row that is one run of addresses is read straight along.
        const bool straight =
            a.byte_mode && !a.doubleword && (first & 0xFFFFu) + static_cast<std::uint32_t>(units) <= 0x10000u;
        const std::uint8_t* row = planes + std::size_t{first & 0xFFFFu} * 4;
        for (int u = 0; u < units; ++u) {
            const std::uint8_t* p =
                straight ? row + 4 * u
                         : planes + std::size_t{a.address(first + static_cast<std::uint32_t>(u))} * 4;
            // Plane n adds bit n of each pixel's index. Plane bytes 80h, 00h, 80h, 00h give 1 | 4
            // = 5 in the low byte, so the leftmost pixel takes colour 5 and the other seven colour
            // 0.
            const std::uint64_t idx =
                (spread[p[0]] | (spread[p[1]] << 1) | (spread[p[2]] << 2) | (spread[p[3]] << 3)) & enable;
            if (out.room(8)) [[likely]] {
                for (int k = 0; k < 8; ++k) out.put(colours[(idx >> (8 * k)) & 0x0F]);
            } else {
                for (int k = 0; k < 8; ++k) out.put_exact(colours[(idx >> (8 * k)) & 0x0F]);
            }
        }
    }
}

void render_chained(const VideoCard& card, Frame& f) {
    const Addressing a = addressing_of(card.crtc());
    // Each half of the byte passes the palette registers, which mode 13h
    // loads with 00h-0Fh, then the DAC.
    std::array<Packed, 256> colours{};
    for (unsigned i = 0; i < 256; ++i) {
        // Value 3Ah takes its high digit from palette register 3 and its low digit from register
        // 10; only the low four bits of each register count.
        const auto index =
            static_cast<std::uint8_t>(((card.attribute(static_cast<std::uint8_t>(i >> 4)) & 0x0F) << 4) |
                                      (card.attribute(static_cast<std::uint8_t>(i & 0x0F)) & 0x0F));
        colours[i] = pack(rgb_of(card.dac(static_cast<std::uint8_t>(index & card.pel_mask()))));
    }
    const std::uint8_t* planes = card.planes().data();
    const int units = f.width / 4;
    PixelOut out(f);
    for (int y = 0; y < f.height; ++y) {
        const std::uint32_t first = a.row_unit(y);
        // Doubleword addressing without a wrap in the row: every fourth
        // address, the four planes' bytes side by side.
        const bool straight =
            a.doubleword && ((first << 2) & 0xFFFFu) + 4u * static_cast<std::uint32_t>(units) <= 0x10000u;
        const std::uint8_t* row = planes + std::size_t{(first << 2) & 0xFFFFu} * 4;
        for (int u = 0; u < units; ++u) {
            // Successive units lie four addresses apart and each address holds four plane bytes,
            // hence the step of 16. The four bytes at p are four neighbouring pixels, one from
            // each plane.
            const std::uint8_t* p =
                straight ? row + 16 * u
                         : planes + std::size_t{a.address(first + static_cast<std::uint32_t>(u))} * 4;
            if (out.room(4)) [[likely]] {
                out.put(colours[p[0]]);
                out.put(colours[p[1]]);
                out.put(colours[p[2]]);
                out.put(colours[p[3]]);
            } else {
                for (int k = 0; k < 4; ++k) out.put_exact(colours[p[k]]);
            }
        }
    }
}

// The CGA modes' buffer: even rows from B800:0000, odd rows from B800:2000,
// 80 bytes a row, the leftmost pixel in the high bits.
void render_cga(const VideoCard& card, const Memory& memory, bool four_colours, Frame& f) {
    std::array<Rgb, 4> rgb{};
    const auto& crtc = card.crtc();
    if (card.adapter() == Adapter::cga) {
        const std::uint8_t select = crtc.colour_select();
        const std::uint8_t mode = crtc.mode_control();
        if (four_colours) {
            const std::uint8_t intensity = (select & 0x10) != 0 ? 8 : 0;
            std::array<std::uint8_t, 3> set = {2, 4, 6};
            // Mode control bit 2 overrides select bit 5, so the order of these tests matters.
            // Select 30h with bit 2 clear picks 3, 5, 7 and adds the intensity 8, giving colours
            // 11, 13 and 15.
            if ((mode & 0x04) != 0)
                set = {3, 4, 7};
            else if ((select & 0x20) != 0)
                set = {3, 5, 7};
            rgb[0] = rgb_of(cga_colour(select & 0x0F));
            for (std::size_t i = 0; i < 3; ++i)
                rgb[i + 1] = rgb_of(cga_colour(static_cast<std::uint8_t>(set[i] | intensity)));
        } else {
            // Only the foreground is programmable here; rgb[0] keeps its zero value, black.
            rgb[1] = rgb_of(cga_colour(select & 0x0F));
        }
    } else {
        const std::uint8_t enable = card.attribute(attr::plane_enable);
        for (std::uint8_t i = 0; i < 4; ++i)
            rgb[i] = palette_colour(card, card.attribute(static_cast<std::uint8_t>(i & enable & 0x0F)));
    }
    std::array<Packed, 4> colours{};
    for (std::size_t i = 0; i < 4; ++i) colours[i] = pack(rgb[i]);
    // The buffer repeats after 16K on the CGA and 32K on the others; the mask also keeps every
    // read inside the 8000h-byte span. The start address counts words, so it is doubled to bytes.
    const std::uint32_t wrap = card.adapter() == Adapter::cga ? 0x3FFF : 0x7FFF;
    const std::uint32_t start = crtc.start_address() * 2u;
    const auto bytes = memory.linear_bytes().subspan(linear(colour_segment, 0), 0x8000);
    PixelOut out(f);
    const int per_row = f.width / (four_colours ? 4 : 8);
    for (int y = 0; y < f.height; ++y) {
        // Row 3 is odd and the second of its bank, so it begins at start + 2000h + 80.
        const std::uint32_t row = start + (static_cast<std::uint32_t>(y) & 1u) * 0x2000u +
                                  (static_cast<std::uint32_t>(y) >> 1) * 80u;
        for (int i = 0; i < per_row; ++i) {
            const std::uint8_t b = bytes[(row + static_cast<std::uint32_t>(i)) & wrap];
            // The check asks for eight pixels even when a byte holds four, so in four-colour mode
            // the last two bytes of the frame take the exact path rather than one.
            if (!out.room(8)) [[unlikely]] {
                if (four_colours)
                    for (int k = 3; k >= 0; --k) out.put_exact(colours[(b >> (2 * k)) & 3u]);
                else
                    for (int k = 7; k >= 0; --k) out.put_exact(colours[(b >> k) & 1u]);
            } else if (four_colours) {
                for (int k = 3; k >= 0; --k) out.put(colours[(b >> (2 * k)) & 3u]);
            } else {
                for (int k = 7; k >= 0; --k) out.put(colours[(b >> k) & 1u]);
            }
        }
    }
}

}  // namespace

bool render_frame(const VideoCard& card, const Memory& memory, Frame& frame) {
    const VideoMode& mode = card.mode();
    int width = mode.width, height = mode.height;
    enum class Layout { planar, chained, cga_four, cga_two } layout{};
    if (card.adapter() == Adapter::cga) {
        const std::uint8_t control = card.crtc().mode_control();
        // Both text-mode exits come before the first write to the frame, which keeps the promise
        // that a false result leaves it untouched.
        if ((control & 0x02) == 0) return false;
        const bool high = (control & 0x10) != 0;
        layout = high ? Layout::cga_two : Layout::cga_four;
        width = high ? 640 : 320;
        height = 200;
    } else {
        if (mode.kind == ModeKind::text || (card.graphics(gc::misc) & 0x01) == 0) return false;
        const unsigned map = (card.graphics(gc::misc) >> 2) & 3u;
        const std::uint8_t gmode = card.graphics(gc::mode);
        // Memory maps 2 and 3 are the 32K windows, read in the CGA layout; there the shift mode
        // bit 5 tells four colours from two. For the larger maps bit 6 tells 256 colours from
        // planar.
        if (map >= 2)
            layout = (gmode & 0x20) != 0 ? Layout::cga_four : Layout::cga_two;
        else
            layout = (gmode & 0x40) != 0 ? Layout::chained : Layout::planar;
    }
    frame.width = width;
    frame.height = height;
    frame.display_width = 640;
    frame.display_height = height <= 200 ? 400 : 480;
    // Overwrites every pixel with black, so nothing of an earlier frame remains, and gives the
    // renderers the exact size they write.
    frame.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Rgb{});
    // A blanked screen is still a graphics frame: the result is true, with all pixels black.
    if (card.adapter() != Adapter::cga && !card.screen_on()) return true;
    switch (layout) {
    case Layout::planar:
        render_planar(card, frame);
        break;
    case Layout::chained:
        render_chained(card, frame);
        break;
    case Layout::cga_four:
        render_cga(card, memory, true, frame);
        break;
    case Layout::cga_two:
        render_cga(card, memory, false, frame);
        break;
    }
    return true;
}

}  // namespace qbcall::machine
