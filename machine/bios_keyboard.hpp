// The ROM BIOS keyboard service, interrupt 16h, and the host's side of the
// keyboard: key presses go into the type-ahead buffer, programs take them out.
//
// The state lives in the BIOS data area, where programs also look:
//
//   0040:0017  flag byte: 80h Insert, 40h Caps Lock, 20h Num Lock,
//              10h Scroll Lock, 08h Alt, 04h Ctrl, 02h left Shift, 01h right Shift
//   0040:001A  head: offset (in segment 0040h) of the next key to read
//   0040:001C  tail: offset of the slot the next key press fills
//   0040:001E  the buffer, 16 word slots: character code low, scan code high
//   0040:0080  start and 0040:0082 end of the buffer (end is one past it)
//
// The buffer is a ring: head == tail is empty, and it is full when advancing
// the tail would make it equal the head, so 15 of the 16 slots hold keys.
//
// Functions (AH): 00h waits for a key and removes it (AL = character,
// AH = scan code); 01h reports a waiting key without removing it (zero flag
// set when there is none, else AX = the key); 02h returns the flag byte in AL.
//
// Waiting. Nothing runs beside the program, so when 00h finds the buffer
// empty it asks the keyboard's KeySource for input. An interactive source
// blocks until the user types; a scripted one presses its next key or, used
// up, says so, and the wait throws InputExhausted. Without a source a wait
// on an empty buffer throws at once. A program that polls with 01h (as an
// INKEY$ loop does) gets the source's keys too, one poll late: the source is
// asked only once the program has found the buffer empty, so that a program
// emptying the buffer removes only what was already typed. When the source
// is used up (or there is none), the polls that keep finding nothing are
// counted, and past the idle poll limit 01h throws KeysUsedUp (an
// InputExhausted), so that a batch run never spins forever. Keys taken out in a ring whose
// pointers a program has spoiled (the tail off the path the head walks) come
// round for ever; more of them in a row, with the tail standing still, than
// the data area's segment could hold throws EndlessWait, under the same limit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/clock.hpp"
#include "machine/endless_wait.hpp"
#include "machine/registers.hpp"

namespace qbcall::machine {

class Machine;

// A program waits for a key that its scripted input will never give.
class InputExhausted : public std::runtime_error {
public:
    InputExhausted() : std::runtime_error("the program waits for a key, but its scripted input is used up") {}
    // The same end for another input device that has nothing more to give.
    explicit InputExhausted(const std::string& what) : std::runtime_error(what) {}
};

// A program keeps polling the keyboard (01h, as an INKEY$ loop does) after
// its scripted input is used up: no key can ever come, so a batch run ends
// there. Unlike a wait for a key this is how such a program ends normally
// in a batch run (a menu or viewer that would poll until a person left).
class KeysUsedUp : public InputExhausted {
public:
    explicit KeysUsedUp(std::uint64_t polls)
        : InputExhausted("the key script is used up: the program polled the empty keyboard more than " +
                         std::to_string(polls) + " times in a row") {}
};

// One keystroke as the BIOS stores it. Extended keys (function and cursor
// keys) have character code 0.
struct Key {
    std::uint8_t ascii = 0;
    std::uint8_t scan = 0;
    constexpr std::uint16_t word() const { return static_cast<std::uint16_t>(ascii | (scan << 8)); }
    friend constexpr bool operator==(const Key&, const Key&) = default;
};

namespace keys {
inline constexpr Key enter{0x0D, 0x1C};
inline constexpr Key escape{0x1B, 0x01};
inline constexpr Key tab{0x09, 0x0F};
inline constexpr Key shift_tab{0x00, 0x0F};
inline constexpr Key backspace{0x08, 0x0E};
inline constexpr Key space{0x20, 0x39};
inline constexpr Key home{0x00, 0x47};
inline constexpr Key up{0x00, 0x48};
inline constexpr Key page_up{0x00, 0x49};
inline constexpr Key left{0x00, 0x4B};
inline constexpr Key right{0x00, 0x4D};
inline constexpr Key end{0x00, 0x4F};
inline constexpr Key down{0x00, 0x50};
inline constexpr Key page_down{0x00, 0x51};
inline constexpr Key insert{0x00, 0x52};
inline constexpr Key del{0x00, 0x53};
// F1 to F10, plain and with Shift, Ctrl or Alt held; n from 1 to 10.
constexpr Key function(unsigned n) {
    return {0x00, static_cast<std::uint8_t>(0x3A + n)};
}
constexpr Key shift_function(unsigned n) {
    return {0x00, static_cast<std::uint8_t>(0x53 + n)};
}
constexpr Key ctrl_function(unsigned n) {
    return {0x00, static_cast<std::uint8_t>(0x5D + n)};
}
constexpr Key alt_function(unsigned n) {
    return {0x00, static_cast<std::uint8_t>(0x67 + n)};
}

// The key a character is typed with on a US keyboard, with the character
// itself as the code: 'a' and 'A' share scan code 1Eh, CHR$(1) is Ctrl+A.
// Characters no key gives (80h and up) come with scan code 0, as when they
// are typed with Alt and the numeric pad.
Key for_char(std::uint8_t c);
// Alt with a letter or digit gives code 0 and the key's scan code.
std::optional<Key> alt(std::uint8_t c);
}  // namespace keys

namespace key_flags {
inline constexpr std::uint8_t right_shift = 0x01;
inline constexpr std::uint8_t left_shift = 0x02;
inline constexpr std::uint8_t ctrl = 0x04;
inline constexpr std::uint8_t alt = 0x08;
inline constexpr std::uint8_t scroll_lock = 0x10;
inline constexpr std::uint8_t num_lock = 0x20;
inline constexpr std::uint8_t caps_lock = 0x40;
inline constexpr std::uint8_t insert = 0x80;
}  // namespace key_flags

// Where keys come from when a program wants one and the buffer is empty.
class KeySource {
public:
    virtual ~KeySource() = default;
    // A program waits (00h): press at least one key and return true, blocking
    // as long as needed, or return false when no more input will come.
    virtual bool supply(Machine& machine) = 0;
    // A program polls (01h): press whatever is at hand without blocking.
    // Returns false when no more input will come. By default nothing is at
    // hand between waits.
    virtual bool poll(Machine& machine) {
        (void)machine;
        return true;
    }
};

// A key press as the keyboard delivers it: the word the BIOS stores and the
// shift keys (key_flags::right_shift .. key_flags::alt) held down with it.
// `wait` is the machine time a script lets pass before the key is typed,
// counted from the press of the key before it (or power-on): a person's
// pause, as a recorded session keeps it; zero types it as soon as the
// program asks.
struct Keystroke {
    Key key;
    std::uint8_t shifts = 0;
    MachineTime wait{0};
    friend constexpr bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Keys given in advance, as a batch run types them: each wait or poll that
// asks for input gets the next one. A key with a wait comes only once that
// much machine time has passed since the key before it was pressed: a wait
// for a key lets the clock run to that moment, and each poll that finds it
// not yet due lets the clock run to the next tick (as a poll of an
// unchanged tick count does), so a program that polls with a time-out of
// its own sees the key when the person pressed it, not before. (On the
// host's clock the waits are the host's time, passing by themselves.)
class ScriptedKeys final : public KeySource {
public:
    explicit ScriptedKeys(std::vector<Keystroke> keys) : keys_(std::move(keys)) {}
    explicit ScriptedKeys(const std::vector<Key>& keys);

