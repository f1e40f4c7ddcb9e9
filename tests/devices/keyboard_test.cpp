// The keyboard modules: GETKEY, KEYPRESS, DOSINKEY, CLRKBD, GETKBD, SETKBD.
#include <gtest/gtest.h>

#include <string>

#include "host/caller.hpp"
#include "host/key_script.hpp"
#include "machine/bios_data_area.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

class KeyboardRoutines : public ::testing::Test {
protected:
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};

    void script(std::string_view keys) {
        m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(host::parse_key_script(keys)));
    }
    // Types keys ahead without touching the shift bits of the flag byte.
    void type_ahead(std::string_view keys) {
        // The keys go straight into the keyboard's buffer, so they count as pending at once; those
        // given to script() stay in the source until something asks for them.
        for (const auto& k : host::parse_key_script(keys)) m.keyboard().press(k.key);
    }
    std::size_t script_left() {
        // The cast is unchecked: call this only after script() has installed a ScriptedKeys
        // source.
        return static_cast<const machine::ScriptedKeys*>(m.keyboard().source())->remaining();
    }
    std::uint8_t flags() const {
        return m.memory().read8(machine::bda::segment, machine::bda::keyboard_flags);
    }
    void set_flags(std::uint8_t f) {
        m.memory().write8(machine::bda::segment, machine::bda::keyboard_flags, f);
    }
};

struct GetkeyCase {
    const char* name;
    const char* valid;
    const char* keys;  // key script the program gets
    char expected;     // the key GETKEY gives
    std::size_t left;  // script keys not yet used
};

void PrintTo(const GetkeyCase& c, std::ostream* os) {
    *os << c.name;
}

class Getkey : public KeyboardRoutines, public ::testing::WithParamInterface<GetkeyCase> {};

TEST_P(Getkey, TakesKeysUntilOneIsValid) {
    const auto& c = GetParam();
    script(c.keys);
    auto key = caller.string_variable("##$");
    caller.call("GETKEY", {caller.str(c.valid), key});
    // The result covers the first two of the three characters, and '$' must survive. The zero byte
    // is built by count because a "\0" literal would convert to an empty string.
    EXPECT_EQ(key.get(), std::string{c.expected} + std::string(1, '\0') + "$");
    EXPECT_EQ(m.keyboard().pending(), 0u);
    EXPECT_EQ(script_left(), c.left);
}

// Keys are upper-cased before the comparison, but the list is not. With "aB", both 'a' and 'A'
// arrive as 'A', which does not match the list's 'a'; then 'b' matches as 'B' and 'c' is left
// over. '{' is 7Bh, 20h above '[', so a conversion that clears that bit without checking for a
// letter would turn it into '['.
INSTANTIATE_TEST_SUITE_P(
    Cases, Getkey,
    ::testing::Values(GetkeyCase{"LowerCaseYIsY", "YN", "y", 'Y', 0},
                      GetkeyCase{"OthersAndExtendedKeysIgnored", "YN", "x{F1}{Esc}{Up}nY", 'N', 1},
                      GetkeyCase{"EmptyListTakesFirstOrdinaryKey", "", "{F1}{Down}qZ", 'Q', 1},
                      GetkeyCase{"OnlyLettersChangeCase", "", "{{}", '{', 0},
                      GetkeyCase{"LowerCaseInTheListNeverMatches", "aB", "aAbc", 'B', 1},
                      GetkeyCase{"ControlCodesAreKeys", "\r\x1b", "a{Enter}", '\r', 0}),
    [](const ::testing::TestParamInfo<GetkeyCase>& p) { return std::string(p.param.name); });

