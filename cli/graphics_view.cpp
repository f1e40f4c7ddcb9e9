/*
 * Turns the machine's displayed picture into output for a terminal, either as half-block
 * characters with two pixels to a cell or as a sixel image. For half blocks, update fits the
 * picture to the terminal, resample averages it down to that size, and the cells that changed
 * since the last call are written as escape sequences. The screen object keeps the layout, colour
 * depth and cells last drawn between calls, and a change of layout or depth forces a full redraw.
 * The sixel path keeps no state and encodes the whole picture each time. Helpers tell graphics
 * modes from text, give the frame rate and map picture positions to the mouse driver's screen.
 */
#include "cli/graphics_view.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "machine/bios_data_area.hpp"

namespace qbcall::cli {

// The gap between the ranges leaves out mode 7, the monochrome text mode.
bool graphics_mode(std::uint8_t mode) {
    return (mode >= 0x04 && mode <= 0x06) || (mode >= 0x0D && mode <= 0x13);
}

bool graphics_mode(const machine::Machine& machine) {
    return graphics_mode(machine.memory().read8(machine::bda::segment, machine::bda::video_mode));
}

// The order of the tests matters: a monochrome display gives 50 whatever the adapter, and the
// video mode counts only for a VGA on another display.
int frame_rate(const machine::Machine& machine) {
    if (machine.display() == machine::Display::monochrome) return 50;
    if (machine.config().adapter != machine::Adapter::vga) return 60;  // the CGA and the EGA
    const std::uint8_t mode = machine.memory().read8(machine::bda::segment, machine::bda::video_mode);
    // The VGA draws its 480-line modes at 60 frames a second, the others
    // (200 lines doubled, 350, 400) at 70.
    return mode == 0x11 || mode == 0x12 ? 60 : 70;
}

// Positions outside the picture are clamped to its edge before scaling, which keeps the result
// inside the driver's screen: with a picture 640 wide and a screen 320 wide, x = 700 becomes 639
// and then 319. Nothing moves while the driver reports no graphics screen.
void move_mouse_to_pixel(machine::Machine& machine, const Picture& picture, int x, int y) {
    const auto screen = machine.mouse().graphics_screen();
    if (!screen) return;
    const int w = std::max(picture.width, 1);
    const int h = std::max(picture.height, 1);
    machine.mouse().move_to(std::clamp(x, 0, w - 1) * screen->width / w,
                            std::clamp(y, 0, h - 1) * screen->height / h);
}

HalfBlockLayout fit_half_blocks(const Picture& picture, int columns, int rows) {
    HalfBlockLayout l;
    const int sw = shown_width(picture);
    const int sh = shown_height(picture);
    // The layout is returned as it was constructed; update takes zero columns as nothing to draw.
    if (sw <= 0 || sh <= 0 || columns <= 0 || rows <= 0) return l;
    // Pixels across and down, in the picture's shape: as wide as fits, then
    // as high as fits, each at most the picture's own count.
    int w = std::min(
        {columns, picture.width, std::max(1, sw * 2 * rows / sh), std::max(1, picture.height * sw / sh)});
    int h = std::max(1, w * sh / sw);
    h = std::min(h, picture.height);
    l.columns = std::max(1, w);
    // An odd number of pixel lines rounds up to a whole cell, so 47 lines take 24 rows.
    l.rows = std::clamp((h + 1) / 2, 1, rows);
    l.left = (columns - l.columns) / 2;
    l.top = (rows - l.rows) / 2;
    return l;
}

namespace {

// The steps are uneven, 95 and then 40 each, so a channel's level cannot be found by a plain
// division.
constexpr std::array<int, 6> cube_levels = {0, 95, 135, 175, 215, 255};

// The limits lie midway between neighbouring cube_levels, which picks the nearest level: 114 goes
// to 95, and 115, equally far from both, to 135.
int cube_index(int v) {
    return v < 48 ? 0 : v < 115 ? 1 : v < 155 ? 2 : v < 195 ? 3 : v < 235 ? 4 : 5;
}

// The squared distance is enough, since the results are only compared with each other.
int distance(int r, int g, int b, int r2, int g2, int b2) {
    return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

// The top eight bits stay zero. The cells in update rely on this to fit two colours and a mark
// into 64 bits.
std::uint32_t pack(Rgb c) {
    return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

Rgb unpack(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// The decimal digits of 0-255, for the colour sequences.
struct Decimals {
    std::array<std::array<char, 4>, 256> text{};  // digits, then their count in [3]
    // The count is stored as a number, not as a digit character: 207 becomes '2', '0', '7' and 3.
    constexpr Decimals() {
        for (int i = 0; i < 256; ++i) {
            auto& t = text[static_cast<std::size_t>(i)];
            if (i >= 100) {
                t = {static_cast<char>('0' + i / 100), static_cast<char>('0' + i / 10 % 10),
                     static_cast<char>('0' + i % 10), 3};
            } else if (i >= 10) {
                t = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0, 2};
            } else {
                t = {static_cast<char>('0' + i), 0, 0, 1};
            }
        }
    }
};
constexpr Decimals decimals;

// The number must not be negative, since anything below 256 indexes the table directly. Larger
// values, such as image sizes, take the slower path.
void append_number(std::string& out, int n) {
    if (n < 256) {
        const auto& t = decimals.text[static_cast<std::size_t>(n)];
        out.append(t.data(), static_cast<std::size_t>(t[3]));
    } else {
        out += std::to_string(n);
    }
}

// The 4x4 ordered-dither matrix: the order in which the pixels of a 4x4
// square light up as the brightness rises.
constexpr std::array<std::array<int, 4>, 4> dither_order = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

// Two tones: a shown pixel lit (white) or not (black) by its brightness
// (the luma of ITU-R BT.601) against its place in the dither matrix; black
// stays dark and white lit, and a mid grey lights half the pixels.
Rgb two_tone(Rgb c, int x, int y) {
    const int luma = (299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000;
    // Thresholds run from 8 to 248 in steps of 16. A grey of 128 reaches the eight from 8 to 120,
    // which lights half of each square.
    const int threshold =
        16 * dither_order[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)] + 8;
    return luma >= threshold ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

}  // namespace

// Tries the nearest cube colour and the nearest grey and keeps the closer, the cube on a tie. Grey
// 128 is 7 per channel away from cube level 135 but equals grey step 12, so it gives 244. The
// result is never below 16, which avoids the sixteen colours that terminals let users redefine.
std::uint8_t xterm_colour(Rgb c) {
    const int ri = cube_index(c.r), gi = cube_index(c.g), bi = cube_index(c.b);
    const int cube =
        distance(c.r, c.g, c.b, cube_levels[static_cast<std::size_t>(ri)],
                 cube_levels[static_cast<std::size_t>(gi)], cube_levels[static_cast<std::size_t>(bi)]);
    // The grey ramp: 8, 18, ... 238.
    const int mean = (c.r + c.g + c.b) / 3;
    // Rounds to the nearest grey: a mean of 12 gives step 0 (8), and 13 gives step 1 (18). The
    // clamp holds means near white at 238.
    const int grey_step = std::clamp((mean - 3) / 10, 0, 23);
    const int grey = 8 + 10 * grey_step;
    if (distance(c.r, c.g, c.b, grey, grey, grey) < cube) return static_cast<std::uint8_t>(232 + grey_step);
    return static_cast<std::uint8_t>(16 + 36 * ri + 6 * gi + bi);
}

Rgb xterm_rgb(std::uint8_t index) {
    if (index >= 232) {
        const auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return {v, v, v};
    }
    if (index < 16) return cga_palette[index];  // the terminal's own; near enough
    // Undoes 16 + 36r + 6g + b: index 208 leaves 192, which splits into 5, 2 and 0, or the colour
    // 255, 135, 0.
    const int i = index - 16;
    return {static_cast<std::uint8_t>(cube_levels[static_cast<std::size_t>(i / 36)]),
            static_cast<std::uint8_t>(cube_levels[static_cast<std::size_t>(i / 6 % 6)]),
            static_cast<std::uint8_t>(cube_levels[static_cast<std::size_t>(i % 6)])};
}

// Averages the source pixels under each target pixel. It reads layout_ and depth_, so update must
// set both before calling it.
void HalfBlockScreen::resample(const Picture& p) {
    const int w = layout_.columns;
    const int h = layout_.pixel_height();
    // The box edges depend only on the two sizes, so they are kept between frames. Each list has
    // one entry more than there are boxes, the last being the picture's full width or height.
    if (static_cast<int>(x_from_.size()) != w + 1 || picture_width_ != p.width ||
        static_cast<int>(y_from_.size()) != h + 1 || picture_height_ != p.height) {
        picture_width_ = p.width;
        picture_height_ = p.height;
        x_from_.resize(static_cast<std::size_t>(w + 1));
        y_from_.resize(static_cast<std::size_t>(h + 1));
        for (int x = 0; x <= w; ++x) x_from_[static_cast<std::size_t>(x)] = x * p.width / w;
        for (int y = 0; y <= h; ++y) y_from_[static_cast<std::size_t>(y)] = y * p.height / h;
    }
    pixels_.resize(static_cast<std::size_t>(w * h));
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(3 * w));
    for (int y = 0; y < h; ++y) {
        const int y0 = y_from_[static_cast<std::size_t>(y)];
        // Two edges can coincide when there are more target lines than source lines. Taking at
        // least one line keeps the divisor n below above zero; the columns are treated alike.
        const int y1 = std::max(y0 + 1, y_from_[static_cast<std::size_t>(y + 1)]);
        std::fill(sums.begin(), sums.end(), 0U);
        for (int sy = y0; sy < y1; ++sy) {
            const Rgb* row =
                p.pixels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(p.width);
            for (int x = 0; x < w; ++x) {
                const int x0 = x_from_[static_cast<std::size_t>(x)];
                const int x1 = std::max(x0 + 1, x_from_[static_cast<std::size_t>(x + 1)]);
                std::uint32_t r = 0, g = 0, b = 0;
                for (int sx = x0; sx < x1; ++sx) {
                    r += row[sx].r;
                    g += row[sx].g;
                    b += row[sx].b;
                }
                auto* s = &sums[static_cast<std::size_t>(3 * x)];
                s[0] += r;
                s[1] += g;
                s[2] += b;
            }
        }
        for (int x = 0; x < w; ++x) {
            const int x0 = x_from_[static_cast<std::size_t>(x)];
            const int x1 = std::max(x0 + 1, x_from_[static_cast<std::size_t>(x + 1)]);
            const auto n = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
            const auto* s = &sums[static_cast<std::size_t>(3 * x)];
            // Adding half the divisor rounds to nearest: a sum of 510 over 4 pixels gives 128.
            Rgb c{static_cast<std::uint8_t>((s[0] + n / 2) / n),
                  static_cast<std::uint8_t>((s[1] + n / 2) / n),
                  static_cast<std::uint8_t>((s[2] + n / 2) / n)};
            // Reducing the colour here, before cells are compared, means that a small change which
            // lands on the same palette entry causes no redraw.
            if (depth_ == ColourDepth::palette256) c = xterm_rgb(xterm_colour(c));
            if (depth_ == ColourDepth::none) c = two_tone(c, x, y);
            pixels_[static_cast<std::size_t>(y * w + x)] = pack(c);
        }
    }
}

// The returned view points into out_, so it holds only until the next call. It is empty when no
// cell changed or there is nothing to draw.
std::string_view HalfBlockScreen::update(const Picture& picture, int columns, int rows, ColourDepth depth) {
    out_.clear();
    const HalfBlockLayout l = fit_half_blocks(picture, columns, rows);
    if (l.columns == 0 || picture.pixels.size() < static_cast<std::size_t>(picture.width * picture.height))
        return out_;
    // The old cells describe other positions or another colour form, so forgetting them makes
    // every cell be drawn again.
    if (l.left != layout_.left || l.top != layout_.top || l.columns != layout_.columns ||
        l.rows != layout_.rows || depth != depth_)
        shown_.clear();
    layout_ = l;
    depth_ = depth;
    resample(picture);
    const auto cells = static_cast<std::size_t>(l.columns * l.rows);
    const bool all = shown_.size() != cells;
    if (all) shown_.assign(cells, 0);
    const int h = l.pixel_height();

    // Wider than the 24-bit colours so that -1 can equal none of them, which makes the first
    // coloured cell set what it needs.
    std::int64_t fg = -1, bg = -1;  // the colours set last, none yet
    int at_row = -1, at_column = -1;
    auto colour = [&](bool foreground, std::uint32_t v) {
        out_ += foreground ? "38;" : "48;";
        if (depth == ColourDepth::direct) {
            out_ += "2;";
            append_number(out_, static_cast<int>(v >> 16));
            out_ += ';';
            append_number(out_, static_cast<int>((v >> 8) & 0xFF));
            out_ += ';';
            append_number(out_, static_cast<int>(v & 0xFF));
        } else {
            out_ += "5;";
            append_number(out_, xterm_colour(unpack(v)));
        }
    };
    for (int r = 0; r < l.rows; ++r) {
        const std::uint32_t* upper = pixels_.data() + static_cast<std::size_t>(2 * r * l.columns);
        // With an odd number of pixel lines the last row has no lower half, and it is drawn as
        // black.
        const std::uint32_t* lower = 2 * r + 1 < h ? upper + l.columns : nullptr;
        for (int c = 0; c < l.columns; ++c) {
            const std::uint32_t top = upper[c];
            const std::uint32_t bottom = lower != nullptr ? lower[c] : 0;
            // Bit 63 marks a cell as drawn, so even an all-black one differs from the zero that
            // shown_ is filled with. The upper colour sits from bit 32, the lower from bit 0.
            const std::uint64_t cell = (std::uint64_t{1} << 63) | (std::uint64_t{top} << 32) | bottom;
            auto& was = shown_[static_cast<std::size_t>(r * l.columns + c)];
            if (!all && was == cell) continue;
            was = cell;
            // In two tones the terminal's own look, whatever was set before.
            if (depth == ColourDepth::none && out_.empty()) out_ += "\x1b[0m";
            // Writing a character moves the cursor one column on, so neighbouring changed cells
            // need no move. Each row's first changed cell does get one, so nothing depends on the
            // terminal wrapping lines. Terminal positions count from 1.
            if (at_row != r || at_column != c) {
                out_ += "\x1b[";
                append_number(out_, l.top + r + 1);
                out_ += ';';
                append_number(out_, l.left + c + 1);
                out_ += 'H';
            }
            if (depth == ColourDepth::none) {
                // The terminal's own tones: the lit halves drawn.
                out_ += top != 0 ? (bottom != 0 ? "\u2588" : "\u2580") : (bottom != 0 ? "\u2584" : " ");
                at_row = r;
                at_column = c + 1;
                continue;
            }
            // One colour: a blank in it; two: the upper half block.
            const bool solid = top == bottom;
            const bool set_fg = !solid && fg != top;
            const bool set_bg = bg != bottom;
            if (set_fg || set_bg) {
                out_ += "\x1b[";
                if (set_fg) colour(true, top);
                if (set_fg && set_bg) out_ += ';';
                if (set_bg) colour(false, bottom);
                out_ += 'm';
                if (set_fg) fg = top;
                if (set_bg) bg = bottom;
            }
            out_ += solid ? " " : "\u2580";
            at_row = r;
            at_column = c + 1;
        }
    }
    // Leaves the terminal in its default colours for whatever is written next, which is why fg and
    // bg start unset on each call.
    if (fg >= 0 || bg >= 0) out_ += "\x1b[0m";
    return out_;
}

// Gives the colours as drawn, after any palette or two-tone reduction. An index past the last
// cell, as before the first draw, throws std::out_of_range. The mask strips the drawn mark.
HalfBlockScreen::CellColours HalfBlockScreen::shown(int column, int row) const {
    const std::uint64_t v = shown_.at(static_cast<std::size_t>(row * layout_.columns + column));
    return {unpack(static_cast<std::uint32_t>(v >> 32) & 0xFFFFFF), unpack(static_cast<std::uint32_t>(v))};
}

std::string sixel_image(const Picture& picture, int width, int height) {
    std::string out;
    if (width <= 0 || height <= 0 || picture.width <= 0 || picture.height <= 0) return out;
    // The picture's pixels at the image's size, as palette indexes.
    std::vector<int> xs(static_cast<std::size_t>(width));
    // Picks the nearest source column instead of averaging, so scaling adds no colours beyond
    // those gathered for the palette.
    for (int x = 0; x < width; ++x) xs[static_cast<std::size_t>(x)] = x * picture.width / width;
    std::map<std::uint32_t, int> palette;
    for (const Rgb c : picture.pixels) {
        palette.emplace(pack(c), 0);
        // One colour past 256 is enough to know that the palette must be reduced.
        if (palette.size() > 256) break;
    }
    const bool reduce = palette.size() > 256;
    // 6 levels of red and blue, 7 of green.
    auto reduced = [](Rgb c) {
        return Rgb{static_cast<std::uint8_t>(c.r * 6 / 256 * 51),
                   static_cast<std::uint8_t>(c.g * 7 / 256 * 255 / 6),
                   static_cast<std::uint8_t>(c.b * 6 / 256 * 51)};
    };
    if (reduce) {
        palette.clear();
        for (const Rgb c : picture.pixels) palette.emplace(pack(reduced(c)), 0);
    }
    std::vector<std::uint32_t> colours;
    for (auto& [rgb, index] : palette) {
        index = static_cast<int>(colours.size());
        colours.push_back(rgb);
    }
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        const int sy = y * picture.height / height;
        for (int x = 0; x < width; ++x) {
            Rgb c = picture.at(xs[static_cast<std::size_t>(x)], sy);
            if (reduce) c = reduced(c);
            // The lookup finds an existing entry, because the palette was filled from these same
            // pixels with the same reduction applied.
            indexes[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(palette[pack(c)]);
        }
    }

    // DCS P1=0 (aspect 2:1 ignored with raster attributes), P2=1 (pixels
    // not drawn keep what is there), then raster attributes: square pixels
    // and the size.
    out += "\x1bP0;1;0q\"1;1;";
    append_number(out, width);
    out += ';';
    append_number(out, height);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb c = unpack(colours[i]);
        out += '#';
        append_number(out, static_cast<int>(i));
        out += ";2;";
        // Sixel colours are percentages, so 255 becomes 100 and 128 becomes 50.
        append_number(out, c.r * 100 / 255);
        out += ';';
        append_number(out, c.g * 100 / 255);
        out += ';';
        append_number(out, c.b * 100 / 255);
    }
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width));
    std::vector<char> present(colours.size());
    for (int band = 0; band < height; band += 6) {
        // A sixel covers six pixel lines, and the last band may have fewer: a height of 200 leaves
        // 2 lines after 33 full bands.
        const int lines = std::min(6, height - band);
        std::fill(present.begin(), present.end(), char{0});
        for (int dy = 0; dy < lines; ++dy)
            for (int x = 0; x < width; ++x)
                present[indexes[static_cast<std::size_t>((band + dy) * width + x)]] = 1;
        bool first = true;
        // Each colour in the band gets its own pass over the full width. Pixels of other colours
        // are zero bits, which leave earlier passes standing.
        for (std::size_t colour = 0; colour < colours.size(); ++colour) {
            if (present[colour] == 0) continue;
            for (int x = 0; x < width; ++x) {
                std::uint8_t b = 0;
                for (int dy = 0; dy < lines; ++dy)
                    if (indexes[static_cast<std::size_t>((band + dy) * width + x)] ==
                        static_cast<std::uint8_t>(colour))
                        b = static_cast<std::uint8_t>(b | (1 << dy));
                bits[static_cast<std::size_t>(x)] = b;
            }
            if (!first) out += '$';  // back to the band's start for the next colour
            first = false;
            out += '#';
            append_number(out, static_cast<int>(colour));
            // Runs of one sixel as !COUNT.
            for (int x = 0; x < width;) {
                int run = 1;
                while (x + run < width &&
                       bits[static_cast<std::size_t>(x + run)] == bits[static_cast<std::size_t>(x)])
                    ++run;
                // The six bits, top pixel lowest, map to the characters from '?' to '~'.
                const char ch = static_cast<char>('?' + bits[static_cast<std::size_t>(x)]);
                // A repeat takes at least three characters, so it only saves space from a run of
                // four.
                if (run > 3) {
                    out += '!';
                    append_number(out, run);
                    out += ch;
                } else {
                    out.append(static_cast<std::size_t>(run), ch);
                }
                x += run;
            }
        }
        // Moves to the start of the next band.
        out += '-';
    }
    out += "\x1b\\";
    return out;
}

}  // namespace qbcall::cli
