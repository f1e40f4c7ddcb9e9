/*
 * Feeds short scripts to host::parse_key_script and checks what comes back. One table pairs each
 * script with its full keystroke list, a second holds scripts that must throw
 * std::invalid_argument, and a third pins the exact message of three failures.
 */
#include "host/key_script.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "machine/key_layout.hpp"

using namespace qbcall;
using machine::Key;
using machine::Keystroke;
namespace key_flags = machine::key_flags;
namespace keys = machine::keys;

namespace {

// Modifier bits combine with |, as {Ctrl+Shift+Home} expects below.
constexpr std::uint8_t shift = key_flags::left_shift;
constexpr std::uint8_t ctrl = key_flags::ctrl;
constexpr std::uint8_t alt = key_flags::alt;

// A keystroke with no modifier bits set, for keys pressed on their own.
Keystroke plain(Key k) {
    return {k, 0};
}

TEST(KeyScript, ParsesCharactersAndNamedKeys) {
    struct Case {
        const char* script;
        std::vector<Keystroke> keys;
    };
    // A modifier can change the key's codes as well as set its flag: F1 is scan 3Bh, Shift+F1 is
    // 54h, and Ctrl+c gives character 3. In "{{}a}{}}{x 2}", {{} is a literal opening brace, the
    // lone } after a stands for itself, {}} is a closing brace and {x 2} types x twice, six
    // keystrokes in all.
    const std::vector<Case> cases = {
        {"Hi!", {{{'H', 0x23}, shift}, {{'i', 0x17}, 0}, {{'!', 0x02}, shift}}},
        {"{Enter}{esc}{TAB}{Backspace}",
         {plain(keys::enter), plain(keys::escape), plain(keys::tab), plain(keys::backspace)}},
        {"{F1}{F10}{Shift+F1}{Ctrl+F10}{Alt+F2}",
         {plain({0, 0x3B}), plain({0, 0x44}), {{0, 0x54}, shift}, {{0, 0x67}, ctrl}, {{0, 0x69}, alt}}},
        {"{F11}{F12}{Shift+F11}{Ctrl+F12}{Alt+F12}",
         {plain({0, 0x85}), plain({0, 0x86}), {{0, 0x87}, shift}, {{0, 0x8A}, ctrl}, {{0, 0x8C}, alt}}},
        {"{Up}{Down}{Left}{Right}", {plain({0, 0x48}), plain({0, 0x50}), plain({0, 0x4B}), plain({0, 0x4D})}},
        {"{Home}{End}{PgUp}{PgDn}{Ins}{Del}",
         {plain({0, 0x47}), plain({0, 0x4F}), plain({0, 0x49}), plain({0, 0x51}), plain({0, 0x52}),
          plain({0, 0x53})}},
        {"{Shift+Up}{Ctrl+Left}{Ctrl+Shift+Home}{Alt+PgDn}",
         {{{0, 0x48}, shift}, {{0, 0x73}, ctrl}, {{0, 0x77}, ctrl | shift}, {{0, 0xA1}, alt}}},
        {"{Down 3}", {plain(keys::down), plain(keys::down), plain(keys::down)}},
        {"{Ctrl+c}{Alt+X}{Alt+1}{Alt+0}{Shift+Tab}",
         {{{3, 0x2E}, ctrl}, {{0, 0x2D}, alt}, {{0, 0x78}, alt}, {{0, 0x81}, alt}, {{0, 0x0F}, shift}}},
        {"{Pad+}{PadEnter}{Pad8}", {plain({'+', 0x4E}), plain({0x0D, 0x1C}), plain({0, 0x48})}},
        {"{{}a}{}}{x 2}",
         {{{'{', 0x1A}, shift},
          plain({'a', 0x1E}),
          {{'}', 0x1B}, shift},
          {{'}', 0x1B}, shift},
          plain({'x', 0x2D}),
          plain({'x', 0x2D})}},
        {"", {}},
        {"1 0\r\xE9",
         {plain({'1', 0x02}), plain({' ', 0x39}), plain({'0', 0x0B}), plain({'\r', 0x1C}),
          plain({0xE9, 0x00})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(host::parse_key_script(c.script), c.keys);
    }
}

TEST(KeyScript, RejectsWhatItCannotRead) {
    // Counts must be whole numbers, so "3x" fails, and 1001 is too many. "{}" names no key,
    // although "{}}" is a brace.
    for (const char* bad : {"{Foo}", "ab{Enter", "{Down x}", "{F13}", "{F0}", "{Ctrl+1}", "{Down 3x}", "{}",
                            "{a 1001}", "{Pad5}", "{Alt+Space}", "{Shift+}"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(host::parse_key_script(bad), std::invalid_argument);
    }
    // The position counts from 1: in "ab{Enter" the brace has index 2 and is reported as 3.
    const std::vector<std::pair<const char*, const char*>> messages = {
        {"x{Enterr}", "unknown key name in key script: {Enterr}"},
        {"{Ctrl+1}", "key with no code in key script: {Ctrl+1}"},
        {"ab{Enter", "unclosed '{' in key script at position 3"},
    };
    for (const auto& [script, message] : messages) {
        try {
            host::parse_key_script(script);
            // Without this, a script that parsed without throwing would pass unnoticed; the loop
            // still goes on to the next one.
            ADD_FAILURE() << script << ": no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

}  // namespace
