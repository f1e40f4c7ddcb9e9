/*
 * Turns the machine's displayed screen into an RGB picture and stores it as a PNG. picture_of()
 * takes the adapter's rendered frame when there is one and otherwise draws the text cells itself
 * from the font, the attributes and the BIOS cursor. save_screen() runs the whole path: load the
 * font, draw, scale to the monitor's shape, write. read_png() goes the other way, from a file to a
 * Picture.
 */
#include "cli/screenshot.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "cli/output_files.hpp"
#include "machine/rom_fonts.hpp"
#include "machine/video_frame.hpp"

namespace qbcall::cli {

// Copies all 256 glyphs out of the ROM set, so glyph() can be indexed with any 8-bit code without
// a check.
std::optional<ConsoleFont> ConsoleFont::load_default(std::string&) {
    ConsoleFont font;
    for (unsigned c = 0; c < 256; ++c) {
        const auto rows = machine::rom_glyph(16, static_cast<std::uint8_t>(c));
        std::copy(rows.begin(), rows.end(), font.cp437_[c].begin());
    }
    return font;
}

namespace {

// The monochrome monitor's green: off, normal and bright.
constexpr Rgb mda_off{0x00, 0x00, 0x00};
constexpr Rgb mda_normal{0x28, 0xB4, 0x28};
constexpr Rgb mda_bright{0x8C, 0xFF, 0x8C};

struct Look {
    Rgb fg, bg;
    bool underline = false;
};

// On a colour screen the low four bits pick the foreground and bits 4 to 6 the background: 1Eh is
// colour 14 on colour 1. Bit 7 is masked off, so 9Eh looks the same. On a monochrome screen hidden
// is tested before reverse, and a reversed cell gets no underline.
Look look_of(std::uint8_t attribute, bool mono) {
    if (!mono) return {cga_palette[attribute & 0x0F], cga_palette[(attribute >> 4) & 0x07], false};
    const MonoLook m = mono_look(attribute);
    if (m.hidden) return {mda_off, mda_off, false};
    if (m.reverse) return {mda_off, m.bright ? mda_bright : mda_normal, false};
    return {m.bright ? mda_bright : mda_normal, mda_off, m.underline};
}

}  // namespace

// The mouse driver's graphics cursor over a graphics mode's picture: where
// its screen mask is 0 the pixel goes black, where its cursor mask is 1 the
// colour is inverted (on black: white), as the AND and XOR do to the colour
// bits in video memory.
void overlay_mouse_cursor(const machine::Machine& machine, Picture& p) {
    const auto at = machine.mouse().cursor_pixel();
    if (!at) return;
    // Entries 0 to 15 are the screen mask's rows and 16 to 31 the cursor mask's, with the leftmost
    // pixel in the top bit.
    const auto& masks = machine.mouse().cursor_masks();
    for (int row = 0; row < 16; ++row) {
        const int y = at->y + row;
        // The cursor may hang over an edge of the picture; pixels outside are skipped, since the
        // index below would land in another row or outside the vector.
        if (y < 0 || y >= p.height) continue;
        for (int col = 0; col < 16; ++col) {
            const int x = at->x + col;
            if (x < 0 || x >= p.width) continue;
            const unsigned bit = 0x8000u >> col;
            Rgb& px = p.pixels[static_cast<std::size_t>(y * p.width + x)];
            // The order matters: blackening first and inverting second gives white where both
            // apply, while the reverse would give black. A screen bit of 1 with a cursor bit of 0
            // leaves the pixel alone.
            if ((masks[static_cast<std::size_t>(row)] & bit) == 0) px = Rgb{0, 0, 0};
            if ((masks[static_cast<std::size_t>(16 + row)] & bit) != 0)
                px = Rgb{static_cast<std::uint8_t>(~px.r), static_cast<std::uint8_t>(~px.g),
                         static_cast<std::uint8_t>(~px.b)};
        }
    }
}

Picture picture_of(const machine::Machine& machine, const ConsoleFont& font) {
    machine::Frame frame;
    // When render_frame() returns false, or the display is not the colour one, the text path below
    // draws the picture.
    if (machine.display() == machine::Display::colour &&
        machine::render_frame(machine.video_card(), machine.memory(), frame)) {
        Picture p;
        p.width = frame.width;
        p.height = frame.height;
        p.display_width = frame.display_width;
        p.display_height = frame.display_height;
        p.pixels.resize(frame.pixels.size());
        // The two Rgb types are distinct, and the pixels are copied as raw bytes, so their sizes
        // have to agree.
        static_assert(sizeof(Rgb) == sizeof(machine::Rgb));
        std::memcpy(p.pixels.data(), frame.pixels.data(), frame.pixels.size() * sizeof(Rgb));
        overlay_mouse_cursor(machine, p);
        return p;
    }
    const ScreenGeometry s = displayed_screen(machine);
    // Both widths give the same picture width: 80 columns of 9 pixels and 40 columns of 18 are
    // each 720.
    const int scale = s.columns <= 40 ? 2 : 1;
    const int cell_w = 9 * scale;
    Picture p;
    p.width = s.columns * cell_w;
    p.height = s.rows * 16;
    p.pixels.assign(static_cast<std::size_t>(p.width * p.height), Rgb{0, 0, 0});
    auto put = [&p](int x, int y, Rgb c) { p.pixels[static_cast<std::size_t>(y * p.width + x)] = c; };
    const auto cursor = bios_cursor(machine);
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.columns; ++c) {
            const Cell cell =
                shown_cell(machine, s, static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(c));
            const Look look = look_of(cell.attribute, s.mono);
            const auto& rows = font.glyph(cell.character);
            const bool line_drawing = cell.character >= 0xC0 && cell.character <= 0xDF;
            // An empty range, top below bottom, so that no line matches in cells without the
            // cursor.
            int cursor_top = 16, cursor_bottom = -1;
            if (cursor && cursor->row == r && cursor->column == c) {
                // Scan lines of the adapter's cell, stretched to 16.
                cursor_top = cursor->start_line * 16 / cursor->cell_lines;
                cursor_bottom = (cursor->end_line + 1) * 16 / cursor->cell_lines - 1;
            }
            for (int y = 0; y < 16; ++y) {
                const std::uint8_t bits = rows[static_cast<std::size_t>(y)];
                // Solid lines cross all nine columns, so an underline runs unbroken from one cell
                // to the next.
                const bool solid = (look.underline && y == 14) || (y >= cursor_top && y <= cursor_bottom);
                for (int x = 0; x < 9; ++x) {
                    // For x from 0 to 7 the bits are read from bit 7 down; the ninth column tests
                    // bit 0 again.
                    const bool on = x < 8 ? ((bits >> (7 - x)) & 1) != 0 : line_drawing && (bits & 1) != 0;
                    const Rgb colour = (on || solid) ? look.fg : look.bg;
                    for (int k = 0; k < scale; ++k) put(c * cell_w + x * scale + k, r * 16 + y, colour);
                }
            }
        }
    }
    return p;
}

