// Soft keys, the key line and key traps, driven by key scripts: which keys a
// trap takes (they never reach INKEY$), which pass, and what STOP and OFF do.
#include <gtest/gtest.h>

#include "tests/basic/run_with_keys.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

using testing_support::run_with_keys;

// One run of a BASIC program and what it must leave behind. The name becomes part of the test's
// name, so it has to be unique in the table and hold only letters, digits and underscores.
struct Case {
    const char* name;
    const char* source;
    // Typed in order: a plain character stands for itself, a name in braces such as {F1} or
    // {Ctrl+S} for one key. Empty types nothing.
    const char* keys;
    // Compared whole, without the blank PRINT puts after a number: PRINT hits with 6 is " 6" here.
    const char* screen;
};

class KeyTraps : public ::testing::TestWithParam<Case> {};

// A new machine for each row, so no trap, soft key text or waiting key carries over to the next.
TEST_P(KeyTraps, FinalScreen) {
    machine::Machine m;
    const auto out = run_with_keys(m, GetParam().source, GetParam().keys);
    // Not an ASSERT, so a run that stops with an error still has its screen compared and both
    // differences are reported.
    EXPECT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    EXPECT_EQ(out.screen(), GetParam().screen);
}

// A loop that reads n keys with INKEY$ and shows each (extended keys by
// their scan code), so what the traps let through is seen. While traps are
// armed the script's next key is typed between statements whenever the
// buffer is empty and 64 statements have run since the last trap statement
// or typed key, so keys come a little apart and after the traps are armed.
#define READ_KEYS(n)                                                           \
    "DO: k$ = INKEY$\nIF LEN(k$) = 1 THEN PRINT \"key \"; k$: got = got + 1\n" \
    "IF LEN(k$) = 2 THEN PRINT \"scan\"; ASC(MID$(k$, 2)): got = got + 1\nLOOP UNTIL got = " #n "\n"

