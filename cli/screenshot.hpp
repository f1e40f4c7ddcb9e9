// Pictures of the text screen as the monitor shows it, written as PNG.
//
// A character cell is 9 by 16 pixels, as on the VGA in its text modes, so
// an 80x25 screen is 720x400 (a 40-column screen has cells twice as wide).
// The glyphs are the VGA font of the console fonts (read at run time); the
// ninth column repeats the eighth for the line-drawing codes C0h-DFh, so
// that frames join, and is background for the rest. The colour adapter's
// cells are in its 16 colours; the monochrome adapter's in the green of its
// monitor: normal, bright, underlined, reversed and hidden. Blinking text is
// drawn in its visible phase, and the cursor is drawn where the BIOS has it,
// in the shape the program set.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/terminal_view.hpp"
#include "machine/machine.hpp"

namespace qbcall::cli {

// The code page 437 glyphs of console fonts of 8-pixel-wide, 16-line
// glyphs (PSF, version 1 or 2, gzip-compressed or not), found through each
// font's table of which glyph draws which Unicode character.
class ConsoleFont {
public:
    // The VGA glyphs from the console fonts Debian installs. No one of them
    // has all 256 (each leaves out a few symbols, or draws the double lines
    // single), so each code is taken from the first in a list that has it.
    // nullopt, with `error` saying where it looked, when none is there.
    static std::optional<ConsoleFont> load_default(std::string& error);
    static std::optional<ConsoleFont> load(const std::string& path, std::string& error);

    // The 16 rows of the glyph for a code page 437 code (bit 7 leftmost);
    // blank for a code the font has no glyph for.
    const std::array<std::uint8_t, 16>& glyph(std::uint8_t code) const { return cp437_[code]; }
    bool has(std::uint8_t code) const { return have_[code]; }
    // Takes the glyphs this font lacks from another.
    void fill_from(const ConsoleFont& other);

private:
    std::array<std::array<std::uint8_t, 16>, 256> cp437_{};
    std::bitset<256> have_{};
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

// The displayed screen as the monitor shows it.
Picture picture_of(const machine::Machine& machine, const ConsoleFont& font);

// Writes a picture as an 8-bit RGB PNG; false with `error` set on failure.
bool write_png(const std::string& path, const Picture& picture, std::string& error);
// The displayed screen written to `path` with the default font.
bool save_screen(const machine::Machine& machine, const std::string& path, std::string& error);

// Reads an 8-bit RGB PNG (for checking pictures).
std::optional<Picture> read_png(const std::string& path, std::string& error);

}  // namespace qbcall::cli
