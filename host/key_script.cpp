#include "host/key_script.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string>

#include "machine/key_layout.hpp"

namespace qbcall::host {

namespace {

using machine::Key;
using machine::Keystroke;
using machine::PcKey;
namespace key_flags = machine::key_flags;
namespace key_layout = machine::key_layout;

// A repeat count in a script is for a few keys, not for filling memory.
constexpr unsigned max_repeat = 1000;

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

bool take_prefix(std::string_view& s, std::string_view prefix) {
    if (s.size() <= prefix.size() || !same_name(s.substr(0, prefix.size()), prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

struct NamedKey {
    std::string_view name;
    PcKey key;
};

constexpr std::array<NamedKey, 37> named_keys = {{
    {"Enter", PcKey::enter},
    {"Esc", PcKey::escape},
    {"Escape", PcKey::escape},
    {"Tab", PcKey::tab},
    {"Backspace", PcKey::backspace},
    {"BS", PcKey::backspace},
    {"Space", PcKey::space},
    {"Home", PcKey::home},
    {"End", PcKey::end},
    {"PgUp", PcKey::page_up},
    {"PageUp", PcKey::page_up},
    {"PgDn", PcKey::page_down},
    {"PageDown", PcKey::page_down},
    {"Up", PcKey::up},
    {"Down", PcKey::down},
    {"Left", PcKey::left},
    {"Right", PcKey::right},
    {"Ins", PcKey::insert},
    {"Insert", PcKey::insert},
    {"Del", PcKey::del},
    {"Delete", PcKey::del},
    {"Pad0", PcKey::keypad_0},
    {"Pad1", PcKey::keypad_1},
    {"Pad2", PcKey::keypad_2},
    {"Pad3", PcKey::keypad_3},
    {"Pad4", PcKey::keypad_4},
    {"Pad5", PcKey::keypad_5},
    {"Pad6", PcKey::keypad_6},
    {"Pad7", PcKey::keypad_7},
    {"Pad8", PcKey::keypad_8},
    {"Pad9", PcKey::keypad_9},
    {"Pad.", PcKey::keypad_point},
    {"Pad+", PcKey::keypad_plus},
    {"Pad-", PcKey::keypad_minus},
    {"Pad*", PcKey::keypad_star},
    {"Pad/", PcKey::keypad_slash},
    {"PadEnter", PcKey::keypad_enter},
}};

std::optional<PcKey> named_key(std::string_view name) {
    for (const auto& named : named_keys)
        if (same_name(named.name, name)) return named.key;
    if (name.size() < 2 || upper(name[0]) != 'F') return std::nullopt;
    unsigned n = 0;
    const auto* last = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(name.data() + 1, last, n);
    if (ec != std::errc{} || ptr != last || n < 1 || n > 12) return std::nullopt;
    return machine::function_key(n);
}

// One key name with its modifiers, as written between the braces.
std::optional<Keystroke> key_by_name(std::string_view name, std::string& why) {
    if (same_name(name, "Bell")) return Keystroke{{0x07, 0x22}, key_flags::ctrl};  // Ctrl+G
    std::uint8_t shifts = 0;
    for (bool more = true; more;) {
        more = false;
        if (take_prefix(name, "Shift+")) shifts |= key_flags::left_shift, more = true;
        if (take_prefix(name, "Ctrl+")) shifts |= key_flags::ctrl, more = true;
        if (take_prefix(name, "Alt+")) shifts |= key_flags::alt, more = true;
    }
    std::optional<Key> key;
    if (name.size() == 1) {
        const auto c = static_cast<std::uint8_t>(name[0]);
        if (shifts == 0 && key_layout::typed_with_shift(c)) shifts = key_flags::left_shift;
        key = key_layout::translate_char(c, shifts);
    } else if (const auto pc = named_key(name)) {
        key = key_layout::translate(*pc, shifts);
    } else {
        why = "unknown key name";
        return std::nullopt;
    }
    if (!key) {
        why = "key with no code";
        return std::nullopt;
    }
    return Keystroke{*key, shifts};
}

}  // namespace

std::vector<Keystroke> parse_key_script(std::string_view script) {
    std::vector<Keystroke> out;
    std::size_t i = 0;
    while (i < script.size()) {
        const auto c = static_cast<std::uint8_t>(script[i]);
        if (c != '{') {
            out.push_back({machine::keys::for_char(c),
                           key_layout::typed_with_shift(c) ? key_flags::left_shift : std::uint8_t{0}});
            ++i;
            continue;
        }
        // The name runs to the next '}' after the first character of the name,
        // so that "{{}" and "{}}" stand for the braces themselves.
        const auto close = script.find('}', i + 2);
        if (close == std::string_view::npos)
            throw std::invalid_argument("unclosed '{' in key script at position " + std::to_string(i + 1));
        const auto body = script.substr(i + 1, close - i - 1);
        auto name = body;
        unsigned count = 1;
        if (const auto space = body.rfind(' '); space != std::string_view::npos && space > 0) {
            const auto digits = body.substr(space + 1);
            const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
            if (ec != std::errc{} || ptr != digits.data() + digits.size() || digits.empty() ||
                count > max_repeat)
                throw std::invalid_argument("bad repeat count in key script: {" + std::string(body) + "}");
            name = body.substr(0, space);
        }
        std::string why;
        const auto key = key_by_name(name, why);
        if (!key) throw std::invalid_argument(why + " in key script: {" + std::string(body) + "}");
        out.insert(out.end(), count, *key);
        i = close + 1;
    }
    return out;
}

}  // namespace qbcall::host
