/*
 * Checks how key presses become the pairs of character and scan code that a PC keyboard stores.
 * Two tests run tables of input and expected pair through the functions of key_layout, which need
 * no machine; an empty optional stands for a combination that stores nothing. The last test goes
 * through the keyboard of a real Machine and checks that the flag byte follows the shifts of each
 * keystroke while the locks stay.
 */
#include "machine/key_layout.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "machine/machine.hpp"

using namespace qbcall::machine;

namespace {

// Being constant expressions, these let alt | ctrl, an int after promotion, stand in a braced
// std::uint8_t field without a narrowing error.
constexpr std::uint8_t shift = key_flags::left_shift;
constexpr std::uint8_t ctrl = key_flags::ctrl;
constexpr std::uint8_t alt = key_flags::alt;

// Shifts select another scan code, not a flag in the pair. Shifted function keys count from 0x54,
// so Shift+F10 is 0x54 + 9 = 0x5D; with Ctrl they count from 0x5E, with Alt from 0x68. F12 with
// Alt and Ctrl gives the Alt code 0x8C, so Alt wins.
TEST(KeyLayout, NamedKeysWithShifts) {
    struct Case {
        PcKey key;
        std::uint8_t shifts;
        std::uint8_t locks;
        std::optional<Key> stored;
    };
    const std::vector<Case> cases = {
        {PcKey::f1, 0, 0, Key{0, 0x3B}},
        {PcKey::f10, shift, 0, Key{0, 0x5D}},
        {PcKey::f5, ctrl, 0, Key{0, 0x62}},
        {PcKey::f10, alt, 0, Key{0, 0x71}},
        {PcKey::f11, 0, 0, Key{0, 0x85}},
        {PcKey::f12, shift, 0, Key{0, 0x88}},
        {PcKey::f11, ctrl, 0, Key{0, 0x89}},
        {PcKey::f12, alt | ctrl, 0, Key{0, 0x8C}},
        {PcKey::up, shift, 0, Key{0, 0x48}},
        {PcKey::left, ctrl, 0, Key{0, 0x73}},
        {PcKey::right, ctrl, 0, Key{0, 0x74}},
        {PcKey::home, ctrl, 0, Key{0, 0x77}},
        {PcKey::end, ctrl, 0, Key{0, 0x75}},
        {PcKey::page_up, ctrl, 0, Key{0, 0x84}},
        {PcKey::page_down, ctrl, 0, Key{0, 0x76}},
        {PcKey::up, ctrl, 0, Key{0, 0x8D}},
        {PcKey::down, alt, 0, Key{0, 0xA0}},
        {PcKey::del, ctrl, 0, Key{0, 0x93}},
        {PcKey::tab, shift, 0, Key{0, 0x0F}},
        {PcKey::tab, ctrl, 0, Key{0, 0x94}},
        {PcKey::enter, ctrl, 0, Key{0x0A, 0x1C}},
        {PcKey::backspace, ctrl, 0, Key{0x7F, 0x0E}},
        {PcKey::escape, alt, 0, Key{0, 0x01}},
        {PcKey::space, alt, 0, std::nullopt},
        // The keypad: digits with Num Lock, cursor keys without, Shift swaps.
        {PcKey::keypad_8, 0, key_flags::num_lock, Key{'8', 0x48}},
        {PcKey::keypad_8, 0, 0, Key{0, 0x48}},
        {PcKey::keypad_8, shift, key_flags::num_lock, Key{0, 0x48}},
        {PcKey::keypad_8, shift, 0, Key{'8', 0x48}},
        {PcKey::keypad_point, 0, key_flags::num_lock, Key{'.', 0x53}},
        {PcKey::keypad_5, 0, 0, std::nullopt},
        {PcKey::keypad_5, ctrl, 0, Key{0, 0x8F}},
        {PcKey::keypad_4, ctrl, key_flags::num_lock, Key{0, 0x73}},
        {PcKey::keypad_7, alt, key_flags::num_lock, std::nullopt},
        {PcKey::keypad_plus, 0, 0, Key{'+', 0x4E}},
        {PcKey::keypad_star, ctrl, 0, Key{0, 0x96}},
        {PcKey::keypad_enter, alt, 0, Key{0, 0xA6}},
    };
    for (const auto& c : cases) {
        // The check does not stop the loop, so the trace has to name the row. The int conversions
        // keep a std::uint8_t from printing as a character.
        SCOPED_TRACE(::testing::Message() << "key " << static_cast<int>(c.key) << " shifts " << int{c.shifts}
                                          << " locks " << int{c.locks});
        EXPECT_EQ(key_layout::translate(c.key, c.shifts, c.locks), c.stored);
    }
}

// Ctrl keeps the low five bits of a letter, so 'c' and 'C' both give 0x03 and '[' gives 0x1B. Alt
// stores character 0 and leaves only the scan code. 0x94 is stored with scan code 0.
TEST(KeyLayout, CharactersWithCtrlAndAlt) {
    struct Case {
        std::uint8_t c;
        std::uint8_t shifts;
        std::optional<Key> stored;
    };
    const std::vector<Case> cases = {
        {'x', 0, Key{'x', 0x2D}},     {'X', shift, Key{'X', 0x2D}}, {'c', ctrl, Key{0x03, 0x2E}},
        {'C', ctrl, Key{0x03, 0x2E}}, {'[', ctrl, Key{0x1B, 0x1A}}, {'2', ctrl, Key{0x00, 0x03}},
        {'1', ctrl, std::nullopt},    {'x', alt, Key{0, 0x2D}},     {'5', alt, Key{0, 0x7C}},
        {'0', alt, Key{0, 0x81}},     {'-', alt, Key{0, 0x82}},     {'=', alt, Key{0, 0x83}},
        {';', alt, Key{0, 0x27}},     {'!', alt, std::nullopt},     {0x94, 0, Key{0x94, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "char " << int{c.c} << " shifts " << int{c.shifts});
        EXPECT_EQ(key_layout::translate_char(c.c, c.shifts), c.stored);
    }
    EXPECT_TRUE(key_layout::typed_with_shift('A'));
    EXPECT_TRUE(key_layout::typed_with_shift('?'));
    EXPECT_FALSE(key_layout::typed_with_shift('a'));
    EXPECT_FALSE(key_layout::typed_with_shift('/'));
}

TEST(KeyLayout, AKeystrokeShowsItsShiftsInTheFlagByte) {
    Machine m;
    auto& kb = m.keyboard();
    kb.set_flags(key_flags::caps_lock | key_flags::right_shift);
    // Both presses must be accepted, because the read below expects the first of them.
    ASSERT_TRUE(kb.press(Keystroke{{0, 0x73}, ctrl}));
    EXPECT_EQ(kb.flags(), key_flags::caps_lock | ctrl);  // locks kept, the old shift let go
    ASSERT_TRUE(kb.press(Keystroke{{'a', 0x1E}, 0}));
    EXPECT_EQ(kb.flags(), key_flags::caps_lock);
    // Keys come out in the order pressed; the 'a' is still waiting after this.
    EXPECT_EQ(kb.read_key(), (Key{0, 0x73}));

    kb.set_source(std::make_unique<ScriptedKeys>(std::vector<Keystroke>{{{0, 0x48}, shift}}));
    // Drops the waiting 'a', which would otherwise be read first. The scripted key survives the
    // clear.
    kb.clear();
    EXPECT_EQ(kb.read_key(), (Key{0, 0x48}));
    // The mask leaves out Caps Lock, which was set at the start.
    EXPECT_EQ(kb.flags() & key_layout::shift_mask, shift);
}

}  // namespace
