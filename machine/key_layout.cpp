#include "machine/key_layout.hpp"

#include <array>
#include <string_view>

namespace qbcall::machine {

namespace {

// One row per named key: what it stores plain, with Shift, with Ctrl and
// with Alt. {0, 0} is a combination that stores nothing.
struct Row {
    Key plain, shift, ctrl, alt;
};

constexpr Key none{0, 0};
constexpr Key ext(std::uint8_t scan) {
    return {0, scan};
}

constexpr Row function_row(unsigned n) {
    if (n <= 10) {
        const auto i = static_cast<std::uint8_t>(n - 1);
        return {ext(static_cast<std::uint8_t>(0x3B + i)), ext(static_cast<std::uint8_t>(0x54 + i)),
                ext(static_cast<std::uint8_t>(0x5E + i)), ext(static_cast<std::uint8_t>(0x68 + i))};
    }
    // F11 and F12 came with the 101-key board and got codes after the rest.
    const auto i = static_cast<std::uint8_t>(n - 11);
    return {ext(static_cast<std::uint8_t>(0x85 + i)), ext(static_cast<std::uint8_t>(0x87 + i)),
            ext(static_cast<std::uint8_t>(0x89 + i)), ext(static_cast<std::uint8_t>(0x8B + i))};
}

// The cursor and editing keys: Shift leaves them as they are.
constexpr Row cursor_row(std::uint8_t scan, std::uint8_t ctrl, std::uint8_t alt) {
    return {ext(scan), ext(scan), ext(ctrl), ext(alt)};
}

constexpr std::array<Row, 27> rows = {{
    function_row(1),
    function_row(2),
    function_row(3),
    function_row(4),
    function_row(5),
    function_row(6),
    function_row(7),
    function_row(8),
    function_row(9),
    function_row(10),
    function_row(11),
    function_row(12),
    cursor_row(0x48, 0x8D, 0x98),                           // up
    cursor_row(0x50, 0x91, 0xA0),                           // down
    cursor_row(0x4B, 0x73, 0x9B),                           // left
    cursor_row(0x4D, 0x74, 0x9D),                           // right
    cursor_row(0x47, 0x77, 0x97),                           // home
    cursor_row(0x4F, 0x75, 0x9F),                           // end
    cursor_row(0x49, 0x84, 0x99),                           // page up
    cursor_row(0x51, 0x76, 0xA1),                           // page down
    cursor_row(0x52, 0x92, 0xA2),                           // insert
    cursor_row(0x53, 0x93, 0xA3),                           // delete
    {{0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, ext(0x1C)},  // enter
    {{0x1B, 0x01}, {0x1B, 0x01}, {0x1B, 0x01}, ext(0x01)},  // escape
    {{0x09, 0x0F}, ext(0x0F), ext(0x94), ext(0xA5)},        // tab
    {{0x08, 0x0E}, {0x08, 0x0E}, {0x7F, 0x0E}, ext(0x0E)},  // backspace
    {{0x20, 0x39}, {0x20, 0x39}, {0x20, 0x39}, none},       // space
}};

// The keypad's digit keys in order 0-9 and the point: the scan code, the
// cursor key they double as (none for 5), the digit.
struct PadKey {
    std::uint8_t scan;
    std::optional<PcKey> cursor;
    char digit;
};
constexpr std::array<PadKey, 11> pad = {{
    {0x52, PcKey::insert, '0'},
    {0x4F, PcKey::end, '1'},
    {0x50, PcKey::down, '2'},
    {0x51, PcKey::page_down, '3'},
    {0x4B, PcKey::left, '4'},
    {0x4C, std::nullopt, '5'},
    {0x4D, PcKey::right, '6'},
    {0x47, PcKey::home, '7'},
    {0x48, PcKey::up, '8'},
    {0x49, PcKey::page_up, '9'},
    {0x53, PcKey::del, '.'},
}};

Key pick(const Row& row, std::uint8_t shifts) {
    if ((shifts & key_flags::alt) != 0) return row.alt;
    if ((shifts & key_flags::ctrl) != 0) return row.ctrl;
    if ((shifts & (key_flags::left_shift | key_flags::right_shift)) != 0) return row.shift;
    return row.plain;
}

std::optional<Key> present(Key k) {
    if (k == none) return std::nullopt;
    return k;
}

}  // namespace

std::optional<Key> key_layout::translate(PcKey key, std::uint8_t shifts, std::uint8_t locks) {
    const auto index = static_cast<std::size_t>(key);
    if (index < rows.size()) return present(pick(rows[index], shifts));
    const bool alt = (shifts & key_flags::alt) != 0;
    const bool ctrl = (shifts & key_flags::ctrl) != 0;
    const bool shift = (shifts & (key_flags::left_shift | key_flags::right_shift)) != 0;
    switch (key) {
    case PcKey::keypad_plus:
        return present(pick({{'+', 0x4E}, {'+', 0x4E}, ext(0x90), ext(0x4E)}, shifts));
    case PcKey::keypad_minus:
        return present(pick({{'-', 0x4A}, {'-', 0x4A}, ext(0x8E), ext(0x4A)}, shifts));
    case PcKey::keypad_star:
        return present(pick({{'*', 0x37}, {'*', 0x37}, ext(0x96), ext(0x37)}, shifts));
    case PcKey::keypad_slash:
        return present(pick({{'/', 0x35}, {'/', 0x35}, ext(0x95), ext(0xA4)}, shifts));
    case PcKey::keypad_enter:
        return present(pick({{0x0D, 0x1C}, {0x0D, 0x1C}, {0x0A, 0x1C}, ext(0xA6)}, shifts));
    default:
        break;
    }
    const auto& p = key == PcKey::keypad_point
                        ? pad[10]
                        : pad[static_cast<std::size_t>(key) - static_cast<std::size_t>(PcKey::keypad_0)];
    // Alt with the keypad digits composes a character code, stored only when
    // Alt is let go; Ctrl gives the cursor keys' Ctrl codes (Ctrl+5 8Fh).
    if (alt) return std::nullopt;
    if (ctrl) {
        if (!p.cursor) return ext(0x8F);
        return translate(*p.cursor, key_flags::ctrl);
    }
    const bool digits = ((locks & key_flags::num_lock) != 0) != shift;
    if (digits) return Key{static_cast<std::uint8_t>(p.digit), p.scan};
    if (!p.cursor) return std::nullopt;  // the centre key has no cursor function
    return translate(*p.cursor, 0);
}

std::optional<Key> key_layout::translate_char(std::uint8_t c, std::uint8_t shifts) {
    if (c >= 0x80) return keys::for_char(c);
    const Key plain = keys::for_char(c);
    if ((shifts & key_flags::alt) != 0) {
        if (auto k = keys::alt(c)) return k;
        // The punctuation keys of the 101-key board give code 00h with Alt.
        constexpr std::string_view alt_keys = "-=[];'`\\,./";
        constexpr std::array<std::uint8_t, 11> alt_scans = {0x82, 0x83, 0x1A, 0x1B, 0x27, 0x28,
                                                            0x29, 0x2B, 0x33, 0x34, 0x35};
        if (const auto at = alt_keys.find(static_cast<char>(c)); at != std::string_view::npos)
            return ext(alt_scans[at]);
        return std::nullopt;
    }
    if ((shifts & key_flags::ctrl) != 0) {
        const std::uint8_t u = (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 0x20) : c;
        if (u >= 'A' && u <= 'Z') return keys::for_char(static_cast<std::uint8_t>(u - 0x40));
        if (c < 0x20 || c == 0x7F) return plain;  // already a control code
        switch (c) {
        case '[':
            return Key{0x1B, 0x1A};
        case ']':
            return Key{0x1D, 0x1B};
        case '\\':
            return Key{0x1C, 0x2B};
        case '-':
            return Key{0x1F, 0x0C};
        case '2':
        case '@':
            return Key{0x00, 0x03};
        case '6':
        case '^':
            return Key{0x1E, 0x07};
        default:
            return std::nullopt;
        }
    }
    return plain;
}

bool key_layout::typed_with_shift(std::uint8_t c) {
    constexpr std::string_view upper_signs = "~!@#$%^&*()_+{}|:\"<>?";
    return (c >= 'A' && c <= 'Z') ||
           (c != 0 && upper_signs.find(static_cast<char>(c)) != std::string_view::npos);
}

}  // namespace qbcall::machine
