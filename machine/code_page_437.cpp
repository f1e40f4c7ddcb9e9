/*
 * Converts between code page 437 codes and Unicode, with one glyph table behind both directions.
 * cp437_utf8() indexes the table by code, while cp437_from_unicode() searches by_code_point, a
 * sorted reverse list built from the same table at compile time, so a changed glyph carries over
 * to both.
 */
#include "machine/code_page_437.hpp"

#include <algorithm>
#include <array>

namespace qbcall::machine {

namespace {

// Code page 437, codes 00h-FFh.
constexpr std::array<std::string_view, 256> cp437 = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀",  "♪", "♫",  "☼", "►", "◄", "↕", "‼",
    "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ",  "!", "\"", "#", "$", "%", "&", "'",
    "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5", "6",  "7", "8", "9", ":", ";",
    "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F", "G", "H",  "I", "J",  "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^",  "_", "`", "a", "b", "c",
    "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",  "q", "r",  "s", "t", "u", "v", "w",
    "x", "y", "z", "{", "|", "}", "~", "⌂", "Ç", "ü", "é", "â", "ä",  "à", "å",  "ç", "ê", "ë", "è", "ï",
    "î", "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ",  "Ö", "Ü",  "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼",  "¡", "«",  "»", "░", "▒", "▓", "│",
    "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└",  "┴", "┬",  "├", "─", "┼", "╞", "╟",
    "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘",  "╒", "╓",  "╫", "╪", "┘", "┌", "█",
    "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ", "Ω",  "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ",  "²", "■",  " ",
};

// The code point of one glyph's UTF-8 text.
constexpr char32_t code_point_of(std::string_view s) {
    // Goes through unsigned char because a plain char may be signed, and bytes from 80h up would
    // then turn into huge values.
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    if (s.size() == 1) return b(0);
    // For é, bytes C3h A9h, this is (03h << 6) | 29h = E9h.
    if (s.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (s.size() == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

struct Reverse {
    char32_t code_point;
    std::uint8_t code;
};

// The glyphs above ASCII, of the control codes and of 7Fh, by code point:
// made from the table above when the program is compiled. FFh shows as a
// blank on the screen; as text it is the no-break space.
constexpr auto by_code_point = [] {
    // The size is exact: 31 control codes, 128 codes from 7Fh to FEh and the no-break space. Code
    // 0 is left out because its glyph is the ordinary space.
    std::array<Reverse, 160> r{};
    std::size_t n = 0;
    for (unsigned c = 1; c < 0x20; ++c) r[n++] = {code_point_of(cp437[c]), static_cast<std::uint8_t>(c)};
    for (unsigned c = 0x7F; c < 0xFF; ++c) r[n++] = {code_point_of(cp437[c]), static_cast<std::uint8_t>(c)};
    r[n++] = {0xA0, 0xFF};
    std::sort(r.begin(), r.end(),
              [](const Reverse& a, const Reverse& b) { return a.code_point < b.code_point; });
    return r;
}();

}  // namespace

std::string_view cp437_utf8(std::uint8_t code) {
    return cp437[code];
}

std::optional<std::uint8_t> cp437_from_unicode(char32_t code_point) {
    // ASCII is answered before the search, so U+0007 gives 07h although the screen shows that code
    // as a bullet, which is found under its own code point.
    if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
    const auto* it = std::lower_bound(by_code_point.begin(), by_code_point.end(), code_point,
                                      [](const Reverse& r, char32_t c) { return r.code_point < c; });
    // lower_bound gives the first entry not below the one sought, which need not be equal: β
    // (U+03B2) lands on δ (U+03B4) and is refused here.
    if (it == by_code_point.end() || it->code_point != code_point) return std::nullopt;
    return it->code;
}

}  // namespace qbcall::machine
