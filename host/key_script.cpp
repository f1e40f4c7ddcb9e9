/*
 * Turns a written key script into the keystrokes it stands for, and keystrokes back into such a
 * script. Parsing walks the text once: bytes outside braces go straight through the keyboard
 * layout, names in braces go to wait_of or key_by_name, and a pause is held until the next key
 * takes it. Writing keeps no second table of names: key_text proposes a spelling, parses it with
 * key_by_name and accepts it only when the same key and shifts come back. A change to the name
 * table or to key_by_name therefore affects both directions.
 */
#include "host/key_script.hpp"

#include <algorithm>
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
// The longest pause one {Wait} says: a day.
constexpr std::uint64_t max_wait_seconds = 86400;

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// Takes the prefix off only when something is left after it. "Ctrl++" leaves "+" as the key, while
// "Ctrl+" alone stays whole and ends as an unknown name.
bool take_prefix(std::string_view& s, std::string_view prefix) {
    if (s.size() <= prefix.size() || !same_name(s.substr(0, prefix.size()), prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
}

struct NamedKey {
    std::string_view name;
    PcKey key;
};

// Order matters where a key has two spellings: key_text writes the first that fits, so Esc is
// written and not Escape, PgUp and not PageUp.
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
    // from_chars stops at the first character that is no digit, so "F1x" leaves ptr short of last
    // and is refused. F0 and F13 fail the range; "F01" passes as F1.
    if (ec != std::errc{} || ptr != last || n < 1 || n > 12) return std::nullopt;
    return machine::function_key(n);
}

// One key name with its modifiers, as written between the braces.
std::optional<Keystroke> key_by_name(std::string_view name, std::string& why) {
    // Compared with the whole name before modifiers are taken off, so {Shift+Bell} is an unknown
    // name.
    if (same_name(name, "Bell")) return Keystroke{{0x07, 0x22}, key_flags::ctrl};  // Ctrl+G
    std::uint8_t shifts = 0;
    // Goes round until a pass takes nothing, so modifiers may stand in any order: "Alt+Shift+X"
    // loses "Alt+" in the first pass and "Shift+" in the second, and the third ends the loop.
    for (bool more = true; more;) {
        more = false;
        if (take_prefix(name, "Shift+")) shifts |= key_flags::left_shift, more = true;
        if (take_prefix(name, "Ctrl+")) shifts |= key_flags::ctrl, more = true;
        if (take_prefix(name, "Alt+")) shifts |= key_flags::alt, more = true;
    }
    std::optional<Key> key;
    if (name.size() == 1) {
        const auto c = static_cast<std::uint8_t>(name[0]);
        // Without a written modifier the character gets the same shift state as outside braces.
        // With one, the shifts stay as written, so {Ctrl+A} does not gain Shift from its capital.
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

// The seconds of {Wait S}: digits, and up to two decimals.
std::optional<machine::MachineTime> wait_of(std::string_view text) {
    std::uint64_t whole = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, whole);
    // The whole part is held to the limit before it is multiplied by 100, so the product cannot
    // overflow. Text with no digit before the point, such as ".5", fails here too.
    if (ec != std::errc{} || whole > max_wait_seconds) return std::nullopt;
    std::uint64_t hundredths = whole * 100;
    if (ptr != end) {
        // end - ptr counts the point and the decimals: 2 for ".5", 3 for ".25". A bare point gives
        // 1 and three decimals give 4, and both are refused.
        if (*ptr != '.' || end - ptr < 2 || end - ptr > 3) return std::nullopt;
        for (const char* d = ptr + 1; d < end; ++d) {
            if (*d < '0' || *d > '9') return std::nullopt;
        }
        // A single decimal is tenths: "1.5" gives 100 + 5 * 10 + 0 = 150 hundredths, "1.25" gives
        // 100 + 20 + 5 = 125.
        const auto tenths = static_cast<std::uint64_t>(ptr[1] - '0');
        const auto hundredth = end - ptr == 3 ? static_cast<std::uint64_t>(ptr[2] - '0') : std::uint64_t{0};
        hundredths += tenths * 10 + hundredth;
    }
    // Refuses "0.00", and also "86400.01", whose whole part passed the first check.
    if (hundredths == 0 || hundredths > max_wait_seconds * 100) return std::nullopt;
    // Cycles of the 14.318 MHz oscillator, rounded.
    const auto per_second =
        static_cast<std::uint64_t>(machine::MachineTime::period::den / machine::MachineTime::period::num);
    return machine::MachineTime{static_cast<std::int64_t>((hundredths * per_second + 50) / 100)};
}

}  // namespace

std::vector<Keystroke> parse_key_script(std::string_view script) {
    std::vector<Keystroke> out;
    machine::MachineTime pending_wait{0};
    // The first key added takes the pending pause and clears it: {Wait 2}{Down 3} gives waits of
    // 2, 0 and 0 seconds. A count of 0 adds nothing and leaves the pause for a later key.
    auto add = [&](const Keystroke& k, unsigned count) {
        for (unsigned n = 0; n < count; ++n) {
            out.push_back(k);
            out.back().wait = pending_wait;
            pending_wait = machine::MachineTime{0};
        }
    };
    std::size_t i = 0;
    while (i < script.size()) {
        const auto c = static_cast<std::uint8_t>(script[i]);
        if (c != '{') {
            // Each byte outside braces becomes a keystroke, a line break too, so a caller that
            // wants line breaks ignored must take them out first.
            add({machine::keys::for_char(c),
                 key_layout::typed_with_shift(c) ? key_flags::left_shift : std::uint8_t{0}},
                1);
            ++i;
            continue;
        }
        // The name runs to the next '}' after the first character of the name,
        // so that "{{}" and "{}}" stand for the braces themselves.
        const auto close = script.find('}', i + 2);
        // A '{' that ends the script lands here as well, because a search starting past the end
        // finds nothing. The position in the message counts from 1.
        if (close == std::string_view::npos)
            throw std::invalid_argument("unclosed '{' in key script at position " + std::to_string(i + 1));
        // The body has at least one character, since close is i + 2 or later. For "{}}" at i = 0,
        // close is 2 and the body is the brace at 1.
        const auto body = script.substr(i + 1, close - i - 1);
        if (body.size() > 5 && same_name(body.substr(0, 5), "Wait ")) {
            const auto wait = wait_of(body.substr(5));
            if (!wait)
                throw std::invalid_argument("bad pause in key script: {" + std::string(body) +
                                            "} (seconds, more than 0 and at most 86400, to two decimals)");
            // Pauses in a row add up, which lets key_script_text write one longer than a day as
            // several.
            pending_wait += *wait;
            i = close + 1;
            continue;
        }
        auto name = body;
        unsigned count = 1;
        // space > 0 keeps { } with one blank as the blank key itself. With two blanks and a 3, the
        // last blank splits off the count and the first is the name.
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
        add(*key, count);
        i = close + 1;
    }
    return out;
}

namespace {

// How a keystroke is written: a character, or a name in braces.
std::optional<std::string> key_text(const Keystroke& k) {
    const std::uint8_t c = k.key.ascii;
    // A character typed as itself.
    if (c >= 0x20 && c < 0x7F) {
        // The character alone will do only if typing it gives this very key with these shifts.
        // Another key with the same ASCII code, or the same key with other shifts, has to be
        // written by name.
        const Keystroke plain{machine::keys::for_char(c),
                              key_layout::typed_with_shift(c) ? key_flags::left_shift : std::uint8_t{0}};
        if (plain.key == k.key && plain.shifts == k.shifts) {
            if (c == '{') return std::string("{{}");
            if (c == '}') return std::string("{}}");
            return std::string(1, static_cast<char>(c));
        }
    }
    std::string prefix;
    // These three flags are the ones with a spelling. A keystroke carrying another flag matches
    // nothing below, since parsing never sets it, and the caller counts it as unwritten.
    if ((k.shifts & key_flags::left_shift) != 0) prefix += "Shift+";
    if ((k.shifts & key_flags::ctrl) != 0) prefix += "Ctrl+";
    if ((k.shifts & key_flags::alt) != 0) prefix += "Alt+";
    std::string why;
    auto try_name = [&](std::string_view name) -> std::optional<std::string> {
        const auto parsed = key_by_name(prefix + std::string(name), why);
        if (parsed && parsed->key == k.key && parsed->shifts == k.shifts)
            return "{" + prefix + std::string(name) + "}";
        return std::nullopt;
    };
    for (const auto& named : named_keys)
        if (auto t = try_name(named.name)) return t;
    for (unsigned n = 1; n <= 12; ++n)
        if (auto t = try_name("F" + std::to_string(n))) return t;
    if (prefix.empty()) {
        if (auto t = try_name("Bell")) return t;
    }
    // A letter, digit or sign with Ctrl or Alt.
    for (unsigned ch = 0x21; ch < 0x7F; ++ch) {
        // The parser ends a name at the first '}' after its first character, so {Ctrl+}} would be
        // read as the name "Ctrl+" with a brace left over.
        if (ch == '{' || ch == '}') continue;
        if (auto t = try_name(std::string(1, static_cast<char>(ch)))) return t;
    }
    return std::nullopt;
}

std::string seconds_text(machine::MachineTime t) {
    const auto per_second =
        static_cast<std::uint64_t>(machine::MachineTime::period::den / machine::MachineTime::period::num);
    // Rounds to the nearest hundredth, so a pause under half a hundredth becomes "0", on which the
    // caller's loop stops. 150 hundredths give "1.5" and 105 give "1.05".
    const std::uint64_t hundredths =
        (static_cast<std::uint64_t>(t.count()) * 100 + per_second / 2) / per_second;
    std::string s = std::to_string(hundredths / 100);
    const auto rest = hundredths % 100;
    if (rest != 0) {
        s += '.';
        s += static_cast<char>('0' + rest / 10);
        if (rest % 10 != 0) s += static_cast<char>('0' + rest % 10);
    }
    return s;
}

}  // namespace

std::string key_script_text(const std::vector<Keystroke>& keys, machine::MachineTime shortest_wait,
                            std::size_t& unwritten) {
    std::string out;
    unwritten = 0;
    const auto most = machine::MachineTime{static_cast<std::int64_t>(
        max_wait_seconds * machine::MachineTime::period::den / machine::MachineTime::period::num)};
    for (std::size_t i = 0; i < keys.size();) {
        const Keystroke& k = keys[i];
        // Pauses longer than one {Wait} says are written as several.
        auto wait = k.wait;
        // 100000 seconds come out as {Wait 86400}{Wait 13600}. The test against "0" is needed
        // because the parser refuses {Wait 0}, and the count test ends the loop when shortest_wait
        // is zero.
        while (wait >= shortest_wait && wait.count() > 0 && seconds_text(wait) != "0") {
            const auto part = std::min(wait, most);
            out += "{Wait " + seconds_text(part) + "}";
            wait -= part;
        }
        const auto text = key_text(k);
        // The key's pause is already written, so on reading back it passes to the next key that
        // can be written.
        if (!text) {
            ++unwritten;
            ++i;
            continue;
        }
        // A run of one named key, with no pauses inside it.
        std::size_t run = 1;
        if ((*text)[0] == '{' && text->size() > 3) {
            // A key with a pause worth writing starts a new run, since the parser gives a pause
            // only to the first key of a count. The cap keeps the count readable: 2500 Downs
            // become {Down 1000}{Down 1000}{Down 500}.
            while (i + run < keys.size() && run < max_repeat && keys[i + run].key == k.key &&
                   keys[i + run].shifts == k.shifts && keys[i + run].wait < shortest_wait)
                ++run;
        }
        if (run > 1)
            out += text->substr(0, text->size() - 1) + " " + std::to_string(run) + "}";
        else
            out += *text;
        // One break follows the whole run, so {Enter 3} ends a single line.
        if (k.key == machine::keys::enter && k.shifts == 0) out += '\n';
        i += run;
    }
    return out;
}

}  // namespace qbcall::host