// READ_KEYS takes the number of keys that get through, not the number typed, as its loop ends only
// at that count. In the first row F1 and Up go to their handlers, leaving a, F2 (scan code 60) and
// b, hence 3. A text for keys 15 and 16 is a shift byte and a scan code: 4 and 1Fh are Ctrl and S.
// The key line gives each key eight columns, so SCREENS is cut to SCREEN after its 10, and a
// carriage return shows as character 1Bh.
const Case cases[] = {
    {"function_and_cursor_keys_are_trapped_others_pass",
     "ON KEY(1) GOSUB f1: ON KEY(11) GOSUB up: KEY(1) ON: KEY(11) ON\n" READ_KEYS(
         3) "END\nf1: PRINT \"F1\": RETURN\nup: PRINT \"UP\": RETURN",
     "a{F1}{Up}{F2}b", "key a\nF1\nUP\nscan 60\nkey b"},
    {"every_cursor_key_and_f11_f12",
     "FOR i = 11 TO 14: ON KEY(i) GOSUB k: KEY(i) ON: NEXT\nON KEY(30) GOSUB k: ON KEY(31) GOSUB k\n"
     "KEY(30) ON: KEY(31) ON\nk$ = INPUT$(1)\n" READ_KEYS(1) "PRINT hits\nEND\nk: hits = hits + 1: RETURN",
     "{Enter}{Up}{Left}{Right}{Down}{F11}{F12}x", "key x\n 6"},
    {"stopped_trap_takes_the_keys_and_traps_once_at_on",
     "ON KEY(2) GOSUB h: KEY(2) STOP\nFOR i = 1 TO 200: NEXT\nPRINT \"on\": KEY(2) ON: PRINT \"after\"\n"
     "END\nh: PRINT \"trap\": RETURN",
     "{F2}{F2}", "on\ntrap\nafter"},
    {"trap_off_lets_the_key_through",
     "ON KEY(2) GOSUB h: KEY(2) ON: KEY(2) OFF\n" READ_KEYS(2) "END\nh: PRINT \"trap\": RETURN", "x{F2}",
     "key x\nscan 60"},
    {"trap_off_forgets_a_stopped_press",
     "ON KEY(2) GOSUB h: KEY(2) STOP\nk$ = INPUT$(1)\nFOR i = 1 TO 200: NEXT\nKEY(2) OFF: KEY(2) ON: PRINT "
     "\"on\"\n"
     "END\nh: PRINT \"trap\": RETURN",
     "{Enter}{F2}", "on"},
    {"handler_is_not_reentered_until_it_returns",
     "ON KEY(1) GOSUB h: KEY(1) ON\nDO: LOOP UNTIL runs = 2\nPRINT \"deepest\"; deepest\nEND\n"
     "h: d = d + 1: IF d > deepest THEN deepest = d\nruns = runs + 1\nFOR i = 1 TO 200: NEXT\nd = d - 1: "
     "RETURN",
     "{F1}{F1}", "deepest 1"},
    {"defined_key_traps_only_with_its_shifts",
     "KEY 15, CHR$(4) + CHR$(&H1F): ON KEY(15) GOSUB h: KEY(15) ON\n"
     "KEY 16, CHR$(1) + CHR$(&H1E): ON KEY(16) GOSUB g: KEY(16) ON\nk$ = INPUT$(1)\n" READ_KEYS(
         2) "END\nh: PRINT \"ctrl-s\": RETURN\ng: PRINT \"shift-a\": RETURN",
     "{Enter}{Ctrl+S}s{Shift+A}a", "ctrl-s\nkey s\nshift-a\nkey a"},
    {"soft_key_text_is_read_in_place_of_the_key",
     "KEY 1, \"hi\" + CHR$(13)\nKEY 30, \"x\"\nINPUT a$\nPRINT \"[\"; a$; \"]\"; LEN(INKEY$ + INKEY$)",
     "{F1}{F11}", "? hi\n[hi] 1"},
    {"key_list_shows_each_text", "KEY 2, \"RUN\" + CHR$(13): KEY 31, \"twelve\"\nKEY LIST", "",
     "F1\nF2 RUN\x1b\nF3\nF4\nF5\nF6\nF7\nF8\nF9\nF10\nF11\nF12 twelve"},
    {"key_line_on_row_25",
     "KEY 1, \"LIST\": KEY 2, \"RUN\" + CHR$(13): KEY 10, \"SCREENS\": KEY ON\nPRINT \"x\"", "",
     "x"
     "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
     "1LIST   2RUN\x1b   3       4       5       6       7       8       9       10SCREEN"},
    {"key_line_survives_cls_and_goes_with_key_off", "KEY 3, \"c\": KEY ON: CLS: PRINT \"a\": KEY OFF", "",
     "a"},
    {"key_line_in_40_columns_shows_five_keys", "WIDTH 40: KEY 5, \"five\": KEY 6, \"six\": KEY ON", "",
     "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n1       2       3       4       5five"},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyTraps, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// Reads the text memory itself, because the colours under test do not appear in the screen's text.
TEST(KeyLine, NumbersInTheTextColourTextsReversed) {
    machine::Machine m;
    const auto out = run_with_keys(m, "COLOR 14, 1: KEY 1, \"ab\": KEY ON", "");
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // Row 25 is index 24, and a row is 80 pairs of character and attribute, 160 bytes. Even
    // offsets hold characters, odd ones their attributes.
    const auto row = static_cast<std::uint16_t>(24 * 160);
    EXPECT_EQ(m.memory().read8(0xB800, row), '1');
    EXPECT_EQ(m.memory().read8(0xB800, row + 1), 0x1E);
    EXPECT_EQ(m.memory().read8(0xB800, row + 2), 'a');
    // 1Eh reversed: 1 becomes the foreground, and 14 keeps only its low three bits, 6, as the
    // background, since bit 7 of an attribute is not part of the colour when blinking is on.
    EXPECT_EQ(m.memory().read8(0xB800, row + 3), 0x61);
    EXPECT_EQ(m.memory().read8(0xB800, row + 15), 0x1E);  // the blank after key 1's six characters
}

// The trap is still ON at END, and the keyboard belongs to the machine, which outlives the run. A
// filter left behind would swallow F1 here.
TEST(KeyTraps, TheFilterGoesWithTheRun) {
    machine::Machine m;
    const auto out = run_with_keys(m, "ON KEY(1) GOSUB h: KEY(1) ON\nEND\nh: RETURN", "");
    ASSERT_EQ(out.result.status, RunStatus::ended) << out.result.describe();
    // After the run F1 reaches the buffer again.
    m.keyboard().press(machine::keys::function(1));
    // The script typed nothing, so the one key waiting is the F1 just pressed.
    EXPECT_EQ(m.keyboard().pending(), 1u);
}

// A program that must not run to its end, with the error it must give.
struct Refused {
    const char* name;
    const char* source;
    // Looked for anywhere in the description, so a row may include the position, as T.BAS:1:1
    // does, or leave it out.
    const char* message;
};

class KeysRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(KeysRefused, AsBasicErrors) {
    machine::Machine m;
    const auto out = run_with_keys(m, GetParam().source, "");
    // Whatever status other than ended will do; the message is what tells one refusal from
    // another.
    EXPECT_NE(out.result.status, RunStatus::ended);
    EXPECT_NE(out.result.describe().find(GetParam().message), std::string::npos) << out.result.describe();
}

// 0 and 26 lie just outside the trap numbers 1 to 25. KEY 11 is refused although KEY(11) is a
// valid trap: the cursor keys can be trapped but have no soft key text.
const Refused refused[] = {
    {"trap_number_26", "KEY(26) ON", "T.BAS:1:1: Illegal function call"},
    {"trap_number_0", "ON KEY(0) GOSUB h\nh: RETURN", "T.BAS:1:1: Illegal function call"},
    {"defined_key_needs_two_characters", "KEY 15, \"x\"", "Illegal function call"},
    {"no_soft_key_11", "KEY 11, \"up\"", "Illegal function call"},
    {"key_text_must_be_a_string", "KEY 1, 5", "Type mismatch"},
    {"key_switch_needs_a_state", "KEY(1) GO", "Expected: ON, OFF or STOP"},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeysRefused, ::testing::ValuesIn(refused),
                         [](const ::testing::TestParamInfo<Refused>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
