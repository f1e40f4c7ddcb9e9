// Makes the video ROM's character sets (8x8, 8x14 and 8x16, code page 437)
// from the VGA console fonts Debian's console-setup-linux installs, as a C++
// source for the machine model. Run by the build:
//
//   make_rom_fonts OUTPUT.cpp FONT_DIR
//
// Each size is put together from several fonts (FullGreek, Uni2, Lat15),
// each code from the first that has its character in its Unicode table, as
// no single one has all 256. The 8x8 fonts lack five symbols (9Eh, A9h,
// ECh, EFh, F0h): those are drawn from the 8x16 glyph with each pair of
// rows ORed into one (and a 8x14 one from the 8x16 glyph without its top
// and bottom rows). A code none of them has stops the build, naming it.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "machine/code_page_437.hpp"

namespace {

// The cap is tested after each chunk is appended, so a string can pass it by up to one buffer
// before reading stops. Such a file is then refused whole, not cut to size.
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
    // gzread gives 0 at the end of the data and -1 on an error, while leaving the loop at the size
    // cap keeps n positive. So one test turns down both failures.
    const bool ok = n == 0;
    gzclose(f);
    if (!ok) return std::nullopt;
    return out;
}

// The caller must know that four bytes exist at `at`. Going through unsigned char stops sign
// extension where char is signed: bytes 72 B5 4A 86 give 864AB572h, whose top byte would otherwise
// be widened as a negative number.
std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

// Decodes one character and leaves `at` on the byte after it; `at` must be inside the string on
// entry. The lead byte sets how many bytes follow, each adding six bits: E2 96 BA goes 2h, 96h,
// 25BAh. Nothing is validated, and a sequence cut off by the string's end returns what was
// gathered so far.
char32_t next_utf8(const std::string_view s, std::size_t& at) {
    const auto b0 = static_cast<unsigned char>(s[at++]);
    int more = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : 0;
    char32_t cp = more == 3 ? (b0 & 0x07) : more == 2 ? (b0 & 0x0F) : more == 1 ? (b0 & 0x1F) : b0;
    while (more-- > 0 && at < s.size()) cp = (cp << 6) | (static_cast<unsigned char>(s[at++]) & 0x3F);
    return cp;
}

char32_t code_point(std::uint8_t code) {
    const auto text = qbcall::machine::cp437_utf8(code);
    std::size_t at = 0;
    return next_utf8(text, at);
}

// Characters some fonts draw under a near twin's name.
char32_t twin(char32_t c) {
    // 0 means there is no twin. load asks only after the exact character was not found, so a font
    // that has both keeps its own.
    switch (c) {
    case U'►':
        return U'▶';
    case U'◄':
        return U'◀';
    default:
        return 0;
    }
}

// A default Font has no entries, while a loaded one has exactly 256. main tells the two apart by
// glyphs.empty() and indexes by code only after a load.
struct Font {
    std::size_t height = 0;
    std::vector<std::vector<std::uint8_t>> glyphs;  // by code; empty where missing
};

