// The soft keys and the key line of the BASIC screen.
//
// KEY n, text$ gives function key n a text (at most 15 characters) that the
// keyboard reads give in place of the key's own code, a character at a time.
// KEY ON shows the texts on the last row (25, or the graphics mode's
// last), each after its key's number: in 80
// columns keys 1 to 10 in eight columns each (number, the first six
// characters in reverse video, a blank; "10" and six characters for the
// last), in 40 columns keys 1 to 5. A carriage return shows as a left arrow,
// the other control characters as blanks.
//
// The key traps (key_traps.hpp) take their keys through the keyboard's
// press filter; between statements, while one is armed, the key source is
// given a moment to type (a script its next key, a terminal what was typed)
// so that keys arrive while the program does not read the keyboard. A
// terminal is looked at every 5 ms of the host's clock. A script types its
// next key when the buffer is empty and the program has run 64 statements
// since its last trap statement or the last key typed this way: keys then
// come a little apart, as a person types them, rather than all while the
// program is still arming its traps.
#include <algorithm>

#include "host/basic/run/console.hpp"
#include "host/basic/run/run.hpp"
#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

namespace qbcall::host::basic {

namespace {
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
    for (std::uint16_t c = 1; c <= columns_; ++c) write_cell(rows_, c, ' ');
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
        write_cell(rows_, column++, ch);
    };
    for (std::size_t k = 1; k <= keys; ++k) {
        for (const char digit : std::to_string(k)) put(static_cast<std::uint8_t>(digit), normal);
        const std::string& text = soft_keys_[k - 1];
        for (std::size_t i = 0; i < shown_characters; ++i) {
            auto ch = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
            if (ch == '\r')
                ch = left_arrow;
            else if (ch < 0x20)
                ch = ' ';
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

// ---- key traps

namespace {
constexpr std::array<std::uint8_t, 4> cursor_scans = {0x48, 0x4B, 0x4D, 0x50};  // Up, Left, Right, Down
constexpr std::uint8_t f11_scan = 0x85;
// Of the flag byte a defined key is matched on: either Shift, Ctrl, Alt,
// Num Lock and Caps Lock.
constexpr std::uint8_t shift_flags = 0x03;
constexpr std::uint8_t matched_flags = 0x6C;
constexpr std::uint8_t extended_flag = 0x80;  // the key has an E0h prefix (the 101-key board's grey keys)
// On the host's clock the key source is asked at most this often.
constexpr auto look_interval = std::chrono::milliseconds(5);

std::uint8_t shift_state(std::uint8_t flags) {
    return static_cast<std::uint8_t>(((flags & shift_flags) != 0 ? shift_flags : 0) |
                                     (flags & matched_flags));
}

}  // namespace

KeyTraps::~KeyTraps() {
    if (machine_ != nullptr) machine_->keyboard().set_press_filter(nullptr);
}

void KeyTraps::attach(machine::Machine& machine) {
    if (machine_ != nullptr) return;
    machine_ = &machine;
    machine.keyboard().set_press_filter(
        [this](machine::Key key, std::uint8_t flags) { return take(key, flags); });
}

bool KeyTraps::armed() const {
    return std::any_of(traps_.begin(), traps_.end(),
                       [](const KeyTrap& t) { return t.has_handler && t.state != KeyTrap::State::off; });
}

bool KeyTraps::any_pending() const {
    return std::any_of(traps_.begin(), traps_.end(), [](const KeyTrap& t) { return t.pending; });
}

bool KeyTraps::matches(std::int32_t n, machine::Key key, std::uint8_t flags) const {
    const bool extended = key.ascii == 0 || key.ascii == 0xE0;
    if (n >= 1 && n <= 10) return key.ascii == 0 && key.scan == 0x3A + n;
    if (n >= 11 && n <= 14) return extended && key.scan == cursor_scans[static_cast<std::size_t>(n - 11)];
    if (n == 30 || n == 31) return extended && key.scan == f11_scan + (n - 30);
    const auto& defined = defined_[static_cast<std::size_t>(n - 15)];
    if (!defined || defined->scan != key.scan) return false;
    if ((defined->flags & extended_flag) != 0 && key.ascii != 0xE0) return false;
    return shift_state(defined->flags) == shift_state(flags);
}

bool KeyTraps::take(machine::Key key, std::uint8_t flags) {
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(last_key); ++n) {
        KeyTrap& t = traps_[static_cast<std::size_t>(n)];
        if (!valid(n) || !t.has_handler || t.state == KeyTrap::State::off || !matches(n, key, flags))
            continue;
        t.pending = true;
        return true;
    }
    return false;
}

bool check_key_events(Runtime& rt) {
    KeyTraps& keys = rt.events.keys;
    auto& clock = rt.machine->clock();
    if (clock.mode() == machine::ClockMode::virtual_time) {
        if (++keys.quiet >= KeyTraps::type_ahead_gap) {
            keys.quiet = 0;
            rt.machine->keyboard().type_ahead();
        }
    } else if (const auto now = clock.now();
               keys.last_look.count() < 0 || now - keys.last_look >= look_interval) {
        keys.last_look = now;
        rt.machine->keyboard().type_ahead();
    }
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(KeyTraps::last_key); ++n) {
        if (!KeyTraps::valid(n)) continue;
        KeyTrap& t = keys.trap(n);
        // A handler that has RETURNed lets its key be trapped again.
        if (t.running_depth != 0 && rt.gosubs.size() < t.running_depth) t.running_depth = 0;
        if (!t.pending || t.state != KeyTrap::State::on || t.running_depth != 0 || !t.has_handler) continue;
        t.pending = false;
        run_handler(rt, t.handler, t.running_depth);
        return true;
    }
    return false;
}

}  // namespace qbcall::host::basic
