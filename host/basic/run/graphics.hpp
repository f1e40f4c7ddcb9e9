// The graphics state of a BASIC run: the SCREEN mode, its pages, the
// graphics viewport (VIEW), the world coordinates (WINDOW), the colours
// and the last point, and the drawing every graphics statement comes down
// to, on physical pixels.
//
// Pixels go into the modelled card's memory (machine/video_card.hpp): the
// four planes of the EGA/VGA modes, the buffer at B8000h of the CGA modes,
// as the BIOS's pixel function puts them. So a picture PSET draws is the
// one PEEK at A000h or B800h reads, that INT 10h function 0Dh reads back,
// that a POKE or an OUT to the card changes, and that the display shows.
//
// Coordinates. A statement's coordinates are world coordinates: the view's
// own pixels (counted from the view's top left after VIEW, from the
// screen's after VIEW SCREEN or without a view), or WINDOW's. They are
// mapped to view coordinates (what PMAP gives), rounded half to even as
// CINT rounds, and offset by the view's origin to physical pixels, which
// are clipped to the view rectangle.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

// One of QuickBASIC's SCREEN modes.
struct ScreenMode {
    int number = 0;              // SCREEN n
    std::uint8_t bios_mode = 3;  // the BIOS's mode (INT 10h function 00h)
    int width = 0;               // pixels
    int height = 0;
    int bits_per_pixel = 1;  // in each plane: 1, 2 (SCREEN 1) or 8 (SCREEN 13)
    int planes = 1;          // 4 in the EGA/VGA's 16-colour modes, 2 in SCREEN 10
    int attributes = 2;      // colour attributes a pixel can have
    int colours = 2;         // colours PALETTE can give an attribute (0: a DAC value)
    double aspect = 1.0;     // CIRCLE's default: 4/3 of the height over the width
    int pages = 1;           // pages of video memory (SCREEN ,,apage,vpage)
    int text_rows = 25;
    int text_columns = 80;
    machine::Adapter least = machine::Adapter::cga;  // the least adapter that has it
};

// QuickBASIC's table: modes 1, 2 and 7 to 13 (null for any other number).
const ScreenMode* find_screen_mode(int number);
std::span<const ScreenMode> screen_modes();

// A rectangle of physical pixels, inclusive.
struct Clip {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    friend bool operator==(const Clip&, const Clip&) = default;
};

class Graphics {
public:
    explicit Graphics(machine::Machine& machine);

    // The mode in use, or null in SCREEN 0 (and after a BIOS mode set the
    // program made itself: the state follows the BIOS data area's mode).
    const ScreenMode* mode() const {
        if (mode_ == nullptr) return nullptr;
        return machine_->memory().read8(machine::bda::segment, machine::bda::video_mode) == bios_mode_
                   ? mode_
                   : nullptr;
    }
    // The mode for a graphics statement: "Illegal function call" without one.
    const ScreenMode& require() const {
        const ScreenMode* m = mode();
        if (m == nullptr) [[unlikely]]
            no_mode();
        return *m;
    }

    // After the BIOS has set the mode: the whole screen is the view, no
    // WINDOW, the mode's default colours, the last point in the middle,
    // page 0 active and shown. Null: SCREEN 0.
    void enter(const ScreenMode* mode);
    // Pages: the one drawn on and the one shown (through INT 10h function 05h).
    int active_page() const { return active_page_; }
    int visual_page() const;
    void set_active_page(int page);

    // ---- the viewport (VIEW)
    Clip clip() const { return clip_; }
    bool view_set() const { return view_set_; }
    // VIEW [SCREEN] (x1, y1)-(x2, y2), physical and inclusive; `screen`:
    // coordinates stay the screen's (VIEW SCREEN), else they count from
    // the view's top left.
    void set_view(Clip view, bool screen);
    void reset_view();

    // ---- world coordinates (WINDOW)
    // WINDOW [SCREEN] (x1, y1)-(x2, y2): x1 < x2 and y1 < y2 (the caller
    // sorts); without SCREEN the larger y is at the top.
    void set_window(double x1, double y1, double x2, double y2, bool screen);
    void reset_window();
    bool window_set() const { return window_set_; }
    // World to view coordinates and back (PMAP 0-3), unrounded.
    double view_x(double world_x) const { return window_set_ ? (world_x - wx1_) * sx_ : world_x; }
    double view_y(double world_y) const {
        return window_set_ ? (window_screen_ ? (world_y - wy1_) * sy_ : (wy2_ - world_y) * sy_) : world_y;
    }
    double world_x(double view_x) const { return window_set_ ? view_x / sx_ + wx1_ : view_x; }
    double world_y(double view_y) const {
        return window_set_ ? (window_screen_ ? view_y / sy_ + wy1_ : wy2_ - view_y / sy_) : view_y;
    }
    // A world point to physical pixels: rounded, "Overflow" outside INTEGER.
    int physical_x(double world_x) const;
    int physical_y(double world_y) const;
    // The view's origin on the screen: physical = view coordinates + origin.
    int origin_x() const { return origin_x_; }
    int origin_y() const { return origin_y_; }

