/*
 * Draws BASIC's graphics straight into the video card's memory and keeps the state that drawing
 * depends on. Entering a mode sets the clip rectangle, the memory layout, the tables between
 * attributes and pixel values, and the palette to return to. World coordinates become pixels
 * through a scale and an origin, and a change of view or window recomputes the scales before it
 * puts the last point back at the centre. Boxes, fills and clears come down to line and hline,
 * which write planar memory by bytes or words where they can and go pixel by pixel elsewhere. The
 * palette is put back through interrupt 10h.
 */
#include "host/basic/run/graphics.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "host/basic/lang/types.hpp"
#include "machine/bios_data_area.hpp"

namespace qbcall::host::basic {

namespace bda = machine::bda;
using machine::Adapter;

namespace {

// The height-to-width ratio of the mode's pixel grid, corrected for a 4:3 screen: 320 x 200 gives
// 4/3 * 200/320 = 0.8333, and 640 x 480 gives 1, its pixels being square.
constexpr double aspect_of(int width, int height) {
    return 4.0 / 3.0 * height / width;
}

// QuickBASIC's SCREEN modes on the EGA/VGA with 256 KiB: resolution, bits
// a pixel in each plane, planes, attributes, colours PALETTE can choose
// (0: any DAC value), CIRCLE's aspect, pages, text rows and columns, and the
// least adapter that has the mode.
constexpr std::array<ScreenMode, 9> modes = {{
    {1, 0x04, 320, 200, 2, 1, 4, 16, aspect_of(320, 200), 1, 25, 40, Adapter::cga},
    {2, 0x06, 640, 200, 1, 1, 2, 16, aspect_of(640, 200), 1, 25, 80, Adapter::cga},
    {7, 0x0D, 320, 200, 1, 4, 16, 16, aspect_of(320, 200), 8, 25, 40, Adapter::ega},
    {8, 0x0E, 640, 200, 1, 4, 16, 16, aspect_of(640, 200), 4, 25, 80, Adapter::ega},
    {9, 0x10, 640, 350, 1, 4, 16, 64, aspect_of(640, 350), 2, 25, 80, Adapter::ega},
    {10, 0x0F, 640, 350, 1, 2, 4, 9, aspect_of(640, 350), 2, 25, 80, Adapter::ega},
    {11, 0x11, 640, 480, 1, 1, 2, 0, aspect_of(640, 480), 1, 30, 80, Adapter::vga},
    {12, 0x12, 640, 480, 1, 4, 16, 0, aspect_of(640, 480), 1, 30, 80, Adapter::vga},
    {13, 0x13, 320, 200, 8, 1, 256, 0, aspect_of(320, 200), 1, 25, 40, Adapter::vga},
}};

// A rounded coordinate as INTEGER holds it.
int to_coordinate(double v) {
    // In the default rounding mode halves go to the even neighbour, so 2.5 becomes 2 and 3.5
    // becomes 4.
    const double r = std::nearbyint(v);
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // caught too. The test comes before the cast because converting an out-of-range double to int
    // is undefined.
    if (!(r >= -32768.0 && r <= 32767.0))
        fail(std::isnan(v) ? Error::illegal_function_call : Error::overflow);
    return static_cast<int>(r);
}

// The pixels of a line from (x1, y1) to (x2, y2), both ends included, in
// order along its longer axis, one a step (Bresenham's walk, the error
// starting at half a step so the line is centred on the true one).
template <class Dot>
void walk_line(int x1, int y1, int x2, int y2, int dx, int dy, Dot dot) {
    const int sx = x2 >= x1 ? 1 : -1;
    const int sy = y2 >= y1 ? 1 : -1;
    if (dx >= dy) {
        // For dx = 4 and dy = 2 from (0, 0), err starts at 2 and the dots are (0,0), (1,0), (2,1),
        // (3,1), (4,2).
        int err = dx / 2;
        int y = y1;
        for (int x = x1;; x += sx) {
            dot(x, y);
            // Tested after the dot and before the step, so the end point is drawn and a line of no
            // length still gives one pixel.
            if (x == x2) break;
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
        }
    } else {
        int err = dy / 2;
        int x = x1;
        for (int y = y1;; y += sy) {
            dot(x, y);
            if (y == y2) break;
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        }
    }
}

}  // namespace

const ScreenMode* find_screen_mode(int number) {
    for (const auto& m : modes)
        if (m.number == number) return &m;
    return nullptr;
}

std::span<const ScreenMode> screen_modes() {
    return modes;
}

// A run that starts in a graphics mode (one a CHAINing program set) takes
// it up as SCREEN leaves it.
Graphics::Graphics(machine::Machine& machine)
    : machine_(&machine), card_(&machine.video_card()), planes_(card_->planes_for_writing().data()) {
    // The BIOS's mode byte and the card's own mode must agree before a mode is taken up. A card
    // left in a mode outside the table, such as a text mode, enters none, and the palette is still
    // captured below.
    const std::uint8_t bios = machine.memory().read8(bda::segment, bda::video_mode);
    for (const auto& m : modes)
        if (m.bios_mode == bios && card_->mode().number == bios) enter(&m);
    capture_palette();
}

void Graphics::no_mode() {
    fail(Error::illegal_function_call);
}

// A null mode means no graphics: the clip becomes an empty-initialised Clip and the layout and
// tables keep their old contents. The palette is captured in either case, so this must run after
// the card has been set to the mode and before the program changes any colour.
void Graphics::enter(const ScreenMode* mode) {
    mode_ = mode;
    capture_palette();
    active_page_ = 0;
    page_offset_ = 0;
    view_set_ = false;
    window_set_ = false;
    origin_x_ = origin_y_ = 0;
    if (mode == nullptr) {
        screen_ = clip_ = Clip{};
        return;
    }
    bios_mode_ = mode->bios_mode;
    const auto kind = card_->mode().kind;
    layout_ = kind == machine::ModeKind::chained  ? Layout::chained
              : kind == machine::ModeKind::planar ? Layout::planar
                                                  : Layout::card;
    row_bytes_ = card_->mode().width / 8u;
    screen_ = clip_ = Clip{0, 0, mode->width - 1, mode->height - 1};
    foreground_ = mode->attributes - 1;
    // SCREEN 13 has 256 attributes, which would make 255 the foreground; it is held to 15.
    if (foreground_ > 15) foreground_ = 15;
    // Works as a mask because the attribute counts in the table are powers of two: with 16
    // attributes, colour 20 is drawn as 4.
    const unsigned mask = static_cast<unsigned>(mode->attributes - 1);
    for (unsigned v = 0; v < 256; ++v) {
        const unsigned a = v & mask;
        // SCREEN 10's two bits live in planes 0 and 2, so attribute bit 1 moves to pixel bit 2 and
        // back: attributes 0, 1, 2, 3 are pixels 0, 1, 4, 5.
        if (mode->number == 10) {
            to_pixel_[v] = static_cast<std::uint8_t>((a & 1u) | ((a & 2u) << 1));
            from_pixel_[v] = static_cast<std::uint8_t>((v & 1u) | ((v & 4u) >> 1));
        } else {
            to_pixel_[v] = static_cast<std::uint8_t>(a);
            from_pixel_[v] = static_cast<std::uint8_t>(v & mask);
        }
    }
    set_scales();
    centre_last_point();
}

// Read from the BIOS data area on every call, so a page change made through the BIOS is seen here
// as well. It is independent of the active page, where drawing goes.
int Graphics::visual_page() const {
    return machine_->memory().read8(bda::segment, bda::active_page);
}

// The offset counts addresses within one plane, not bytes of the interleaved array, so users of it
// multiply by 4. With a page size of 2000h, page 3 starts at 6000h. Modes that are not planar keep
// offset 0.
void Graphics::set_active_page(int page) {
    active_page_ = page;
    const ScreenMode* m = mode();
    const auto& card_mode = card_->mode();
    page_offset_ = m != nullptr && card_mode.kind == machine::ModeKind::planar
                       ? static_cast<std::uint16_t>(page * card_mode.page_size)
                       : std::uint16_t{0};
}

// With screen set, coordinates still count from the screen's corner and the view only clips;
// otherwise they count from the view's own corner.
void Graphics::set_view(Clip view, bool screen) {
    clip_ = view;
    view_set_ = true;
    origin_x_ = screen ? 0 : view.x1;
    origin_y_ = screen ? 0 : view.y1;
    set_scales();
    centre_last_point();
}

void Graphics::reset_view() {
    clip_ = screen_;
    view_set_ = false;
    origin_x_ = origin_y_ = 0;
    set_scales();
    centre_last_point();
}

// The corners are kept as given, so a window named from right to left gets a negative x scale. The
// screen flag is stored but does not enter the scales.
void Graphics::set_window(double x1, double y1, double x2, double y2, bool screen) {
    window_set_ = true;
    window_screen_ = screen;
    wx1_ = x1;
    wy1_ = y1;
    wx2_ = x2;
    wy2_ = y2;
    set_scales();
    centre_last_point();
}

void Graphics::reset_window() {
    window_set_ = false;
    set_scales();
    centre_last_point();
}

// The window's corners land on the view's corner pixels.
void Graphics::set_scales() {
    if (!window_set_) {
        sx_ = sy_ = 1;
        return;
    }
    // The distance between corner pixels is one less than the view's width: a window from -10 to
    // 10 across 320 pixels gives 319 / 20 = 15.95 pixels a unit.
    sx_ = (clip_.x2 - clip_.x1) / (wx2_ - wx1_);
    sy_ = (clip_.y2 - clip_.y1) / (wy2_ - wy1_);
}

// Needs the clip, origin and scales already up to date. For a view of (10,20)-(109,69) with its
// own origin, the point is (60 - 10, 45 - 20) = (50, 25) before it is turned into world
// coordinates.
void Graphics::centre_last_point() {
    // The middle of the view in view coordinates (160, 100 on a screen of
    // 320 x 200), then as the world names it.
    const double vx = (clip_.x1 + clip_.x2 + 1) / 2 - origin_x_;
    const double vy = (clip_.y1 + clip_.y2 + 1) / 2 - origin_y_;
    last_x = world_x(vx);
    last_y = world_y(vy);
}

// Rounding happens once, after the origin is added, and a result outside INTEGER's range fails
// rather than wraps. Positions off the screen are allowed; clipping comes later.
int Graphics::physical_x(double world_x) const {
    return to_coordinate(view_x(world_x) + origin_x_);
}

int Graphics::physical_y(double world_y) const {
    return to_coordinate(view_y(world_y) + origin_y_);
}

// Checks the range of a byte, not the mode's number of attributes; a larger attribute is reduced
// by to_pixel_ when it is drawn.
int Graphics::attribute(std::int32_t colour) const {
    if (colour < 0 || colour > 255) fail(Error::illegal_function_call);
    return colour;
}

// Takes physical coordinates with the ends in either order and clips them itself, so callers may
// pass a run that is partly or wholly outside the view.
void Graphics::hline(int x1, int x2, int y, int colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y < clip_.y1 || y > clip_.y2) return;
    x1 = std::max(x1, clip_.x1);
    x2 = std::min(x2, clip_.x2);
    if (x1 > x2) return;
    const auto& card_mode = card_->mode();
    if (card_mode.kind == machine::ModeKind::planar) {
        // Whole bytes of each plane at once: the partial bytes at the ends
        // through their masks.
        const std::uint8_t value = to_pixel_[static_cast<std::uint8_t>(colour)];
        const unsigned row =
            static_cast<unsigned>(page_offset_) + static_cast<unsigned>(y) * (card_mode.width / 8u);
        auto planes = card_->planes_for_writing();
        const unsigned first = static_cast<unsigned>(x1) / 8u, last = static_cast<unsigned>(x2) / 8u;
        for (unsigned b = first; b <= last; ++b) {
            unsigned mask = 0xFFu;
            // For x1 = 3 and x2 = 10 the first byte's mask is 1Fh and the last one's E0h. When
            // both ends share a byte the two masks combine: 2 to 5 gives 3Fh & FCh = 3Ch.
            if (b == first) mask &= 0xFFu >> (static_cast<unsigned>(x1) & 7u);
            if (b == last) mask &= (0xFF00u >> ((static_cast<unsigned>(x2) & 7u) + 1u)) & 0xFFu;
            // The four planes' bytes for one address lie side by side, hence the 4. The 16-bit
            // cast wraps the address within a 64 KiB plane.
            const std::size_t at = std::size_t{static_cast<std::uint16_t>(row + b)} * 4;
            // Planes whose colour bit is 0 are cleared under the mask, so the old colour does not
            // show through.
            for (unsigned p = 0; p < 4; ++p) {
                std::uint8_t& byte = planes[at + p];
                byte = static_cast<std::uint8_t>(((value >> p) & 1u) != 0 ? (byte | mask) : (byte & ~mask));
            }
        }
        return;
    }
    for (int x = x1; x <= x2; ++x) put(x, y, colour);
}

