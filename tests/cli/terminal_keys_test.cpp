// What each terminal sequence becomes on the PC: the stored key and the
// shift keys shown held in the flag byte.
#include "cli/terminal_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qbcall;
using cli::TerminalEvent;
using machine::Key;
using machine::Keystroke;

namespace {

// The first three masks appear in the expected shifts; num_lock is used as the lock state passed
// to decode. The "keypad 7, Num Lock" row expects shifts of 0, so a lock that is on is not
// reported as a held shift key.
constexpr std::uint8_t shift = machine::key_flags::left_shift;
constexpr std::uint8_t ctrl = machine::key_flags::ctrl;
constexpr std::uint8_t alt = machine::key_flags::alt;
constexpr std::uint8_t num_lock = machine::key_flags::num_lock;

// One row of the table: bytes and locks are the two arguments of decode, and stroke is the one key
// that must come back.
struct KeyCase {
    const char* name;
    std::string bytes;
    std::uint8_t locks;
    // Written as {{ascii, scan code}, shifts}. An ascii of 0 marks a key without a character, told
    // apart by its scan code: {{0, 0x3B}, 0} is plain F1.
    Keystroke stroke;
};

TEST(TerminalKeys, EachSequenceGivesThePcKey) {
    // In the longer sequences the second parameter is 1 plus a bit mask: Shift 1, Alt 2, Ctrl 4.
    // "\x1b[15;5~" is thus F5 with 5 - 1 = 4, Ctrl, and the stored scan code changes from 0x3F to
    // 0x62. The Alt+1 literal is in two pieces because a hex escape takes every hex digit that
    // follows, so "\x1b1" would be read as one number.
    const std::vector<KeyCase> cases = {
        {"letter", "a", 0, {{'a', 0x1E}, 0}},
        {"capital", "A", 0, {{'A', 0x1E}, shift}},
        {"Enter", "\r", 0, {{0x0D, 0x1C}, 0}},
        {"Backspace (DEL)", "\x7f", 0, {{0x08, 0x0E}, 0}},
        {"Tab", "\t", 0, {{0x09, 0x0F}, 0}},
        {"Esc alone", "\x1b", 0, {{0x1B, 0x01}, 0}},
        {"Ctrl+C", "\x03", 0, {{0x03, 0x2E}, ctrl}},
        {"F1", "\x1bOP", 0, {{0, 0x3B}, 0}},
        {"F5", "\x1b[15~", 0, {{0, 0x3F}, 0}},
        {"Shift+F1", "\x1b[1;2P", 0, {{0, 0x54}, shift}},
        {"Ctrl+F5", "\x1b[15;5~", 0, {{0, 0x62}, ctrl}},
        {"Alt+F10", "\x1b[21;3~", 0, {{0, 0x71}, alt}},
        {"F11", "\x1b[23~", 0, {{0, 0x85}, 0}},
        {"F12", "\x1b[24~", 0, {{0, 0x86}, 0}},
        {"Shift+F11", "\x1b[23;2~", 0, {{0, 0x87}, shift}},
        {"Ctrl+F12", "\x1b[24;5~", 0, {{0, 0x8A}, ctrl}},
        {"Alt+F12", "\x1b[24;3~", 0, {{0, 0x8C}, alt}},
        {"Alt+x", "\x1bx", 0, {{0, 0x2D}, alt}},
        {"Alt+X", "\x1bX", 0, {{0, 0x2D}, alt}},
        {"Alt+1",
         "\x1b"
         "1",
         0,
         {{0, 0x78}, alt}},
        {"Shift+Tab", "\x1b[Z", 0, {{0, 0x0F}, shift}},
        {"Up", "\x1b[A", 0, {{0, 0x48}, 0}},
        {"Up, application mode", "\x1bOA", 0, {{0, 0x48}, 0}},
        {"Shift+Up", "\x1b[1;2A", 0, {{0, 0x48}, shift}},
        {"Shift+Right", "\x1b[1;2C", 0, {{0, 0x4D}, shift}},
        {"Ctrl+Left", "\x1b[1;5D", 0, {{0, 0x73}, ctrl}},
        {"Ctrl+Right", "\x1b[1;5C", 0, {{0, 0x74}, ctrl}},
        {"Ctrl+Up", "\x1b[1;5A", 0, {{0, 0x8D}, ctrl}},
        {"Ctrl+Home", "\x1b[1;5H", 0, {{0, 0x77}, ctrl}},
        {"Ctrl+End", "\x1b[1;5F", 0, {{0, 0x75}, ctrl}},
        {"Ctrl+PgUp", "\x1b[5;5~", 0, {{0, 0x84}, ctrl}},
        {"Ctrl+PgDn", "\x1b[6;5~", 0, {{0, 0x76}, ctrl}},
        {"Alt+Down", "\x1b[1;3B", 0, {{0, 0xA0}, alt}},
        {"Home", "\x1b[H", 0, {{0, 0x47}, 0}},
        {"End", "\x1b[4~", 0, {{0, 0x4F}, 0}},
        {"Ins", "\x1b[2~", 0, {{0, 0x52}, 0}},
        {"Del", "\x1b[3~", 0, {{0, 0x53}, 0}},
        {"PgDn", "\x1b[6~", 0, {{0, 0x51}, 0}},
        {"keypad 7, Num Lock", "\x1bOw", num_lock, {{'7', 0x47}, 0}},
        {"keypad 7, no Num Lock", "\x1bOw", 0, {{0, 0x47}, 0}},
        {"keypad +", "\x1bOk", 0, {{'+', 0x4E}, 0}},
        {"keypad Enter", "\x1bOM", 0, {{0x0D, 0x1C}, 0}},
        {"code page 437 letter", "\xc3\xb6", 0, {{0x94, 0}, 0}},
    };
    // All rows go through the same decoder, so no row may leave half a sequence behind. "Esc
    // alone" must come out of its own call: held back as a possible start of a sequence, it would
    // give no event here and could spoil the Ctrl+C row after it.
    cli::TerminalDecoder decoder("xterm", "UTF-8");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto events = decoder.decode(c.bytes, c.locks);
        // An ASSERT, because the lines below index events[0].
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, TerminalEvent::Kind::key);
        EXPECT_EQ(events[0].key.key, c.stroke.key);
        // int{} makes a failure print numbers; gtest shows a byte-sized integer as a character.
        EXPECT_EQ(int{events[0].key.shifts}, int{c.stroke.shifts});
    }
}

