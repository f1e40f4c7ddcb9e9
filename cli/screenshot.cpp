#include "cli/screenshot.hpp"

#include <png.h>
#include <zlib.h>

#include <map>

#include "cli/output_files.hpp"

namespace qbcall::cli {

namespace {

// Where the VGA console fonts are, best first: the full VGA set where a
// system has it, then Debian's console-setup fonts, whose Greek set has
// the double lines and the symbols of 01h-1Fh and whose Latin sets have
// the accented letters the Greek one leaves out.
constexpr std::array<const char*, 5> font_places = {
    "/usr/share/consolefonts/default8x16.psfu.gz",    "/usr/share/kbd/consolefonts/default8x16.psfu.gz",
    "/usr/share/consolefonts/FullGreek-VGA16.psf.gz", "/usr/share/consolefonts/Uni2-VGA16.psf.gz",
    "/usr/share/consolefonts/Lat15-VGA16.psf.gz",
};

// Characters some fonts draw under a near twin's name.
char32_t twin(char32_t c) {
    switch (c) {
    case U'►':
        return U'▶';
    case U'◄':
        return U'◀';
    default:
        return 0;
    }
}

// A console font file is small; more than this is not one.
constexpr std::size_t max_font_bytes = 1 << 20;

std::optional<std::string> read_gzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) return std::nullopt;
    std::string out;
    std::array<char, 16384> buffer{};
    int n;
    while ((n = gzread(f, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        out.append(buffer.data(), static_cast<std::size_t>(n));
        if (out.size() > max_font_bytes) break;
    }
    const bool ok = n == 0;
    gzclose(f);
    if (!ok) return std::nullopt;
    return out;
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

// Decodes one UTF-8 character of a PSF2 table at `at`, moving past it.
char32_t next_utf8(const std::string& s, std::size_t& at, std::size_t end) {
    const auto b0 = static_cast<unsigned char>(s[at++]);
    int more = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    char32_t cp = more == 3 ? (b0 & 0x07) : more == 2 ? (b0 & 0x0F) : more == 1 ? (b0 & 0x1F) : b0;
    while (more-- > 0 && at < end) cp = (cp << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
    return cp;
}

}  // namespace

std::optional<ConsoleFont> ConsoleFont::load_default(std::string& error) {
    std::string tried;
    std::optional<ConsoleFont> font;
    for (const char* place : font_places) {
        std::string why;
        if (auto more = load(place, why)) {
            if (!font)
                font = std::move(more);
            else
                font->fill_from(*more);
            if (font->have_.count() == 256) break;
        }
        tried += std::string(tried.empty() ? "" : ", ") + place;
    }
    if (!font)
        error = "no VGA console font found (Debian's console-setup-linux has them); looked for " + tried;
    return font;
}

void ConsoleFont::fill_from(const ConsoleFont& other) {
    for (std::size_t c = 0; c < 256; ++c)
        if (!have_[c] && other.have_[c]) {
            cp437_[c] = other.cp437_[c];
            have_[c] = true;
        }
}

std::optional<ConsoleFont> ConsoleFont::load(const std::string& path, std::string& error) {
    const auto data = read_gzip(path);
    if (!data) {
        error = "cannot read the font " + path;
        return std::nullopt;
    }
    const std::string& s = *data;
    std::size_t glyphs = 0, charsize = 0, first = 0, table = 0;
    bool psf2 = false, has_table = false;
    if (s.size() >= 4 && static_cast<unsigned char>(s[0]) == 0x36 &&
        static_cast<unsigned char>(s[1]) == 0x04) {
        const auto mode = static_cast<unsigned char>(s[2]);
        glyphs = (mode & 0x01) != 0 ? 512 : 256;
        has_table = (mode & 0x06) != 0;
        charsize = static_cast<unsigned char>(s[3]);
        first = 4;
    } else if (s.size() >= 32 && le32(s, 0) == 0x864AB572) {
        psf2 = true;
        first = le32(s, 8);
        has_table = (le32(s, 12) & 1) != 0;
        glyphs = le32(s, 16);
        charsize = le32(s, 20);
        if (le32(s, 24) != 16 || le32(s, 28) != 8) {
            error = path + " is not an 8x16 font";
            return std::nullopt;
        }
    } else {
        error = path + " is not a console font";
        return std::nullopt;
    }
    if (charsize != 16 || glyphs == 0 || glyphs > 4096 || first + glyphs * charsize > s.size()) {
        error = path + " is not an 8x16 font, or is cut short";
        return std::nullopt;
    }
    table = first + glyphs * charsize;

    // Which glyph draws each Unicode character.
    std::map<char32_t, std::size_t> by_char;
    if (has_table) {
        std::size_t at = table;
        for (std::size_t g = 0; g < glyphs && at < s.size(); ++g) {
            bool in_sequence = false;  // combining sequences name no single character
            while (at < s.size()) {
                if (psf2) {
                    const auto b = static_cast<unsigned char>(s[at]);
                    if (b == 0xFF) {
                        ++at;
                        break;
                    }
                    if (b == 0xFE) {
                        ++at;
                        in_sequence = true;
                        continue;
                    }
                    const char32_t cp = next_utf8(s, at, s.size());
                    if (!in_sequence) by_char.emplace(cp, g);
                } else {
                    if (at + 2 > s.size()) {
                        at = s.size();
                        break;
                    }
                    const auto v = static_cast<char32_t>(static_cast<unsigned char>(s[at]) |
                                                         (static_cast<unsigned char>(s[at + 1]) << 8));
                    at += 2;
                    if (v == 0xFFFF) break;
                    if (v == 0xFFFE) {
                        in_sequence = true;
                        continue;
                    }
                    if (!in_sequence) by_char.emplace(v, g);
                }
            }
        }
    }
    ConsoleFont font;
    for (unsigned c = 0; c < 256; ++c) {
        std::size_t g = c;
        if (has_table) {
            const char32_t wanted = cp437_code_point(static_cast<std::uint8_t>(c));
            auto it = by_char.find(wanted);
            if (it == by_char.end() && twin(wanted) != 0) it = by_char.find(twin(wanted));
            if (it == by_char.end()) continue;  // stays blank
            g = it->second;
        }
        if (g >= glyphs) continue;
        for (std::size_t row = 0; row < 16; ++row)
            font.cp437_[c][row] = static_cast<std::uint8_t>(s[first + g * charsize + row]);
        font.have_[c] = true;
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

Look look_of(std::uint8_t attribute, bool mono) {
    if (!mono) return {cga_palette[attribute & 0x0F], cga_palette[(attribute >> 4) & 0x07], false};
    const MonoLook m = mono_look(attribute);
    if (m.hidden) return {mda_off, mda_off, false};
    if (m.reverse) return {mda_off, m.bright ? mda_bright : mda_normal, false};
    return {m.bright ? mda_bright : mda_normal, mda_off, m.underline};
}

}  // namespace

Picture picture_of(const machine::Machine& machine, const ConsoleFont& font) {
    const ScreenGeometry s = displayed_screen(machine);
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
            int cursor_top = 16, cursor_bottom = -1;
            if (cursor && cursor->row == r && cursor->column == c) {
                // Scan lines of the adapter's cell, stretched to 16.
                cursor_top = cursor->start_line * 16 / cursor->cell_lines;
                cursor_bottom = (cursor->end_line + 1) * 16 / cursor->cell_lines - 1;
            }
            for (int y = 0; y < 16; ++y) {
                const std::uint8_t bits = rows[static_cast<std::size_t>(y)];
                const bool solid = (look.underline && y == 14) || (y >= cursor_top && y <= cursor_bottom);
                for (int x = 0; x < 9; ++x) {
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
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    static_assert(sizeof(Rgb) == 3);
    // Through a temporary file put in place when whole (libpng's own file
    // writer removes the target when it fails).
    try {
        OutputFile out(path);
        if (png_image_write_to_stdio(&image, out.stream(), 0, picture.pixels.data(), 0, nullptr) == 0) {
            error = "cannot write " + path + ": " + image.message;
            return false;
        }
        return out.replace(error);
    } catch (const std::runtime_error& e) {
        error = e.what();
        return false;
    }
}

bool save_screen(const machine::Machine& machine, const std::string& path, std::string& error) {
    const auto font = ConsoleFont::load_default(error);
    return font && write_png(path, picture_of(machine, *font), error);
}

std::optional<Picture> read_png(const std::string& path, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = "cannot read " + path + ": " + image.message;
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.pixels.resize(static_cast<std::size_t>(p.width * p.height));
    if (png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr) == 0) {
        error = "cannot read " + path + ": " + image.message;
        png_image_free(&image);
        return std::nullopt;
    }
    return p;
}

}  // namespace qbcall::cli
