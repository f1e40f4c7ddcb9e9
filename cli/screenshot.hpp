// Pictures of the text screen as the monitor shows it, written as PNG.
//
// A character cell is 9 by 16 pixels, as on the VGA in its text modes, so
// an 80x25 screen is 720x400 (a 40-column screen has cells twice as wide).
// The glyphs are the video ROM's 8x16 set (machine/rom_fonts.hpp); the
// ninth column repeats the eighth for the line-drawing codes C0h-DFh, so
// that frames join, and is background for the rest. The colour adapter's
// cells are in its 16 colours; the monochrome adapter's in the green of its
// monitor: normal, bright, underlined, reversed and hidden. Blinking text is
// drawn in its visible phase, and the cursor is drawn where the BIOS has it,
// in the shape the program set. A graphics mode's picture is the
// adapter's frame (machine/video_frame.hpp) with the mouse driver's cursor
// drawn over it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/terminal_view.hpp"
#include "machine/machine.hpp"

namespace qbcall::cli {

// The code page 437 glyphs of 8-pixel-wide, 16-line cells: the video ROM's
// 8x16 set, made at build time from the console fonts Debian packages.
class ConsoleFont {
public:
    // Always there (the optional and the error stay for callers that once
    // had to look for fonts on the host).
    static std::optional<ConsoleFont> load_default(std::string& error);

    // The 16 rows of the glyph for a code page 437 code (bit 7 leftmost).
    const std::array<std::uint8_t, 16>& glyph(std::uint8_t code) const { return cp437_[code]; }

private:
    std::array<std::array<std::uint8_t, 16>, 256> cp437_{};
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row by row
    // The size at which the monitor shows the picture with square pixels (a
    // 320x200 graphics mode fills the same tube as 640x400); 0 means the
    // picture's own size. Views scale to this shape.
    int display_width = 0;
    int display_height = 0;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The displayed screen as the monitor shows it: a text mode's cells, or a
// graphics mode's frame (at the mode's own size, with the display size set)
// with the mouse cursor over it.
Picture picture_of(const machine::Machine& machine, const ConsoleFont& font);
// The mouse driver's graphics cursor drawn over a graphics mode's picture.
void overlay_mouse_cursor(const machine::Machine& machine, Picture& picture);

// The picture scaled to the size the monitor shows it at (display_width x
// display_height), each pixel repeated; the same picture when it has none.
Picture at_display_size(const Picture& picture);

// Writes a picture as an 8-bit RGB PNG; false with `error` set on failure.
bool write_png(const std::string& path, const Picture& picture, std::string& error);
// The displayed screen written to `path` with the default font, at the
// size the monitor shows it.
bool save_screen(const machine::Machine& machine, const std::string& path, std::string& error);

// Reads an 8-bit RGB PNG (for checking pictures).
std::optional<Picture> read_png(const std::string& path, std::string& error);

}  // namespace qbcall::cli