    // ---- colours and the last point
    int foreground() const { return foreground_; }
    void set_foreground(int attribute) { foreground_ = attribute; }
    // A colour attribute a statement gives, checked and kept within the
    // mode's attributes: "Illegal function call" below 0 or above 255.
    int attribute(std::int32_t colour) const;
    // The last point, in world coordinates (STEP and DRAW start there).
    double last_x = 0, last_y = 0;
    // The middle of the view, in world coordinates: where SCREEN, VIEW and
    // WINDOW leave the last point.
    void centre_last_point();

    // ---- drawing, on physical pixels (clipped to the view)
    void plot(int x, int y, int colour) {
        if (clip_.contains(x, y)) put(x, y, colour);
    }
    // The attribute at a pixel, -1 outside the view.
    int pixel(int x, int y) const { return clip_.contains(x, y) ? get(x, y) : -1; }
    void hline(int x1, int x2, int y, int colour);
    // Both endpoints drawn, the same pixels either way round; `style`'s bits
    // from bit 15 down say which pixels along the line are drawn (FFFFh all).
    // Returns the style as it stands after the line (rotated once a pixel).
    std::uint16_t line(int x1, int y1, int x2, int y2, int colour, std::uint16_t style = 0xFFFF);
    void box(int x1, int y1, int x2, int y2, int colour, std::uint16_t style = 0xFFFF);
    void fill_box(int x1, int y1, int x2, int y2, int colour);
    // Every pixel of the view (or the whole screen) in attribute 0.
    void clear_view();
    void clear_screen();

    // PCOPY: a whole page of video memory onto another.
    void copy_page(int from, int to);

    // The palette as the last mode set left it (the attribute controller's
    // registers, the DAC), and PALETTE alone putting it back through the
    // BIOS (INT 10h function 10h).
    void capture_palette();
    void restore_palette();

    // The pixel itself, unclipped but within the screen: in the planes
    // directly in SCREEN 13 and the 16-colour modes (as the card's own
    // put_pixel stores it), through the card elsewhere.
    void put(int x, int y, int colour) {
        const std::uint8_t value = to_pixel_[static_cast<std::uint8_t>(colour)];
        const auto ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
        if (layout_ == Layout::chained) {
            const unsigned n = (uy * 320u + ux) & 0xFFFFu;
            planes_[(n & ~3u) * 4u + (n & 3u)] = value;
        } else if (layout_ == Layout::planar) {
            // The four planes' bytes of the address as one word: the
            // pixel's bit in each, set where the colour has that plane.
            const unsigned a = (page_offset_ + uy * row_bytes_ + ux / 8u) & 0xFFFFu;
            std::uint8_t* at = planes_ + std::size_t{a} * 4u;
            const std::uint32_t bit = 0x01010101u * (0x80u >> (ux & 7u));
            std::uint32_t word;
            std::memcpy(&word, at, 4);
            word = (word & ~bit) | (bit & plane_bytes_[value & 15u]);
            std::memcpy(at, &word, 4);
        } else {
            card_->put_pixel(page_offset_, ux, uy, value);
        }
    }
    int get(int x, int y) const {
        return from_pixel_[card_->get_pixel(page_offset_, static_cast<unsigned>(x),
                                            static_cast<unsigned>(y)) &
                           0xFFu];
    }

private:
    [[noreturn, gnu::cold]] static void no_mode();
    void set_scales();
    void planar_line(int x1, int y1, int x2, int y2, std::uint8_t value);

    machine::Machine* machine_;
    machine::VideoCard* card_;
    std::uint8_t* planes_;  // the card's four planes, interleaved by address
    enum class Layout : std::uint8_t { chained, planar, card } layout_ = Layout::card;
    unsigned row_bytes_ = 80;  // a pixel row's bytes in each plane
    const ScreenMode* mode_ = nullptr;
    std::uint8_t bios_mode_ = 3;  // the BIOS mode `mode_` was entered in
    int active_page_ = 0;
    std::uint16_t page_offset_ = 0;
    Clip screen_{};
    Clip clip_{};
    bool view_set_ = false;
    int origin_x_ = 0, origin_y_ = 0;
    bool window_set_ = false;
    bool window_screen_ = false;
    double wx1_ = 0, wy1_ = 0, wx2_ = 0, wy2_ = 0;
    double sx_ = 1, sy_ = 1;
    int foreground_ = 15;
    // Attribute to the pixel value the card stores, and back: the identity
    // masked to the mode's bits, except SCREEN 10, whose attributes 0-3 are
    // planes 0 and 2.
    std::array<std::uint8_t, 256> to_pixel_{};
    std::array<std::uint8_t, 256> from_pixel_{};
    // A 16-colour pixel value as four plane bytes: byte p FFh where the
    // value has bit p.
    static constexpr std::array<std::uint32_t, 16> plane_bytes_ = [] {
        std::array<std::uint32_t, 16> t{};
        for (unsigned v = 0; v < 16; ++v)
            for (unsigned p = 0; p < 4; ++p)
                if (((v >> p) & 1u) != 0) t[v] |= 0xFFu << (8 * p);
        return t;
    }();
    std::array<std::uint8_t, 17> default_registers_{};  // 16 palette registers, the overscan
    std::array<machine::Dac6, 256> default_dac_{};
};

}  // namespace qbcall::host::basic
