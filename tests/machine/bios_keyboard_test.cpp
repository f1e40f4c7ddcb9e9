/*
 * Tests the BIOS keyboard from both ends: keys go in through the Keyboard object or a key source,
 * and come out through interrupt 16h as a program would take them. Between the two lies a ring of
 * words in the BIOS data area, whose head and tail the tests read directly to check that memory
 * agrees with the interrupt. When the ring is empty, a wait asks the key source for a key, and
 * polls are counted against an idle limit. The tests without a source check that neither can hang
 * a batch run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"

using namespace qbcall::machine;

namespace {

class BiosKeyboardTest : public ::testing::Test {
protected:
    // The function number goes in AH. The registers come back with the key in AX, scan code high
    // and character low; for function 01h, `zero` set means that no key waits.
    Registers int16(std::uint8_t function) {
        Registers r;
        r.ax = static_cast<std::uint16_t>(function << 8);
        m.interrupt(0x16, r);
        return r;
    }
    std::uint16_t bda_word(std::uint16_t offset) const { return m.memory().read16(bda::segment, offset); }
    Keyboard& kb() { return m.keyboard(); }

    Machine m;
};

TEST_F(BiosKeyboardTest, TypeAheadBufferHoldsFifteenKeys) {
    // The ring has 16 words, from 1Eh up to 3Eh, but holds 15 keys, because equal head and tail
    // mean empty. The tail ends at 1Eh + 15 * 2 = 3Ch.
    for (std::uint8_t i = 0; i < 15; ++i) EXPECT_TRUE(kb().press(static_cast<std::uint8_t>('a' + i), i));
    EXPECT_FALSE(kb().press('z', 0x2C));  // the 16th key is refused
    EXPECT_EQ(kb().pending(), 15u);
    EXPECT_EQ(bda_word(bda::keyboard_head), 0x1E);
    EXPECT_EQ(bda_word(bda::keyboard_tail), 0x3C);
    EXPECT_EQ(bda_word(0x1E), 0x0061);
    EXPECT_EQ(bda_word(0x3A), 0x0E6F);

    for (std::uint8_t i = 0; i < 15; ++i) EXPECT_EQ(int16(0x00).ax, (i << 8) | ('a' + i));
    EXPECT_TRUE(int16(0x01).zero);
    EXPECT_EQ(bda_word(bda::keyboard_head), 0x3C);
}

TEST_F(BiosKeyboardTest, HeadAndTailWrapAroundTheRing) {
    // Ten keys in and out move head and tail to 1Eh + 20 = 32h, so the next fifteen have to cross
    // the end of the ring: A to F fill 32h to 3Ch, and G starts again at 1Eh.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(kb().press('.', 0x34));
    for (int i = 0; i < 10; ++i) int16(0x00);
    EXPECT_EQ(bda_word(bda::keyboard_head), 0x32);

    for (std::uint8_t i = 0; i < 15; ++i) ASSERT_TRUE(kb().press(static_cast<std::uint8_t>('A' + i), 0));
    EXPECT_FALSE(kb().press('!', 0x02));
    EXPECT_EQ(bda_word(bda::keyboard_tail), 0x30);  // wrapped past 003Eh to 001Eh and on
    EXPECT_EQ(bda_word(0x3C), 0x0046);              // 'F' in the last slot
    EXPECT_EQ(bda_word(0x1E), 0x0047);              // 'G' in the first

    std::string order;
    while (!int16(0x01).zero) order += static_cast<char>(int16(0x00).al());
    EXPECT_EQ(order, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(bda_word(bda::keyboard_head), 0x30);
}

TEST_F(BiosKeyboardTest, BufferFollowsTheStartAndEndPointers) {
    auto& mem = m.memory();
    mem.write16(bda::segment, bda::keyboard_buffer_start_ptr, 0x0100);
    mem.write16(bda::segment, bda::keyboard_buffer_end_ptr, 0x0110);
    mem.write16(bda::segment, bda::keyboard_head, 0x0100);
    mem.write16(bda::segment, bda::keyboard_tail, 0x0100);
    // The moved ring has 10h bytes, eight words, so it takes seven keys. type returns how many
    // went in and drops the rest.
    EXPECT_EQ(kb().type("ABCDEFGHIJ"), 7u);
    EXPECT_EQ(mem.read16(bda::segment, 0x010C), 0x2247);  // 'G' with its scan code
    EXPECT_EQ(int16(0x00).al(), 'A');
    EXPECT_TRUE(kb().press_char('H'));
    // Taking 'A' freed a slot. 'H' went into the last word, 010Eh, and the tail wrapped to the new
    // start, not to 1Eh.
    EXPECT_EQ(bda_word(bda::keyboard_tail), 0x0100);
}

TEST_F(BiosKeyboardTest, PollLeavesTheKeyWaitRemovesIt) {
    EXPECT_TRUE(int16(0x01).zero);
    kb().press(keys::function(1));
    kb().press_char('y');

    auto r = int16(0x01);
    EXPECT_FALSE(r.zero);
    EXPECT_EQ(r.ax, 0x3B00);  // F1: character 0, scan 3Bh
    EXPECT_EQ(int16(0x01).ax, 0x3B00);
    EXPECT_EQ(kb().pending(), 2u);

    EXPECT_EQ(int16(0x00).ax, 0x3B00);
    EXPECT_EQ(int16(0x00).ax, 0x1579);
    EXPECT_TRUE(int16(0x01).zero);
}

TEST_F(BiosKeyboardTest, FlagByte) {
    kb().set_flags(key_flags::left_shift | key_flags::ctrl);
    kb().set_flag(key_flags::caps_lock, true);
    kb().set_flag(key_flags::insert, true);
    kb().set_flag(key_flags::ctrl, false);
    // Insert 80h, Caps Lock 40h and left shift 02h; Ctrl was set and then cleared.
    EXPECT_EQ(m.memory().read8(bda::segment, 0x17), 0xC2);
    EXPECT_TRUE(kb().flag(key_flags::caps_lock));
    EXPECT_FALSE(kb().flag(key_flags::num_lock));
    auto r = int16(0x02);
    EXPECT_EQ(r.al(), 0xC2);
    // Written past the Keyboard object, so function 02h has to read the byte in memory and not a
    // copy of its own.
    m.memory().write8(bda::segment, 0x17, 0x20);  // a program sets Num Lock itself
    EXPECT_EQ(int16(0x02).al(), 0x20);
}

TEST_F(BiosKeyboardTest, WaitWithoutInputThrowsInBatch) {
    try {
        int16(0x00);
        FAIL() << "the wait returned";
    } catch (const InputExhausted& e) {
        EXPECT_STREQ(e.what(), "the program waits for a key, but its scripted input is used up");
    }

    kb().set_source(std::make_unique<ScriptedKeys>(
        std::vector<Key>{keys::for_char('a'), keys::for_char('b'), keys::escape}));
    EXPECT_EQ(int16(0x00).ax, 0x1E61);
    EXPECT_EQ(kb().pending(), 0u);  // a wait takes one key of the script at a time
    EXPECT_EQ(int16(0x00).ax, 0x3062);
    EXPECT_EQ(int16(0x00).ax, 0x011B);
    EXPECT_THROW(int16(0x00), InputExhausted);
}

// An interactive source: each wait "blocks" and then the user types a key.
class TypingUser : public KeySource {
public:
    bool supply(Machine& machine) override {
        ++waits;
        return machine.keyboard().press_char('k');
    }
    // Adds no key, yet returns true to say that the user is still there, which keeps the idle
    // limit from ending the loop.
    bool poll(Machine&) override {
        ++polls;
        return true;
    }
    int waits = 0;
    int polls = 0;
};

TEST_F(BiosKeyboardTest, InteractiveSourceIsAskedOnlyWhenTheBufferIsEmpty) {
    auto user = std::make_unique<TypingUser>();
    // The keyboard takes ownership of the source below; this pointer is kept to read its counters
    // and holds only while that source stays set.
    auto* u = user.get();
    kb().set_source(std::move(user));
    kb().press_char('t');
    EXPECT_EQ(int16(0x00).al(), 't');
    EXPECT_EQ(u->waits, 0);
    EXPECT_EQ(int16(0x00).al(), 'k');
    EXPECT_EQ(u->waits, 1);

    // A live source keeps a polling loop going past the idle limit.
    kb().set_idle_poll_limit(3);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(int16(0x01).zero);
    EXPECT_EQ(u->polls, 9);  // not on the first empty poll
}

TEST_F(BiosKeyboardTest, PollingGetsScriptedKeysOnePollLate) {
    kb().set_source(
        std::make_unique<ScriptedKeys>(std::vector<Key>{keys::for_char('x'), keys::for_char('y')}));
    kb().press_char('q');  // typed ahead before the program looks

    // Emptying the buffer (test, remove, until nothing waits) removes only 'q'.
    std::string removed;
    while (!int16(0x01).zero) removed += static_cast<char>(int16(0x00).al());
    // The poll that finds the buffer empty must not bring in a key of the script, or a program
    // clearing typed-ahead keys would throw away its scripted input.
    EXPECT_EQ(removed, "q");
    EXPECT_EQ(static_cast<ScriptedKeys*>(kb().source())->remaining(), 2u);

    // An INKEY$-style loop sees the script's keys.
    std::string seen;
    // Six turns are enough for two keys even if an empty poll comes before each.
    for (int i = 0; i < 6; ++i) {
        const auto r = int16(0x01);
        if (!r.zero) seen += static_cast<char>(int16(0x00).al());
    }
    EXPECT_EQ(seen, "xy");
}

TEST_F(BiosKeyboardTest, EndlessPollingStopsAtTheIdleLimit) {
    kb().set_idle_poll_limit(5);
    // The limit is the number of empty polls allowed: five pass and the sixth throws.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(int16(0x01).zero);
    EXPECT_THROW(int16(0x01), KeysUsedUp);

    // A key in between starts the count again.
    kb().press_char('a');
    int16(0x00);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(int16(0x01).zero);
    // The same stop as above, caught by the other type: KeysUsedUp has to derive from
    // InputExhausted, so that one handler covers waits and polls.
    EXPECT_THROW(int16(0x01), InputExhausted);

    kb().set_idle_poll_limit(0);  // no limit
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(int16(0x01).zero);
}

TEST(BiosKeys, CharactersComeWithTheirKeysScanCodes) {
    // A shifted character shares its key's scan code, as 'a' and 'A' do, and 01h, Ctrl+A, has it
    // too. FFh has no key and gets scan code 0.
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> table = {
        {'a', 0x1E}, {'A', 0x1E}, {'z', 0x2C},  {'m', 0x32},  {'0', 0x0B},  {')', 0x0B},  {'@', 0x03},
        {'-', 0x0C}, {'_', 0x0C}, {'=', 0x0D},  {'/', 0x35},  {'?', 0x35},  {'`', 0x29},  {'\\', 0x2B},
        {';', 0x27}, {'"', 0x28}, {0x01, 0x1E}, {0x1B, 0x01}, {0x09, 0x0F}, {0x08, 0x0E}, {0xFF, 0x00},
    };
    for (const auto& [c, scan] : table) {
        // Traced as a number, since many of these characters do not print.
        SCOPED_TRACE(int{c});
        EXPECT_EQ(keys::for_char(c), (Key{c, scan}));
    }
}

}  // namespace
