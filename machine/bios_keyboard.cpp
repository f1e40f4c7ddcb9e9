/*
 * Turns characters into key codes and runs the type-ahead ring that lies in the BIOS data area.
 * The ring's pointers, its bounds and the shift flags are read from the machine's memory each
 * time, so a program that changes them changes what the services do. Keys enter at the tail
 * through press and leave at the head through front and pop. When the ring is empty, read_key and
 * peek_key turn to the key source, which presses its next key into the same ring. The counts of
 * empty polls and of keys taken in a row turn a wait that cannot end into an exception.
 */
#include "machine/bios_keyboard.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

namespace qbcall::machine {

namespace {

// Scan codes of the US layout for the characters 00h-7Fh: the key that gives
// the character, with Shift or Ctrl where needed.
constexpr std::array<std::uint8_t, 128> scan_codes = [] {
    std::array<std::uint8_t, 128> t{};
    constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr std::array<std::uint8_t, 26> letter_scans = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (std::size_t i = 0; i < letters.size(); ++i) {
        t[static_cast<std::size_t>(letters[i])] = letter_scans[i];
        t[static_cast<std::size_t>(letters[i] + 0x20)] = letter_scans[i];
        // Also gives 08h, 09h, 0Ah and 0Dh the scan codes of H, I, J and M; the assignments for
        // Backspace, Tab and Enter further down must come later to replace them.
        t[i + 1] = letter_scans[i];  // Ctrl + letter
    }
    t['1'] = 0x02;
    for (char d = '2'; d <= '9'; ++d) t[static_cast<std::size_t>(d)] = static_cast<std::uint8_t>(d - '0' + 1);
    t['0'] = 0x0B;
    // The position in the string is the digit on the same key: ")" at 0 copies the entry of "0",
    // "!" at 1 that of "1". The digits must be filled in first.
    constexpr std::string_view shifted_digits = ")!@#$%^&*(";
    for (std::size_t i = 0; i < shifted_digits.size(); ++i)
        t[static_cast<std::size_t>(shifted_digits[i])] = t['0' + i];
    constexpr std::string_view pairs = "-_=+[{]}\\|;:'\"`~,<.>/?";
    constexpr std::array<std::uint8_t, 11> pair_scans = {0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x27,
                                                         0x28, 0x29, 0x33, 0x34, 0x35};
    // Two neighbouring characters share a key, so i / 2 picks it: "[" and "{" at 4 and 5 both take
    // entry 2, 1Ah.
    for (std::size_t i = 0; i < pairs.size(); ++i) t[static_cast<std::size_t>(pairs[i])] = pair_scans[i / 2];
    t[0x00] = 0x03;  // Ctrl+2
    t[0x08] = 0x0E;  // Backspace
    t[0x09] = 0x0F;  // Tab
    t[0x0A] = 0x1C;  // Ctrl+Enter
    t[0x0D] = 0x1C;  // Enter
    t[0x1B] = 0x01;  // Esc
    t[0x1C] = 0x2B;  // Ctrl+backslash
    t[0x1D] = 0x1B;  // Ctrl+]
    t[0x1E] = 0x07;  // Ctrl+6
    t[0x1F] = 0x0C;  // Ctrl+-
    t[0x20] = 0x39;  // Space
    t[0x7F] = 0x0E;  // Ctrl+Backspace
    return t;
}();

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

}  // namespace

Key keys::for_char(std::uint8_t c) {
    // Characters from 80h up have no key in the table and get scan code 0.
    return {c, c < scan_codes.size() ? scan_codes[c] : std::uint8_t{0}};
}

std::optional<Key> keys::alt(std::uint8_t c) {
    const char u = upper(static_cast<char>(c));
    if (u >= 'A' && u <= 'Z') return Key{0, scan_codes[static_cast<std::size_t>(u)]};
    // Alt+1 .. Alt+9, Alt+0 follow one another from 78h.
    if (c >= '1' && c <= '9') return Key{0, static_cast<std::uint8_t>(0x78 + (c - '1'))};
    if (c == '0') return Key{0, 0x81};
    return std::nullopt;
}

ScriptedKeys::ScriptedKeys(const std::vector<Key>& keys) {
    for (const auto& k : keys) keys_.push_back({k, 0});
}

// True means that a key was left to give, not that it went in; false means the script is at its
// end. The wait counts from the moment the previous key was accepted, and the clock is moved over
// whatever remains of it.
bool ScriptedKeys::supply(Machine& machine) {
    if (next_ == keys_.size()) return false;
    const Keystroke& key = keys_[next_];
    if (key.wait.count() != 0) {
        const MachineTime due = pressed_at_ + key.wait;
        const MachineTime now = machine.clock().now();
        if (now < due) machine.clock().advance(due - now);
    }
    // If the ring is full, the position stays, so the same key is offered again at the next call.
    if (machine.keyboard().press(key)) {
        ++next_;
        pressed_at_ = machine.clock().now();
    }
    return true;
}

bool ScriptedKeys::poll(Machine& machine) {
    if (next_ == keys_.size()) return false;
    const Keystroke& key = keys_[next_];
    // In virtual time a poll moves the clock no further than the next tick, so a polling program
    // sees the ticks pass one by one; otherwise supply covers the whole wait at once.
    if (key.wait.count() != 0 && machine.clock().mode() == ClockMode::virtual_time) {
        const MachineTime due = pressed_at_ + key.wait;
        const MachineTime now = machine.clock().now();
        if (now < due) {
            // Rounds down to a tick and adds one, so the clock moves even from an exact tick. From
            // 2.5 ticks with the key due at 4.2, the polls stop at 3, 4 and then 4.2, where the
            // key is pressed.
            const MachineTime next_tick = (now / timing::tick + 1) * timing::tick;
            machine.clock().advance(std::min(due, next_tick) - now);
            if (machine.clock().now() < due) return true;  // not yet: more is to come
        }
    }
    return supply(machine);
}

Keyboard::Keyboard(Machine& machine) : machine_(machine) {}

void Keyboard::service(Registers& regs) {
    switch (regs.ah()) {
    case 0x00:
        regs.ax = read_key().word();
        break;
    case 0x01: {
        const auto key = peek_key();
        // Zero set means no key is waiting, and AX then keeps its old value.
        regs.zero = !key.has_value();
        if (key) regs.ax = key->word();
        break;
    }
    case 0x02:
        regs.set_al(flags());
        break;
    default:
        break;
    }
}

std::uint16_t Keyboard::advance(std::uint16_t slot) const {
    const auto& m = machine_.memory();
    slot = static_cast<std::uint16_t>(slot + 2);
    // The end pointer lies just past the last slot: with a buffer from 1Eh to 3Eh, the slot after
    // 3Ch is 1Eh.
    if (slot >= m.read16(bda::segment, bda::keyboard_buffer_end_ptr))
        slot = m.read16(bda::segment, bda::keyboard_buffer_start_ptr);
    return slot;
}

bool Keyboard::press(std::uint8_t ascii, std::uint8_t scan) {
    // A key the filter takes counts as accepted, though it never enters the ring.
    if (press_filter_ && press_filter_(Key{ascii, scan}, flags())) {
        empty_polls_ = 0;
        return true;
    }
    auto& m = machine_.memory();
    const auto tail = m.read16(bda::segment, bda::keyboard_tail);
    const auto next = advance(tail);
    // Equal pointers mean an empty ring, so one slot must stay free: 16 words hold 15 keys.
    if (next == m.read16(bda::segment, bda::keyboard_head)) return false;
    m.write16(bda::segment, tail, Key{ascii, scan}.word());
    m.write16(bda::segment, bda::keyboard_tail, next);
    empty_polls_ = 0;
    return true;
}

void Keyboard::type_ahead() {
    if (source_ && !front()) (void)source_->poll(machine_);
}

std::size_t Keyboard::type(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) {
        if (!press_char(static_cast<std::uint8_t>(c))) break;
        ++n;
    }
    return n;
}