TEST(TerminalKeys, TextAndSequencesInOneRead) {
    cli::TerminalDecoder decoder("xterm", "UTF-8");
    // Four characters and three sequences make seven events. The F12 sequence has modifier 6 = 1 +
    // Shift 1 + Ctrl 4, and this combination comes out as a screenshot request instead of a key.
    const auto events = decoder.decode("K\xc3\xb6ln\x1b[24;6~\x1b[1;5D\x1b[1;5A");
    ASSERT_EQ(events.size(), 7u);
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) text += static_cast<char>(events[i].key.key.ascii);
    EXPECT_EQ(text, "K\x94ln");  // four characters, not five bytes
    EXPECT_EQ(events[4].kind, TerminalEvent::Kind::screenshot);
    EXPECT_EQ(events[5].key.key, (Key{0, 0x73}));
    EXPECT_EQ(events[6].key.key, (Key{0, 0x8D}));
}

TEST(TerminalKeys, EncodingOtherThanUtf8) {
    cli::TerminalDecoder decoder("xterm", "ISO-8859-1");
    // 0xF6 is ö in ISO-8859-1 and gives the same 0x94 as the two bytes C3 B6 do in UTF-8. The
    // encoding named in the constructor decides how the byte is read.
    const auto events = decoder.decode("\xf6");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key.key, (Key{0x94, 0}));
}

TEST(TerminalKeys, MouseReports) {
    using Action = cli::MouseReport::Action;
    cli::TerminalDecoder decoder("xterm", "UTF-8");
    // Each report is button;column;row counted from 1, ending in M for a press or m for a release.
    // Adding 32 to the button means movement with it held, and 64 is the wheel.
    const auto events = decoder.decode("\x1b[<0;11;5M\x1b[<32;13;6M\x1b[<0;13;6m\x1b[<2;1;1M\x1b[<64;1;1M");
    ASSERT_EQ(events.size(), 5u);
    // Row comes before column here and both count from 0, so "0;11;5" becomes 4, 10. The wheel
    // report has no entry and is checked after the loop.
    const std::vector<cli::MouseReport> want = {
        {Action::press, machine::MouseButton::left, 4, 10},
        {Action::move, machine::MouseButton::left, 5, 12},
        {Action::release, machine::MouseButton::left, 5, 12},
        {Action::press, machine::MouseButton::right, 0, 0},
    };
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].kind, TerminalEvent::Kind::mouse);
        EXPECT_EQ(events[i].mouse, want[i]);
    }
    EXPECT_EQ(events[4].kind, TerminalEvent::Kind::ignored);  // the wheel
}

// The answer to the device attributes request says whether the terminal
// draws sixel images (attribute 4); it is never taken for a key.
TEST(TerminalKeys, DeviceAttributesAnswer) {
    cli::TerminalDecoder decoder("xterm", "UTF-8");
    // The parameters must be compared as whole numbers: the third answer contains 64 but no 4, so
    // it must not count as sixel. The x right after the second answer checks that the final c ends
    // the answer and the next byte is a key again.
    const auto events = decoder.decode("\x1b[?62;4;22c\x1b[?1;2cx\x1b[?64;1;2;6;9;15;18;21;22c");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, TerminalEvent::Kind::attributes);
    EXPECT_TRUE(events[0].sixel);
    EXPECT_EQ(events[1].kind, TerminalEvent::Kind::attributes);
    EXPECT_FALSE(events[1].sixel);
    EXPECT_EQ(events[2].kind, TerminalEvent::Kind::key);
    EXPECT_EQ(events[3].kind, TerminalEvent::Kind::attributes);
    EXPECT_FALSE(events[3].sixel);
}

}  // namespace