TEST_F(KeyboardRoutines, GetkeyWritesTwoBytesWhateverTheLength) {
    // The result is fixed-size: key and zero byte go from the text offset on,
    // even into a string of length 1; the descriptor is never written.
    script("k");
    auto key = caller.string_variable("#");
    const auto offset = key.text_offset();
    // These two bytes lie past the end of the one-character string. The first must be overwritten
    // with the zero byte; the second must keep its mark, which shows that the write stops after
    // two bytes.
    m.memory().write8(caller.segment(), static_cast<std::uint16_t>(offset + 1), '#');
    m.memory().write8(caller.segment(), static_cast<std::uint16_t>(offset + 2), '#');
    caller.call("GETKEY", {caller.str(""), key});
    EXPECT_EQ(key.length(), 1u);
    EXPECT_EQ(key.text_offset(), offset);
    EXPECT_EQ(m.memory().read8(caller.segment(), offset), 'K');
    EXPECT_EQ(m.memory().read8(caller.segment(), static_cast<std::uint16_t>(offset + 1)), 0);
    EXPECT_EQ(m.memory().read8(caller.segment(), static_cast<std::uint16_t>(offset + 2)), '#');
}

TEST_F(KeyboardRoutines, GetkeyStopsWhenTheScriptIsUsedUp) {
    // A lower-case list never matches (keys are upper-cased first), so the
    // wait uses up the script and the run ends with the keyboard's message.
    script("yn{F1}");
    auto key = caller.string_variable("  ");
    EXPECT_THROW(caller.call("GETKEY", {caller.str("yn"), key}), machine::InputExhausted);
    EXPECT_EQ(script_left(), 0u);
    // The rejected keys have left no trace: the result is written only once a key is accepted.
    EXPECT_EQ(key.get(), "  ");
}

TEST_F(KeyboardRoutines, KeypressLeavesTheKeyWaiting) {
    auto waiting = caller.integer_variable(99);
    caller.call("KEYPRESS", {waiting});
    EXPECT_EQ(waiting.get(), 0);
    m.keyboard().press_char('a');
    caller.call("KEYPRESS", {waiting});
    // -1 is BASIC's true, with all bits set, so that NOT turns it into 0.
    EXPECT_EQ(waiting.get(), -1);
    EXPECT_EQ(m.keyboard().pending(), 1u);
}

// The kind is 0 when no key was waiting, 1 for an ordinary character and 2 for an extended key,
// whose code is then its scan code.
struct DosinkeyCase {
    const char* name;
    const char* keys;  // in the buffer before the call
    int code;
    int kind;
};

void PrintTo(const DosinkeyCase& c, std::ostream* os) {
    *os << c.name;
}

class Dosinkey : public KeyboardRoutines, public ::testing::WithParamInterface<DosinkeyCase> {};

TEST_P(Dosinkey, GivesKindAndCode) {
    const auto& c = GetParam();
    type_ahead(c.keys);
    auto code = caller.integer_variable(-7);
    auto kind = caller.integer_variable(-7);
    caller.call("DOSINKEY", {code, kind});
    EXPECT_EQ(code.get(), c.code);
    EXPECT_EQ(kind.get(), c.kind);
}

// DOS delivers an extended key as a zero byte followed by the scan code, 3Bh = 59 for F1, and one
// call must take both. With "{Alt+X}b" the result has to be Alt+X's 2Dh and not the 'b' behind it.
// E1h must come back as 225; sign extension would make it -31.
INSTANTIATE_TEST_SUITE_P(Cases, Dosinkey,
                         ::testing::Values(DosinkeyCase{"NothingTyped", "", 0, 0},
                                           DosinkeyCase{"OrdinaryKey", "a", 'a', 1},
                                           DosinkeyCase{"F1IsExtended59", "{F1}", 59, 2},
                                           DosinkeyCase{"AltXIsExtended", "{Alt+X}b", 0x2D, 2},
                                           DosinkeyCase{"HighCharacterIsUnsigned", "\xE1", 0xE1, 1}),
                         [](const ::testing::TestParamInfo<DosinkeyCase>& p) {
                             return std::string(p.param.name);
                         });