bool Keyboard::press(const Keystroke& stroke) {
    // Replaces the Alt, Ctrl and Shift bits and keeps the upper four: flags 45h with shifts 02h
    // give 42h. This comes before the press because the filter is handed the flags.
    set_flags(static_cast<std::uint8_t>((flags() & 0xF0) | (stroke.shifts & 0x0F)));
    return press(stroke.key);
}

std::optional<Key> Keyboard::front() const {
    const auto& m = machine_.memory();
    const auto head = m.read16(bda::segment, bda::keyboard_head);
    if (head == m.read16(bda::segment, bda::keyboard_tail)) return std::nullopt;
    const auto word = m.read16(bda::segment, head);
    return Key{Registers::low(word), Registers::high(word)};
}

// The ring must not be empty: stepping the head past an equal tail would make old slots look like
// waiting keys.
void Keyboard::pop() {
    auto& m = machine_.memory();
    // Segment 0040h holds at most 32768 word slots: more keys than that taken
    // out in a row, with the tail standing still and the ring never empty,
    // means the head never meets the tail.
    const auto tail = m.read16(bda::segment, bda::keyboard_tail);
    // A tail that has moved shows that the ring's contents changed by more than taking keys out,
    // so the count starts again.
    if (tail != tail_at_last_take_) taken_in_a_row_ = 0;
    tail_at_last_take_ = tail;
    if (++taken_in_a_row_ > 0x8000 && idle_poll_limit_ != 0)
        throw EndlessWait(
            "keys come round for ever: the keyboard buffer's pointers at 0040:001Ah are spoiled");
    const auto head = advance(m.read16(bda::segment, bda::keyboard_head));
    m.write16(bda::segment, bda::keyboard_head, head);
    if (head == tail) taken_in_a_row_ = 0;
}

