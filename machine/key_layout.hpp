// The 101-key keyboard as the BIOS translates it.
//
// The keyboard interrupt turns each key press into the word it stores in the
// type-ahead buffer (character code low, scan code high), and what it stores
// depends on the shift keys held at that moment: F1 is 00h/3Bh, Shift+F1
// 00h/54h, Ctrl+Left 00h/73h, Alt+X 00h/2Dh. The shift keys themselves store
// nothing; they show in the flag byte (key_flags, bits 0-3) while held.
//
// Alt is looked at first, then Ctrl, then Shift, so Ctrl+Alt+F1 is Alt+F1.
// A combination the BIOS has no code for (Ctrl+1, Alt+Space) gives nothing.
//
// Extended keys come with character code 00h, as interrupt 16h function 00h
// returns them; the grey keys of the 101-key board (arrows, Home, keypad
// Enter and slash) are stored as their keypad twins are.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/bios_keyboard.hpp"

namespace qbcall::machine {

// The keys that are not characters, and the keypad keys, which give
// characters or cursor movement depending on Num Lock.
enum class PcKey : std::uint8_t {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    enter,
    escape,
    tab,
    backspace,
    space,
    keypad_0,
    keypad_1,
    keypad_2,
    keypad_3,
    keypad_4,
    keypad_5,
    keypad_6,
    keypad_7,
    keypad_8,
    keypad_9,
    keypad_point,
    keypad_plus,
    keypad_minus,
    keypad_star,
    keypad_slash,
    keypad_enter,
};

// F1 .. F12 from their number (1-12).
constexpr PcKey function_key(unsigned n) {
    return static_cast<PcKey>(static_cast<unsigned>(PcKey::f1) + n - 1);
}

namespace key_layout {

// What the BIOS stores for a named key with the given shifts held. Num Lock
// (key_flags::num_lock in `locks`) turns the keypad's digit keys into digits,
// and Shift turns them back into cursor keys.
std::optional<Key> translate(PcKey key, std::uint8_t shifts, std::uint8_t locks = 0);

// What the BIOS stores for a character key of the US layout (a byte 00h-7Fh
// as typed, so 'A' is Shift with the A key) with Ctrl or Alt held as well.
// Without Ctrl and Alt this is keys::for_char. Ctrl with a letter gives the
// control code (Ctrl+C is 03h/2Eh), Alt with a letter, digit or the
// punctuation keys code 00h and the key's scan code.
std::optional<Key> translate_char(std::uint8_t c, std::uint8_t shifts);

// Whether a character is typed with Shift held on the US layout: capitals
// and the upper signs of the digit and punctuation keys.
bool typed_with_shift(std::uint8_t c);

// The shifts mask of key_flags the keyboard reports as held.
inline constexpr std::uint8_t shift_mask =
    key_flags::right_shift | key_flags::left_shift | key_flags::ctrl | key_flags::alt;

}  // namespace key_layout

}  // namespace qbcall::machine
