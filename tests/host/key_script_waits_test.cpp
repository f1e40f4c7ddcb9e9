// Pauses in a key script ({Wait S}), what a recorded session keeps between
// keys, and the script written back from keystrokes (qbcall record).
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/key_script.hpp"
#include "machine/key_layout.hpp"
#include "routines/registry.hpp"

namespace {

using namespace qbcall;
using machine::Keystroke;
using machine::MachineTime;

MachineTime hundredths(std::int64_t n) {
    return MachineTime{(n * (MachineTime::period::den / MachineTime::period::num) + 50) / 100};
}

TEST(KeyScriptWaits, APauseGoesWithTheKeyAfterIt) {
    const auto keys = host::parse_key_script("{Wait 1.5}a{wait 2}{WAIT 0.25}{Enter}b");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].key.ascii, 'a');
    EXPECT_EQ(keys[0].wait, hundredths(150));
    EXPECT_EQ(keys[1].key, machine::keys::enter);
    EXPECT_EQ(keys[1].wait, hundredths(225));  // two pauses in a row add up
    EXPECT_EQ(keys[2].wait, MachineTime{0});
    EXPECT_EQ(host::parse_key_script("x{Wait 3}").size(), 1u);  // a pause at the end changes nothing
    for (const char* bad : {"{Wait 0}", "{Wait -1}", "{Wait 1.234}", "{Wait x}", "{Wait 86401}", "{Wait 1.}",
                            "{Wait .5}", "{Wait 1e3}"})
        EXPECT_THROW((void)host::parse_key_script(bad), std::invalid_argument) << bad;
}

TEST(KeyScriptWaits, TheTextReadsBackKeyForKey) {
    std::vector<Keystroke> keys = host::parse_key_script(
        "Hello, World!{{}{}}~`|\\\"'{Enter}{Esc}{Tab}{Backspace}{F1}{F12}{Shift+F3}{Ctrl+F10}{Alt+F4}"
        "{Up}{Down}{Down}{Down}{Ctrl+Left}{Ctrl+Shift+Home}{Alt+X}{Ctrl+A}{Ctrl+Z}{Alt+1}{Pad7}{PadEnter}"
        "{Pad+}{Del}{Ins}{PgUp}{PgDn}{Bell}{Space} ");
    keys[3].wait = hundredths(100);
    keys[10].wait = hundredths(1234);
    keys[keys.size() - 1].wait = hundredths(5);
    std::size_t unwritten = 99;
    const std::string text = host::key_script_text(keys, hundredths(5), unwritten);
    EXPECT_EQ(unwritten, 0u);
    std::string read_back = text;  // line breaks are for reading (--keys-from leaves them out)
    std::erase(read_back, '\n');
    EXPECT_EQ(host::parse_key_script(read_back), keys) << text;
    // Line breaks after Enter, runs of a named key counted, pauses in
    // hundredths.
    EXPECT_NE(text.find("{Enter}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("{Down 3}"), std::string::npos) << text;
    EXPECT_NE(text.find("{Wait 1}l"), std::string::npos) << text;
    EXPECT_NE(text.find("{Wait 12.34}"), std::string::npos) << text;
}

TEST(KeyScriptWaits, ShortPausesAreTypingAndUnnamedKeysAreCounted) {
    std::vector<Keystroke> keys = host::parse_key_script("ab");
    keys[1].wait = hundredths(4);
    keys.push_back({{0x00, 0x01}, 0});  // a scan code with no name in the notation
    std::size_t unwritten = 0;
    EXPECT_EQ(host::key_script_text(keys, hundredths(5), unwritten), "ab");
    EXPECT_EQ(unwritten, 1u);
}

struct KeyedRun {
    // Ticks at whole multiples of a tick from power-on.
    machine::Machine m{machine::MachineConfig{.time_of_day = std::chrono::milliseconds(0)}};
    host::basic::RunResult result;
    std::vector<std::string> rows;
    KeyedRun(std::string_view source, std::string_view keys) {
        frame::Library lib(m, routines::registry());
        host::Caller caller(lib);
        m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(host::parse_key_script(keys)));
        result = host::basic::run_source(caller, source, "T.BAS", {});
        rows = host::basic::screen_rows(m);
    }
};

// A program that polls with a time-out of its own sees the key when the
// person pressed it: after the pause, not at its first look.
TEST(KeyScriptWaits, APollingProgramSeesTheKeyAfterThePause) {
    const char* poll =
        "t! = TIMER\nDO: k$ = INKEY$: LOOP UNTIL k$ <> \"\" OR TIMER - t! > 5\n"
        "PRINT \"[\"; k$; \"]\"; TIMER - t! > 5; INT(TIMER - t!)\n";
    KeyedRun in_time(poll, "{Wait 2.2}x");
    ASSERT_EQ(in_time.result.status, host::basic::RunStatus::ended) << in_time.result.describe();
    EXPECT_EQ(in_time.rows[0], "[x] 0  2");
    KeyedRun too_late(poll, "{Wait 7}x");
    ASSERT_EQ(too_late.result.status, host::basic::RunStatus::ended) << too_late.result.describe();
    EXPECT_EQ(too_late.rows[0], "[]-1  5");
}

TEST(KeyScriptWaits, AWaitForAKeyLetsTheClockRunToIt) {
    KeyedRun r("t! = TIMER: INPUT a$: PRINT a$; INT(TIMER - t!)", "{Wait 3}ok{Wait 1.5}{Enter}");
    ASSERT_EQ(r.result.status, host::basic::RunStatus::ended) << r.result.describe();
    EXPECT_EQ(r.rows[1], "ok 4");
}

}  // namespace