// Returns the style as rotated by the pixels walked, so that box can carry the pattern on from one
// side to the next. A solid style is the same after any rotation and is returned unchanged.
std::uint16_t Graphics::line(int x1, int y1, int x2, int y2, int colour, std::uint16_t style) {
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    // One order of the endpoints for both: left to right along x, top to
    // bottom along y, so swapping them draws the same pixels.
    if (dx >= dy ? x1 > x2 : y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (style == 0xFFFF) {
        if (dy == 0) {
            hline(x1, x2, y1, colour);
            return style;
        }
        // Wholly inside the view: no clip test a pixel.
        const bool inside = clip_.contains(x1, y1) && clip_.contains(x2, y2);
        if (inside && layout_ == Layout::planar) {
            planar_line(x1, y1, x2, y2, to_pixel_[static_cast<std::uint8_t>(colour)]);
            return style;
        }
        if (inside) {
            walk_line(x1, y1, x2, y2, dx, dy, [&](int x, int y) { put(x, y, colour); });
            return style;
        }
    }
    // Styled lines and solid ones that leave the view come here. The style turns one bit for each
    // pixel walked, even one not drawn, so clipping does not shift the pattern: F0F0h after five
    // pixels is 1E1Eh.
    walk_line(x1, y1, x2, y2, dx, dy, [&](int x, int y) {
        if ((style & 0x8000u) != 0) plot(x, y, colour);
        style = static_cast<std::uint16_t>((style << 1) | (style >> 15));
    });
    return style;
}

// A solid line wholly on the screen in a 16-colour mode, from the left (the
// top if steep) as line() orders it: the same pixels as put() would draw,
// walking the planes' address and bit instead of working each pixel's out.
void Graphics::planar_line(int x1, int y1, int x2, int y2, std::uint8_t value) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const std::uint32_t colour = plane_bytes_[value & 15u];
    // Signed, because a shallow line ordered left to right may still run upwards.
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(row_bytes_) * 4 * (y2 >= y1 ? 1 : -1);
    std::uint8_t* at = planes_ + (std::size_t{page_offset_} + static_cast<std::size_t>(y1) * row_bytes_ +
                                  static_cast<std::size_t>(x1) / 8u) *
                                     4u;
    // The leftmost pixel of a byte is its top bit: x = 10 is byte 1, bit 20h.
    unsigned bit = 0x80u >> (static_cast<unsigned>(x1) & 7u);
    const int sx = x2 >= x1 ? 1 : -1;
    auto dot = [&] {
        // The pixel's bit repeated in all four plane bytes, so one word operation replaces the
        // pixel in every plane and leaves its seven neighbours alone. memcpy avoids any demand on
        // alignment.
        const std::uint32_t mask = 0x01010101u * bit;
        std::uint32_t word;
        std::memcpy(&word, at, 4);
        word = (word & ~mask) | (mask & colour);
        std::memcpy(at, &word, 4);
    };
    auto step_x = [&] {
        // Leftward steps occur in steep lines, which line() orders by y and not by x. Leaving a
        // byte at either side moves four bytes, to the neighbouring address in the same planes.
        if (sx > 0) {
            bit >>= 1;
            if (bit == 0) {
                bit = 0x80u;
                at += 4;
            }
        } else {
            bit <<= 1;
            if (bit == 0x100u) {
                bit = 0x01u;
                at -= 4;
            }
        }
    };
    if (dx >= dy) {
        int err = dx / 2;
        // Counts steps since no coordinates are kept; dx + 1 dots are drawn, and the address does
        // not move after the last one.
        for (int n = 0;; ++n) {
            dot();
            if (n == dx) break;
            step_x();
            err -= dy;
            if (err < 0) {
                at += row;
                err += dx;
            }
        }
    } else {
        int err = dy / 2;
        for (int n = 0;; ++n) {
            dot();
            if (n == dy) break;
            at += row;
            err -= dx;
            if (err < 0) {
                step_x();
                err += dy;
            }
        }
    }
}

