// The graphics modes shown live: a picture of the card (cli::Picture, as the
// renderer makes it) turned into what a terminal or a window can show.
//
// A terminal shows a picture with Unicode half blocks: each cell is two
// pixels, the upper one the foreground of U+2580 (▀), the lower one its
// background, in 24-bit colour where the terminal has it and in the 256
// colours of the xterm palette otherwise. The picture is scaled down to fit
// the terminal in the shape the monitor shows it (display_width and
// display_height), each shown pixel the average of the picture's pixels it
// covers, and centred. Only the cells that changed since the last picture
// are sent. A terminal that speaks sixel can be sent the picture itself.
//
// Without colour (NO_COLOR, --color=never, a terminal with none) the
// picture is shown in the terminal's own two tones, with no colour
// sequence at all: each shown pixel is lit (the terminal's foreground) or
// not by its brightness, dithered in a fixed 4x4 pattern so that greys and
// colours of different brightness stay apart, and each cell is a blank,
// an upper (▀) or lower (▄) half block or a full block (█).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/screenshot.hpp"
#include "machine/machine.hpp"

namespace qbcall::cli {

// Whether the BIOS mode the machine shows (0040:0049) is a graphics mode:
// the CGA's 04h-06h, the EGA's 0Dh-10h, the VGA's 11h-13h.
bool graphics_mode(std::uint8_t mode);
bool graphics_mode(const machine::Machine& machine);

// The frames a second of the card that shows the mode: the VGA's 70 (60
// in its 480-line modes), the CGA's and EGA's 60, the monochrome
// adapter's 50.
int frame_rate(const machine::Machine& machine);

// The driver's point under a pixel of the picture of a graphics mode, on
// the mode's virtual screen (machine::MouseDriver::graphics_screen).
void move_mouse_to_pixel(machine::Machine& machine, const Picture& picture, int x, int y);

// The shape the monitor shows a picture in.
inline int shown_width(const Picture& p) {
    return p.display_width > 0 ? p.display_width : p.width;
}
inline int shown_height(const Picture& p) {
    return p.display_height > 0 ? p.display_height : p.height;
}

// Where a picture sits in a terminal of `columns` by `rows` cells: its
// first cell (from 0) and its size in cells; two pixels a cell down.
struct HalfBlockLayout {
    int left = 0, top = 0;
    int columns = 0, rows = 0;
    int pixel_height() const { return 2 * rows; }
};
// The largest size of the picture's shape that fits, taking a cell as
// twice as high as wide, and no larger than the picture itself.
HalfBlockLayout fit_half_blocks(const Picture& picture, int columns, int rows);

// direct: 24-bit colour; palette256: the xterm palette; none: two tones.
enum class ColourDepth { direct, palette256, none };

// The xterm palette's colour (16-255: the 6x6x6 cube and the grey ramp)
// nearest to a colour, and its colour.
std::uint8_t xterm_colour(Rgb c);
Rgb xterm_rgb(std::uint8_t index);

// A terminal's screen of half blocks: what it shows, and the bytes that
// bring it to a new picture.
class HalfBlockScreen {
public:
    // The bytes that show `picture` on a terminal of `columns` by `rows`
    // cells, given that it shows what the last update drew (or is blank
    // after forget()). Cells outside the picture are left alone. The
    // sequences are ECMA-48's: cursor position, SGR 38/48 with ;2;R;G;B or
    // ;5;N, and an SGR 0 at the end (in two tones: an SGR 0 first, then no
    // SGR at all).
    std::string_view update(const Picture& picture, int columns, int rows, ColourDepth depth);
    // The terminal was cleared (or its size or what it shows changed): the
    // next update draws every cell.
    void forget() { shown_.clear(); }
    const HalfBlockLayout& layout() const { return layout_; }

    // The colours of a cell after the last update (for tests; in two tones
    // a lit pixel is white, an unlit one black).
    struct CellColours {
        Rgb top, bottom;
    };
    CellColours shown(int column, int row) const;

private:
    void resample(const Picture& picture);

    HalfBlockLayout layout_;
    ColourDepth depth_ = ColourDepth::direct;
    int picture_width_ = 0, picture_height_ = 0;
    std::vector<int> x_from_, y_from_;   // the picture's pixels each shown pixel covers
    std::vector<std::uint32_t> pixels_;  // the shown pixels, 0x00RRGGBB, row by row
    std::vector<std::uint64_t> shown_;   // per cell: top << 32 | bottom, as the terminal has it
    std::string out_;
};

// A picture as a sixel image of `width` by `height` pixels (scaled from the
// picture by nearest pixels), with its own palette of the colours it has
// (at most 256; a picture with more is reduced to 6x7x6 levels), starting
// with DCS and ending with ST.
std::string sixel_image(const Picture& picture, int width, int height);

}  // namespace qbcall::cli