bool write_png(const std::string& path, const Picture& picture, std::string& error) {
    png_image image{};
    // libpng checks this field and refuses the image if it is not set.
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // PNG_FORMAT_RGB means three bytes a pixel, so the vector can be handed over as it is. A row
    // stride of 0 below tells libpng that the rows are packed without gaps.
    static_assert(sizeof(Rgb) == 3);
    // Through a temporary file put in place when whole (libpng's own file
    // writer removes the target when it fails).
    try {
        OutputFile out(path);
        if (png_image_write_to_stdio(&image, out.stream(), 0, picture.pixels.data(), 0, nullptr) == 0) {
            // Returning here skips replace(), so a partly written picture is not put in place.
            error = "cannot write " + path + ": " + image.message;
            return false;
        }
        return out.replace(error);
    } catch (const std::runtime_error& e) {
        error = e.what();
        return false;
    }
}

// Picks the nearest source pixel by integer division, which rounds down and so stays inside the
// picture. From 320 to 640 wide, columns 4 and 5 both come from column 2. The result has no
// display size of its own, so scaling it again changes nothing.
Picture at_display_size(const Picture& picture) {
    const int w = picture.display_width > 0 ? picture.display_width : picture.width;
    const int h = picture.display_height > 0 ? picture.display_height : picture.height;
    if (w == picture.width && h == picture.height) return picture;
    Picture out;
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const int from_y = y * picture.height / h;
        for (int x = 0; x < w; ++x)
            out.pixels[static_cast<std::size_t>(y * w + x)] = picture.at(x * picture.width / w, from_y);
    }
    return out;
}

bool save_screen(const machine::Machine& machine, const std::string& path, std::string& error) {
    const auto font = ConsoleFont::load_default(error);
    return font && write_png(path, at_display_size(picture_of(machine, *font)), error);
}

std::optional<Picture> read_png(const std::string& path, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = "cannot read " + path + ": " + image.message;
        return std::nullopt;
    }
    // Set after the header is read, because that step fills in the file's own format; libpng then
    // converts the pixels to RGB.
    image.format = PNG_FORMAT_RGB;
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    // The buffer must have its full size before the read is finished, as libpng writes straight
    // into it.
    p.pixels.resize(static_cast<std::size_t>(p.width * p.height));
    if (png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr) == 0) {
        error = "cannot read " + path + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

}  // namespace qbcall::cli