std::size_t Keyboard::pending() const {
    const auto& m = machine_.memory();
    auto slot = m.read16(bda::segment, bda::keyboard_head);
    const auto tail = m.read16(bda::segment, bda::keyboard_tail);
    // Bounded, so that pointers a program has spoiled cannot make it loop.
    std::size_t n = 0;
    while (slot != tail && n < 0x8000) {
        slot = advance(slot);
        ++n;
    }
    return n;
}

void Keyboard::clear() {
    auto& m = machine_.memory();
    // Moves the head rather than the tail; the old words stay in memory but no longer count as
    // keys.
    m.write16(bda::segment, bda::keyboard_head, m.read16(bda::segment, bda::keyboard_tail));
}

std::uint8_t Keyboard::flags() const {
    return machine_.memory().read8(bda::segment, bda::keyboard_flags);
}

void Keyboard::set_flags(std::uint8_t value) {
    machine_.memory().write8(bda::segment, bda::keyboard_flags, value);
}

void Keyboard::set_flag(std::uint8_t mask, bool on) {
    const auto f = flags();
    set_flags(static_cast<std::uint8_t>(on ? (f | mask) : (f & ~mask)));
}

Key Keyboard::read_key() {
    for (;;) {
        if (const auto key = front()) {
            pop();
            empty_polls_ = 0;
            return *key;
        }
        // After a successful supply the ring is looked at again, since the filter may have
        // swallowed the key. Without a source, or with one at its end, waiting would never finish.
        if (!source_ || !source_->supply(machine_)) throw InputExhausted();
    }
}

std::optional<Key> Keyboard::peek_key() {
    if (const auto key = front()) {
        empty_polls_ = 0;
        return key;
    }
    ++empty_polls_;
    bool more_to_come = false;
    // The source is asked from the second empty poll in a row on: what a
    // program finds on its first look is only what was typed before it.
    if (source_ && empty_polls_ > 1) {
        // While the source reports more to come, the limit below is not applied, however long the
        // wait for the next key.
        more_to_come = source_->poll(machine_);
        if (const auto key = front()) {
            empty_polls_ = 0;
            return key;
        }
    }
    // With a limit of 100, the 101st empty poll in a row throws; a limit of 0 turns this off.
    if (!more_to_come && idle_poll_limit_ != 0 && empty_polls_ > idle_poll_limit_)
        throw KeysUsedUp(idle_poll_limit_);
    return std::nullopt;
}

}  // namespace qbcall::machine
