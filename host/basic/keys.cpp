// The soft keys and the key line of the BASIC screen.
//
// KEY n, text$ gives function key n a text (at most 15 characters) that the
// keyboard reads give in place of the key's own code, a character at a time.
// KEY ON shows the texts on row 25, each after its key's number: in 80
// columns keys 1 to 10 in eight columns each (number, the first six
// characters in reverse video, a blank; "10" and six characters for the
// last), in 40 columns keys 1 to 5. A carriage return shows as a left arrow,
// the other control characters as blanks.
#include <algorithm>

#include "host/basic/console.hpp"
#include "machine/bios_data_area.hpp"

namespace qbcall::host::basic {

namespace {
constexpr std::uint16_t key_line_row = 25;
constexpr std::size_t shown_characters = 6;
constexpr std::size_t longest_text = 15;
constexpr std::uint8_t left_arrow = 0x1B;

// Scan codes of F1-F10 and F11/F12, the keys soft keys 1-12 stand for.
int soft_key_of(std::uint8_t scan) {
    if (scan >= 0x3B && scan <= 0x44) return scan - 0x3A;
    if (scan == 0x85 || scan == 0x86) return scan - 0x85 + 11;
    return 0;
}
}  // namespace

void Console::set_soft_key(std::size_t key, std::string text) {
    if (text.size() > longest_text) text.resize(longest_text);
    soft_keys_[key - 1] = std::move(text);
    if (key_line_) draw_key_line();
}

void Console::show_key_line(bool on) {
    key_line_ = on;
    if (on) {
        draw_key_line();
        return;
    }
    sync_geometry();
    for (std::uint16_t c = 1; c <= columns_; ++c) write_cell(key_line_row, c, ' ');
}

void Console::draw_key_line() {
    sync_geometry();
    const std::uint8_t normal = attribute_;
    const auto reverse = static_cast<std::uint8_t>(((normal & 0x07) << 4) | ((normal >> 4) & 0x07));
    const std::size_t keys = columns_ >= 80 ? 10 : 5;
    std::uint16_t column = 1;
    auto put = [&](std::uint8_t ch, std::uint8_t attribute) {
        if (column > columns_) return;
        attribute_ = attribute;
        write_cell(key_line_row, column++, ch);
    };
    for (std::size_t k = 1; k <= keys; ++k) {
        for (const char digit : std::to_string(k)) put(static_cast<std::uint8_t>(digit), normal);
        const std::string& text = soft_keys_[k - 1];
        for (std::size_t i = 0; i < shown_characters; ++i) {
            auto ch = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
            if (ch == '\r') ch = left_arrow;
            else if (ch < 0x20) ch = ' ';
            put(ch, reverse);
        }
        if (k < 10) put(' ', normal);
    }
    while (column <= columns_) put(' ', normal);
    attribute_ = normal;
}

// A function key with a soft key text reads as that text.
std::string Console::key_text(std::string key) {
    if (key.size() != 2 || key[0] != '\0') return {};
    const int soft = soft_key_of(static_cast<std::uint8_t>(key[1]));
    return soft == 0 ? std::string{} : soft_keys_[static_cast<std::size_t>(soft - 1)];
}

}  // namespace qbcall::host::basic