// The code page 437 glyphs of one PSF font (version 1 or 2) of 8-pixel rows.
bool load(const std::string& path, std::size_t height, Font& font, std::string& error) {
    const auto data = read_gzip(path);
    if (!data) {
        error = "cannot read " + path;
        return false;
    }
    const std::string& s = *data;
    std::size_t glyphs = 0, charsize = 0, first = 0;
    bool psf2 = false, has_table = false;
    if (s.size() >= 4 && static_cast<unsigned char>(s[0]) == 0x36 &&
        static_cast<unsigned char>(s[1]) == 0x04) {
        const auto mode = static_cast<unsigned char>(s[2]);
        // Bit 0 of the mode doubles the glyph count; either of the next two bits announces a
        // Unicode table. This version has no width field: a row is one byte, so the glyph size is
        // also the height.
        glyphs = (mode & 0x01) != 0 ? 512 : 256;
        has_table = (mode & 0x06) != 0;
        charsize = static_cast<unsigned char>(s[3]);
        first = 4;
    } else if (s.size() >= 32 && le32(s, 0) == 0x864AB572) {
        psf2 = true;
        // The header states its own length, so glyphs are found from that and not from a fixed 32.
        first = le32(s, 8);
        has_table = (le32(s, 12) & 1) != 0;
        glyphs = le32(s, 16);
        charsize = le32(s, 20);
        if (le32(s, 28) != 8) {
            error = path + " is not 8 pixels wide";
            return false;
        }
    } else {
        error = path + " is not a console font";
        return false;
    }
    // With the size matched and the count capped first, the glyph data comes to at most 4096 * 16
    // = 65536 bytes. The last test keeps the glyph copies below within the file.
    if (charsize != height || glyphs == 0 || glyphs > 4096 || first + glyphs * charsize > s.size()) {
        error = path + " is not an 8x" + std::to_string(height) + " font, or is cut short";
        return false;
    }
    std::map<char32_t, std::size_t> by_char;
    if (has_table) {
        std::size_t at = first + glyphs * charsize;
        for (std::size_t g = 0; g < glyphs && at < s.size(); ++g) {
            // After a sequence mark, the rest of this glyph's entry spells combined characters.
            // Their parts must not be mapped singly, so they are read past until the entry ends.
            bool in_sequence = false;
            while (at < s.size()) {
                if (psf2) {
                    const auto b = static_cast<unsigned char>(s[at]);
                    // FFh and FEh never occur in UTF-8, so the raw byte can be tested before
                    // decoding.
                    if (b == 0xFF) {
                        ++at;
                        break;
                    }
                    if (b == 0xFE) {
                        ++at;
                        in_sequence = true;
                        continue;
                    }
                    const char32_t cp = next_utf8(s, at);
                    // emplace keeps an existing entry, so a character listed for several glyphs
                    // belongs to the lowest-numbered one.
                    if (!in_sequence) by_char.emplace(cp, g);
                } else {
                    if (at + 2 > s.size()) {
                        // A lone last byte cannot form a unit; moving to the end stops the outer
                        // loop too.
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
    font.height = height;
    font.glyphs.resize(256);
    for (unsigned c = 0; c < 256; ++c) {
        if (!font.glyphs[c].empty()) continue;
        // Without a Unicode table the glyph number is taken to be the code itself.
        std::size_t g = c;
        if (has_table) {
            const char32_t wanted = code_point(static_cast<std::uint8_t>(c));
            auto it = by_char.find(wanted);
            if (it == by_char.end() && twin(wanted) != 0) it = by_char.find(twin(wanted));
            if (it == by_char.end()) continue;
            g = it->second;
        }
        if (g >= glyphs) continue;
        font.glyphs[c].assign(s.begin() + static_cast<std::ptrdiff_t>(first + g * charsize),
                              s.begin() + static_cast<std::ptrdiff_t>(first + (g + 1) * charsize));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_rom_fonts OUTPUT.cpp FONT_DIR\n";
        return 2;
    }
    const std::string dir = argv[2];
    // A failed open is not reported here: the stream stays in its failed state through every
    // write, and the test after close catches it.
    std::ofstream out(argv[1], std::ios::trunc);
    out << "// Made by tools/make_rom_fonts.cpp from the console fonts of console-setup-linux\n"
           "// (FullGreek, Uni2 and Lat15 VGA fonts); docs/fonts.md gives their licence.\n"
           "#include \"machine/rom_fonts.hpp\"\n\nnamespace qbcall::machine {\n\n";
    std::vector<std::string> tables;
    Font tall;
    // 16 must come first, since the smaller sizes borrow from `tall`, which is filled at the end
    // of that pass.
    for (const std::size_t height : {16u, 14u, 8u}) {
        Font font;
        for (const char* family : {"FullGreek", "Uni2", "Lat15"}) {
            std::string error;
            const std::string path = dir + "/" + family + "-VGA" + std::to_string(height) + ".psf.gz";
            Font more;
            if (!load(path, height, more, error)) {
                std::cerr << "make_rom_fonts: " << error << " (Debian's console-setup-linux has the fonts)\n";
                return 1;
            }
            if (font.glyphs.empty()) {
                font = more;
                continue;
            }
            for (unsigned c = 0; c < 256; ++c)
                if (font.glyphs[c].empty()) font.glyphs[c] = more.glyphs[c];
        }
        // In the 16 pass `tall` has no entries yet, so the height test must stop the loop before
        // it is indexed.
        for (unsigned c = 0; c < 256 && height != 16; ++c) {
            if (!font.glyphs[c].empty() || tall.glyphs[c].empty()) continue;
            const auto& g = tall.glyphs[c];
            // For height 8 the last row, 7, joins rows 14 and 15; for height 14 the last row, 13,
            // is row 14. Rows 18h and 3Ch join to 3Ch.
            for (std::size_t r = 0; r < height; ++r)
                font.glyphs[c].push_back(height == 8 ? static_cast<std::uint8_t>(g[2 * r] | g[2 * r + 1])
                                                     : g[r + 1]);
        }
        if (height == 16) tall = font;
        std::string missing;
        for (unsigned c = 0; c < 256; ++c)
            if (font.glyphs[c].empty()) {
                char hex[8];
                std::snprintf(hex, sizeof hex, " %02Xh", c);
                missing += hex;
            }
        // Past this point every code has a full glyph, so the table below gets exactly 256 *
        // height values.
        if (!missing.empty()) {
            std::cerr << "make_rom_fonts: no 8x" << height << " glyph for" << missing << "\n";
            return 1;
        }
        std::string table = "const std::array<std::uint8_t, 256 * " + std::to_string(height) +
                            "> rom_font_8x" + std::to_string(height) + " = {\n";
        for (unsigned c = 0; c < 256; ++c) {
            table += "   ";
            for (const auto b : font.glyphs[c]) {
                char hex[8];
                std::snprintf(hex, sizeof hex, " 0x%02X,", b);
                table += hex;
            }
            table += "\n";
        }
        table += "};\n\n";
        tables.push_back(table);
    }
    // Built from tall to short, written in reverse: 8x8, 8x14, 8x16.
    for (auto it = tables.rbegin(); it != tables.rend(); ++it) out << *it;
    out << "}  // namespace qbcall::machine\n";
    // Closing flushes the buffered text, so a write that fails only then still shows in the test
    // below.
    out.close();
    if (!out) {
        std::cerr << "make_rom_fonts: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