TEST_F(KeyboardRoutines, DosinkeyOneVariableForBothKeepsTheCode) {
    m.keyboard().press(machine::keys::function(1));
    auto both = caller.integer_variable();
    // The two outputs share a variable, so 59 and not the kind 2 shows that the code is stored
    // last.
    caller.call("DOSINKEY", {both, both});
    EXPECT_EQ(both.get(), 59);
    // The second half of the key was taken too: nothing is left for DOS.
    auto code = caller.integer_variable(-1);
    auto kind = caller.integer_variable(-1);
    caller.call("DOSINKEY", {code, kind});
    EXPECT_EQ(kind.get(), 0);
    EXPECT_EQ(code.get(), 0);
}

TEST_F(KeyboardRoutines, DosinkeyDoesNotWaitInABatchRun) {
    // Nothing typed and nothing scripted: the call returns at once, no message.
    script("");
    auto code = caller.integer_variable(-1);
    auto kind = caller.integer_variable(-1);
    EXPECT_NO_THROW(caller.call("DOSINKEY", {code, kind}));
    EXPECT_EQ(kind.get(), 0);
}

TEST_F(KeyboardRoutines, ClrkbdEmptiesOnlyWhatWasTyped) {
    script("Z");
    type_ahead("ab{F1}");
    // Three keys wait in the buffer and one in the script. Clearing must stop when the buffer is
    // empty: going on to ask the source for keys would use up the 'Z'.
    caller.call("CLRKBD", {});
    EXPECT_EQ(m.keyboard().pending(), 0u);
    EXPECT_EQ(script_left(), 1u);
}

TEST_F(KeyboardRoutines, SetkbdThenGetkbdLeavesTheHeldKeys) {
    struct Case {
        std::uint8_t before;
        std::int16_t ins, caps, num, scroll;
        std::uint8_t after;
    };
    // Insert is bit 80h, Caps Lock 40h, Num Lock 20h and Scroll Lock 10h; the low four bits are
    // the keys held down. From FFh with only Caps Lock asked for, the result is 40h + 0Fh = 4Fh.
    // The word 256 has a zero low byte, so it tells a test of the whole word from a test of one
    // byte.
    const Case cases[] = {
        {0xFF, 0, -1, 0, 0, 0x4F},  // Caps Lock only; Alt, Ctrl, both Shifts kept
        {0x00, -1, 0, 0, -1, 0x90},
        {0x05, 1, 2, 256, -32768, 0xF5},  // any nonzero word is on, the high byte too
        {0xF0, 0, 0, 0, 0, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.before) << " -> " << int(c.after));
        set_flags(c.before);
        caller.call("SETKBD", {caller.integer(c.ins), caller.integer(c.caps), caller.integer(c.num),
                               caller.integer(c.scroll)});
        EXPECT_EQ(flags(), c.after);
        auto ins = caller.integer_variable(9), caps = caller.integer_variable(9),
             num = caller.integer_variable(9), scroll = caller.integer_variable(9);
        caller.call("GETKBD", {ins, caps, num, scroll});
        // What comes back is the state and not the word passed in: Caps Lock set with 2 reads as
        // -1. The preset 9 is neither answer, so a skipped store would show.
        EXPECT_EQ(ins.get(), c.ins != 0 ? -1 : 0);
        EXPECT_EQ(caps.get(), c.caps != 0 ? -1 : 0);
        EXPECT_EQ(num.get(), c.num != 0 ? -1 : 0);
        EXPECT_EQ(scroll.get(), c.scroll != 0 ? -1 : 0);
        // Reading the states must leave the flag byte as SETKBD made it.
        EXPECT_EQ(flags(), c.after);
    }
}

TEST_F(KeyboardRoutines, GetkbdWritesInArgumentOrder) {
    // One variable for all four keeps Scroll Lock, the last written.
    for (const std::uint8_t f : {std::uint8_t{0xE0}, std::uint8_t{0x10}}) {
        // In E0h Scroll Lock is off and the other three are on; in 10h it is the other way round.
        // A different state stored last would therefore give the wrong answer for both bytes.
        set_flags(f);
        auto all = caller.integer_variable(5);
        caller.call("GETKBD", {all, all, all, all});
        EXPECT_EQ(all.get(), (f & 0x10) != 0 ? -1 : 0);
    }
}

}  // namespace
