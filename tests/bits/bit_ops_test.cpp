/*
 * Runs the string rotation, integer shift and byte mask routines through a caller on a simulated
 * machine, and checks what they leave in the caller's own variables. The fixture's helpers store a
 * value in a shared variable, pass that variable to the routine and read it back, so results
 * arrive in place and not as return values. A second route builds a string descriptor by hand, so
 * that the text crosses the end of the data segment, and reads the bytes straight from memory.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

class BitOps : public ::testing::Test {
protected:
    // Members are built in this order and each needs the one before: the library takes the
    // machine, the caller takes the library, and the variables come from the caller.
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
    host::StringVar text = caller.string_variable();
    host::IntegerVar value = caller.integer_variable();

    std::string on_text(const char* routine, const std::string& before) {
        text.set(before);
        caller.call(routine, {text});
        EXPECT_EQ(text.length(), before.size());
        return text.get();
    }
    // The mask goes over as a full 16-bit integer, so a test can set its high byte and show that
    // only the low byte counts.
    std::string masked(const char* routine, const std::string& before, int mask) {
        text.set(before);
        caller.call(routine, {text, caller.integer(static_cast<std::int16_t>(mask))});
        return text.get();
    }
    int shifted(const char* routine, int v, int count) {
        value.set(static_cast<std::int16_t>(v));
        caller.call(routine, {value, caller.integer(static_cast<std::int16_t>(count))});
        return value.get();
    }

    // A string whose text runs from FFFEh over the end of the data segment:
    // "AB" at FFFEh-FFFFh and "CD" at 0000h-0001h.
    host::Arg wrapped_string() {
        const std::uint16_t ds = caller.segment();
        const std::uint16_t descriptor = caller.data().new_descriptor();
        // The descriptor is two words, the length and then the text's offset: here 4 and FFFEh.
        m.memory().write16(ds, descriptor, 4);
        m.memory().write16(ds, static_cast<std::uint16_t>(descriptor + 2), 0xFFFE);
        // The cast to 16 bits makes the wrap: for i = 2, FFFEh + 2 is 10000h, which becomes offset
        // 0000h.
        for (std::uint16_t i = 0; i < 4; ++i)
            m.memory().write8(ds, static_cast<std::uint16_t>(0xFFFE + i), static_cast<std::uint8_t>('A' + i));
        return host::Arg::at(descriptor);
    }
    std::string wrapped_text() {
        std::string s;
        for (std::uint16_t i = 0; i < 4; ++i)
            s +=
                static_cast<char>(m.memory().read8(caller.segment(), static_cast<std::uint16_t>(0xFFFE + i)));
        return s;
    }
};

TEST_F(BitOps, RotationsMoveOneCharacterRound) {
    EXPECT_EQ(on_text("LROTATE", "ABCD"), "BCDA");
    EXPECT_EQ(on_text("RROTATE", "ABCD"), "DABC");
    EXPECT_EQ(on_text("LROTATE", "AB"), "BA");
    EXPECT_EQ(on_text("RROTATE", "AB"), "BA");
    for (const char* routine : {"LROTATE", "RROTATE"}) {
        EXPECT_EQ(on_text(routine, "A"), "A");
        EXPECT_EQ(on_text(routine, ""), "");
    }
    const auto s = wrapped_string();
    caller.call("LROTATE", {s});
    EXPECT_EQ(wrapped_text(), "BCDA");
    // The text is "BCDA" by now; the first call brings back "ABCD" and the second gives "DABC".
    caller.call("RROTATE", {s});
    caller.call("RROTATE", {s});
    EXPECT_EQ(wrapped_text(), "DABC");
}

TEST_F(BitOps, ShiftsAreLogicalAndUseTheCountsLowByte) {
    // Values are signed 16-bit, so a result with the top bit set is negative: 4000h by 1 to the
    // left is 8000h, or -32768. -2 is FFFEh and gives 7FFFh to the right, where an arithmetic
    // shift would give -1. A count of 260 is 104h, whose low byte shifts by 4.
    struct Case {
        const char* routine;
        int value, count, result;
    } const cases[] = {
        {"SHIFTR", -2, 1, 32767},        {"SHIFTL", 0x4000, 1, -32768},       {"SHIFTL", 0x1234, 0, 0x1234},
        {"SHIFTR", 0x1234, 256, 0x1234}, {"SHIFTL", 0x00FF, 256 + 4, 0x0FF0}, {"SHIFTL", 1, 15, -32768},
        {"SHIFTR", -32768, 15, 1},       {"SHIFTL", 0x1234, 12, 0x4000},      {"SHIFTR", -1, 4, 0x0FFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.routine << " " << c.value << " by " << c.count);
        EXPECT_EQ(shifted(c.routine, c.value, c.count), c.result);
    }
    // Counts from 16 up shift everything out, 32 to 255 as well.
    for (int count : {16, 17, 31, 32, 33, 48, 64, 255, -1}) {
        // The value -1 has every bit set, so a bit that survives would show. Processors that take
        // the count modulo 32 would treat 32 as 0 and 33 as 1; -1 arrives as FFFFh, low byte 255.
        SCOPED_TRACE(count);
        EXPECT_EQ(shifted("SHIFTL", -1, count), 0);
        EXPECT_EQ(shifted("SHIFTR", -1, count), 0);
    }
}

TEST_F(BitOps, MasksApplyTheLowByteToEveryByte) {
    // DFh clears bit 5, so 'e' (65h) becomes 'E' (45h), the comma (2Ch) becomes 0Ch and the space
    // becomes 00h. The explicit length of 12 keeps the text after that zero byte.
    EXPECT_EQ(masked("MULTIAND", "Hello, World", 0xDF), std::string("HELLO\x0C\0WORLD", 12));
    EXPECT_EQ(masked("MULTIOR", "Hello, World", 0x20), "hello, world");
    EXPECT_EQ(masked("MULTIXOR", "Hello", 0x7F20), "hELLO");  // high byte ignored
    EXPECT_EQ(masked("MULTIAND", "\xFF\x0F", -256 + 0x3C), "\x3C\x0C");
    EXPECT_EQ(masked("MULTIXOR", "", 0x55), "");

    const auto s = wrapped_string();
    caller.call("MULTIOR", {s, caller.integer(0x20)});
    EXPECT_EQ(wrapped_text(), "abcd");
}

TEST_F(BitOps, MultixorTwiceRestoresTheText) {
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<char>(i);
    text.set(all);
    for (int mask = 0; mask < 256; ++mask) {
        caller.call("MULTIXOR", {text, caller.integer(static_cast<std::int16_t>(mask))});
        // Mask 0 changes nothing, so only the other masks must make the text differ.
        if (mask != 0) {
            ASSERT_NE(text.get(), all) << mask;
        }
        // The second call has 5Ah in the high byte and still undoes the first, which holds only if
        // the high byte is ignored. The text is then whole again for the next mask.
        caller.call("MULTIXOR", {text, caller.integer(static_cast<std::int16_t>(mask | 0x5A00))});
        ASSERT_EQ(text.get(), all) << mask;
    }
}

}  // namespace