    bool supply(Machine& machine) override;
    bool poll(Machine& machine) override;

    std::size_t remaining() const { return keys_.size() - next_; }

private:
    std::vector<Keystroke> keys_;
    std::size_t next_ = 0;
    MachineTime pressed_at_{0};  // of the last key typed
};

class Keyboard {
public:
    explicit Keyboard(Machine& machine);

    // INT 16h: dispatches on AH. Functions other than 00h-02h change nothing.
    void service(Registers& regs);

    // Host side: a key press goes into the buffer; false when it is full and
    // the key is lost (the real machine beeps).
    bool press(std::uint8_t ascii, std::uint8_t scan);
    bool press(Key key) { return press(key.ascii, key.scan); }
    bool press_char(std::uint8_t c) { return press(keys::for_char(c)); }
    // A key with the shift keys held: the flag byte's bits 0-3 show those
    // shifts from now on (the others are let go), then the key goes in.
    bool press(const Keystroke& stroke);
    // Presses each character of a text; returns how many went in before the
    // buffer was full.
    std::size_t type(std::string_view text);

    std::size_t pending() const;
    void clear();

    // The flag byte: lock states and held shift keys.
    std::uint8_t flags() const;
    void set_flags(std::uint8_t flags);
    bool flag(std::uint8_t mask) const { return (flags() & mask) != 0; }
    void set_flag(std::uint8_t mask, bool on);

    // The program's side: 00h and 01h as the service does them, source and
    // idle poll limit included. DOS console input goes through these too.
    Key read_key();
    std::optional<Key> peek_key();

    // A look at each key press before it reaches the buffer, as a program's
    // own keyboard interrupt handler has (BASIC's key traps): the key and the
    // flag byte at the time; returning true takes the key, which then never
    // reaches the buffer.
    using PressFilter = std::function<bool(Key key, std::uint8_t flags)>;
    void set_press_filter(PressFilter filter) { press_filter_ = std::move(filter); }

    // Between a program's steps, while it traps keys: the source presses
    // what it has at hand (a script its next key) though nobody reads, so
    // that trapped keys arrive. Only while the buffer is empty, so a script
    // is typed as the program takes its keys (or a trap takes them); these
    // looks do not count towards the idle poll limit.
    void type_ahead();

    void set_source(std::unique_ptr<KeySource> source) { source_ = std::move(source); }
    KeySource* source() const { return source_.get(); }

    // Polls in a row that found nothing, with nothing more to come, before
    // 01h throws KeysUsedUp. 0 lets them go on for ever.
    void set_idle_poll_limit(std::uint64_t polls) { idle_poll_limit_ = polls; }
    std::uint64_t idle_poll_limit() const { return idle_poll_limit_; }
    std::uint64_t empty_polls() const { return empty_polls_; }

    static constexpr std::uint64_t default_idle_poll_limit = 100'000;

private:
    std::optional<Key> front() const;
    void pop();
    std::uint16_t advance(std::uint16_t slot) const;

    Machine& machine_;
    std::unique_ptr<KeySource> source_;
    PressFilter press_filter_;
    std::uint64_t idle_poll_limit_ = default_idle_poll_limit;
    std::uint64_t empty_polls_ = 0;
    std::uint64_t taken_in_a_row_ = 0;  // since the ring was last empty or its tail moved
    std::uint16_t tail_at_last_take_ = 0;
    bool source_used_up_ = false;
};

}  // namespace qbcall::machine