// The four sides, each corner drawn once: top and bottom whole, the sides
// between them.
void Graphics::box(int x1, int y1, int x2, int y2, int colour, std::uint16_t style) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    style = line(x1, y1, x2, y1, colour, style);
    // The early returns keep flat boxes from drawing a pixel twice: one row is just the top, two
    // rows have no sides between them, and a box one pixel wide gets a single side. A box of
    // (0,0)-(3,2) draws 4 + 4 + 1 + 1 pixels.
    if (y2 == y1) return;
    style = line(x1, y2, x2, y2, colour, style);
    if (y2 - y1 < 2) return;
    style = line(x1, y1 + 1, x1, y2 - 1, colour, style);
    if (x2 != x1) line(x2, y1 + 1, x2, y2 - 1, colour, style);
}

// Rows are clipped before the loop, so a box reaching far off the view costs no empty passes, and
// one wholly above or below it runs none. hline deals with the x order and clipping.
void Graphics::fill_box(int x1, int y1, int x2, int y2, int colour) {
    if (y1 > y2) std::swap(y1, y2);
    y1 = std::max(y1, clip_.y1);
    y2 = std::min(y2, clip_.y2);
    for (int y = y1; y <= y2; ++y) hline(x1, x2, y, colour);
}

void Graphics::clear_view() {
    fill_box(clip_.x1, clip_.y1, clip_.x2, clip_.y2, 0);
}

// hline clips to clip_, so it is widened to the whole screen for the fill and then put back; the
// origin, scales and last point are untouched.
void Graphics::clear_screen() {
    const Clip view = clip_;
    clip_ = screen_;
    clear_view();
    clip_ = view;
}

// A page is page_size addresses of four plane bytes. Equal pages, modes that are not planar and
// pages reaching past the card's memory are left alone without an error.
void Graphics::copy_page(int from, int to) {
    const auto& card_mode = card_->mode();
    if (from == to || card_mode.kind != machine::ModeKind::planar) return;
    auto planes = card_->planes_for_writing();
    const std::size_t size = std::size_t{card_mode.page_size} * 4;
    const std::size_t source = std::size_t(from) * size, target = std::size_t(to) * size;
    if (source + size > planes.size() || target + size > planes.size()) return;
    std::memmove(planes.data() + target, planes.data() + source, size);
}

// What is read here becomes the state restore_palette returns to, so a call after the program has
// changed colours would make those the defaults.
void Graphics::capture_palette() {
    for (std::uint8_t i = 0; i < 16; ++i) default_registers_[i] = card_->attribute(i);
    default_registers_[16] = card_->attribute(machine::attr::overscan);
    for (unsigned i = 0; i < 256; ++i) default_dac_[i] = card_->dac(static_cast<std::uint8_t>(i));
}

void Graphics::restore_palette() {
    for (std::uint8_t i = 0; i < 16; ++i) {
        machine::Registers regs;
        regs.ax = 0x1000;
        // Function 1000h takes the register in BL and its value in BH: value 14h for register 6 is
        // BX = 1406h.
        regs.bx = static_cast<std::uint16_t>((default_registers_[i] << 8) | i);
        machine_->interrupt(0x10, regs);
    }
    if (card_->adapter() != Adapter::vga) return;
    for (unsigned i = 0; i < 256; ++i) {
        // Entries that still hold their default are skipped, which saves an interrupt for each of
        // them.
        if (card_->dac(static_cast<std::uint8_t>(i)) == default_dac_[i]) continue;
        machine::Registers regs;
        regs.ax = 0x1010;
        regs.bx = static_cast<std::uint16_t>(i);
        // Function 1010h takes red in DH, green in CH and blue in CL, with the DAC register in BX.
        regs.dx = static_cast<std::uint16_t>(default_dac_[i].r << 8);
        regs.cx = static_cast<std::uint16_t>((default_dac_[i].g << 8) | default_dac_[i].b);
        machine_->interrupt(0x10, regs);
    }
}

}  // namespace qbcall::host::basic
