// STRIP, STRIPRANGE, STRIPBLANKS, UPCASE, LOCASE, REVERSE and XLATE: what the
// string holds afterwards, byte for byte, including past the new length.
#include <string>

#include "tests/text/text_fixture.hpp"

namespace qbcall::text_test {
namespace {

using StripTest = TextTest;

// Calls the library's string routines through a simulated BASIC caller and compares the text and
// the reported length with expected bytes. A case makes string variables in the caller's data
// segment, passes them to a routine named in caller.call, then reads the same variables back,
// since the routines rewrite the text in place. The removal routines report the shortened length
// in a separate INTEGER and leave the string's own length alone, so get() also shows the bytes
// past the new end.
TEST_F(StripTest, StripPacksKeptCharactersAndRepeatsTheLastOne) {
    struct Case {
        std::string text, character;
        int length;
        std::string after;
    };
    const Case cases[] = {
        {"banana", "a", 3, "bnnaaa"},
        {"abcab", "a", 3, "bcbbb"},
        {"hello", "z", 5, "hello"},
        {"aaaa", "a", 0, "aaaa"},
        {"abab", "ab", 2, "bbbb"},  // only the first character of the argument counts
        {"xay", "a", 2, "xyy"},
        {"ba", "a", 1, "ba"},
        {bytes({0xFF, 0x41, 0xFF}), bytes({0xFF}), 1, bytes({0x41, 0xFF, 0xFF})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto text = caller.string_variable(c.text);
        // -99 is no possible length, so a result that was not stored would be noticed.
        auto length = caller.integer_variable(-99);
        {
            // The watch compares the descriptor when it is destroyed, so the inner block ends
            // right after the call.
            DescriptorWatch watch(text);
            caller.call("STRIP", {text, caller.str(c.character), length});
        }
        EXPECT_EQ(length.get(), c.length);
        // get() yields the text at its old length. For "banana" without "a" that is "bnn" followed
        // by three copies of the original last character, "bnnaaa".
        EXPECT_EQ(text.get(), c.after);
    }
}

// Removal one character at a time, moving the rest of the whole text left
// over each removed one, as the routine's result must look.
std::string strip_by_moves(std::string text, char c, int& removals) {
    // Each removal shifts the tail left and leaves one more copy of the last character at the end:
    // "xay" without 'a' becomes "xyy" with one removal, so two characters count.
    removals = 0;
    std::size_t i = 0;
    // The last places, as many as there were removals, are copies left by earlier moves. The scan
    // stops short of them, or a text ending in c would have its copies counted as further
    // removals.
    while (i + static_cast<std::size_t>(removals) < text.size()) {
        if (text[i] != c) {
            ++i;
            continue;
        }
        if (i + 1 + static_cast<std::size_t>(removals) < text.size())
            for (std::size_t j = i; j + 1 < text.size(); ++j) text[j] = text[j + 1];
        ++removals;
    }
    return text;
}

// Compares STRIP with the plain model above on 300 texts of 1 to 24 characters. The seed is fixed,
// so a failing text comes up again on the next run.
TEST_F(StripTest, StripLeavesWhatTheMovesLeave) {
    std::uint32_t seed = 12345;
    // The comma stores the new seed first and then yields 15 of its upper bits, as the low bits of
    // such a generator repeat after short periods.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 300; ++round) {
        std::string text(1 + next() % 24, ' ');
        for (auto& ch : text) ch = "aab"[next() % 3];
        int removals = 0;
        const std::string expected = strip_by_moves(text, 'a', removals);
        auto var = caller.string_variable(text);
        auto length = caller.integer_variable();
        caller.call("STRIP", {var, caller.str("a"), length});
        ASSERT_EQ(var.get(), expected) << text;
        ASSERT_EQ(length.get(), static_cast<int>(text.size()) - removals) << text;
        var.set("");
    }
}

TEST_F(StripTest, StripOfEmptyTextGivesZero) {
    auto text = caller.string_variable("");
    auto length = caller.integer_variable(7);
    caller.call("STRIP", {text, caller.str("a"), length});
    EXPECT_EQ(length.get(), 0);
}

TEST_F(StripTest, StripRangeUsesLowBytesAndUnsignedBounds) {
    struct Case {
        std::string text;
        std::int16_t low, high;
        int length;
        std::string after;
    };
    // The bounds come from the low byte of each INTEGER: 256 + 48 acts as 48, the code of '0', and
    // 256 + 57 as 57, '9'. The digits go, "abc" is packed and the last character '3' fills the
    // three places behind it.
    const Case cases[] = {
        {"a1b2c3", 48, 57, 3, "abc333"},
        {"a1b2c3", 57, 48, 6, "a1b2c3"},  // bounds exchanged: nothing qualifies
        {"a1b2c3", 256 + 48, 256 + 57, 3, "abc333"},
        {bytes({'a', 0x80, 0xFF, 'b'}), 0x80, -1, 2, "abbb"},  // -1 is FFh, and bytes compare unsigned
        {"", 0, 255, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto text = caller.string_variable(c.text);
        auto length = caller.integer_variable(-99);
        caller.call("STRIPRANGE", {text, caller.integer(c.low), caller.integer(c.high), length});
        EXPECT_EQ(length.get(), c.length);
        EXPECT_EQ(text.get(), c.after);
    }
}

TEST_F(StripTest, StripBlanksByOptions) {
    struct Case {
        std::string text;
        std::int16_t options;
        int length;
        std::string after;
    };
    // Bit 0 of the options drops leading blanks and bit 1 trailing ones; 4 sets neither. The kept
    // part moves to the front and the bytes behind it stay, unlike STRIP's fill: "  ab  " with 3
    // puts "ab" over the first two spaces and gives "abab  ". Tab, CR, LF and NUL count as blanks,
    // FFh does not.
    const Case cases[] = {
        {"  ab  ", 3, 2, "abab  "},
        {"  ab  ", 2, 4, "  ab  "},
        {"  ab  ", 1, 4, "ab    "},
        {"  ab  ", 0, 6, "  ab  "},
        {"  ab  ", 4, 6, "  ab  "},
        {"  ab  ", 0x0103, 2, "abab  "},  // only the low bits count
        {"    ", 1, 0, "    "},
        {"    ", 2, 0, "    "},
        {"    ", 3, 0, "    "},
        {"", 3, 0, ""},
        {"\t\r\n" + bytes({0}) + "x" + bytes({0}), 3, 1, "x\r\n" + bytes({0, 'x', 0})},
        {bytes({0xFF}) + " !", 3, 3, bytes({0xFF}) + " !"},
        {"x  ", 1, 3, "x  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" options " << c.options);
        auto text = caller.string_variable(c.text);
        auto length = caller.integer_variable(-99);
        {
            DescriptorWatch watch(text);
            caller.call("STRIPBLANKS", {text, caller.integer(c.options), length});
        }
        EXPECT_EQ(length.get(), c.length);
        EXPECT_EQ(text.get(), c.after);
    }
}

TEST_F(StripTest, ResultSharingTheStringsTextIsWrittenLast) {
    // The caller passes an INTEGER that lies inside the string's own text:
    // the count lands on top of the packed characters, not under them.
    auto text = caller.string_variable("abcab");
    const host::IntegerVar overlap(caller.data(), text.text_offset());
    caller.call("STRIP", {text, caller.str("a"), overlap});
    // STRIP packs the text to "bcbbb" first; the count 3, stored low byte first as 03h 00h, then
    // replaces the leading "bc".
    EXPECT_EQ(text.get(), bytes({3, 0, 'b', 'b', 'b'}));
}

using CaseTest = TextTest;

TEST_F(CaseTest, OnlyAsciiLettersChange) {
    struct Case {
        const char* routine;
        std::string text, after;
    };
    // The neighbours of the letter ranges, '`' and '{' as well as '@' and '[', must stay, and so
    // must bytes from 80h up.
    const Case cases[] = {
        {"UPCASE", "abc{xyz}", "ABC{XYZ}"},
        {"UPCASE", "`az{" + bytes({0x84, 0xE1}), "`AZ{" + bytes({0x84, 0xE1})},
        {"UPCASE", "", ""},
        {"LOCASE", "A@Z[", "a@z["},
        {"LOCASE", "Hello, WORLD" + bytes({0x8E, 0xC1}), "hello, world" + bytes({0x8E, 0xC1})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto text = caller.string_variable(c.text);
        caller.call(c.routine, {text});
        EXPECT_EQ(text.get(), c.after);
    }
}

TEST_F(CaseTest, EveryByteValue) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    auto up = caller.string_variable(all);
    auto down = caller.string_variable(all);
    caller.call("UPCASE", {up});
    caller.call("LOCASE", {down});
    for (int b = 0; b < 256; ++b) {
        const auto i = static_cast<std::size_t>(b);
        // char may be signed, so the byte goes through uint8_t before it is compared with values
        // up to 255.
        EXPECT_EQ(static_cast<std::uint8_t>(up.get()[i]), b >= 'a' && b <= 'z' ? b - 32 : b);
        EXPECT_EQ(static_cast<std::uint8_t>(down.get()[i]), b >= 'A' && b <= 'Z' ? b + 32 : b);
    }
}

// Every length around the sixteen-byte steps: each letter flips exactly
// once, whichever part of the text (whole blocks, the last sixteen bytes,
// both) it lies in.
TEST_F(CaseTest, EveryLengthFlipsEachLetterOnce) {
    const std::string pattern = "aZ{`zA@[mQ0 \x84~";
    auto upcased = [](std::string t, bool up) {
        for (auto& c : t) {
            if (up && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            if (!up && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        }
        return t;
    };
    // 0 to 50 takes in the empty text, texts shorter than one block, the multiples 16, 32 and 48,
    // and the lengths on either side of them.
    for (std::size_t n = 0; n <= 50; ++n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text.push_back(pattern[(i * 7) % pattern.size()]);
        SCOPED_TRACE(n);
        auto up = caller.string_variable(text);
        auto down = caller.string_variable(text);
        caller.call("UPCASE", {up});
        caller.call("LOCASE", {down});
        EXPECT_EQ(up.get(), upcased(text, true));
        EXPECT_EQ(down.get(), upcased(text, false));
    }
}

TEST_F(CaseTest, TextAcrossTheSegmentEnd) {
    auto text = wrapping_string("abCDefGHijk");
    caller.call("UPCASE", {text});
    // These checks come before the longer text is made, because wrapping_string writes from FFFEh
    // on and overwrites this one. 'a' lies at FFFEh, 'b' at FFFFh and 'C' at 0000h.
    EXPECT_EQ(text.get(), "ABCDEFGHIJK");
    EXPECT_EQ(memory().read8(ds(), 0xFFFE), 'A');
    EXPECT_EQ(memory().read8(ds(), 0x0000), 'C');
    // Longer, so that the piece after the wrap is more than sixteen bytes.
    auto longer = wrapping_string("abcdefghijklmnopqrstuvwxyz0123");
    caller.call("UPCASE", {longer});
    EXPECT_EQ(longer.get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
}

TEST_F(CaseTest, Reverse) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "cba"}, {"abcd", "dcba"}, {"a", "a"}, {"", ""}, {bytes({0, 0xFF, 7}), bytes({7, 0xFF, 0})}};
    for (const auto& [before, after] : cases) {
        auto text = caller.string_variable(before);
        caller.call("REVERSE", {text});
        EXPECT_EQ(text.get(), after);
    }
    // The ten characters lie at FFFEh to 0007h, so the first two change places with bytes from the
    // other side of the wrap.
    auto wrapped = wrapping_string("0123456789");
    caller.call("REVERSE", {wrapped});
    EXPECT_EQ(wrapped.get(), "9876543210");
}

TEST_F(CaseTest, XlateThroughTables) {
    std::string identity;
    for (int b = 0; b < 256; ++b) identity.push_back(static_cast<char>(b));
    std::string upper = identity;
    for (int b = 'a'; b <= 'z'; ++b) upper[static_cast<std::size_t>(b)] = static_cast<char>(b - 32);

    auto text = caller.string_variable(identity);
    caller.call("XLATE", {text, caller.str(identity)});
    EXPECT_EQ(text.get(), identity);

    auto word = caller.string_variable("Hello, world{}");
    caller.call("XLATE", {word, caller.str(upper)});
    EXPECT_EQ(word.get(), "HELLO, WORLD{}");
}

TEST_F(CaseTest, XlateReadsTheTablePastItsLength) {
    // The table's length is not consulted: "AB" followed in memory by more
    // characters still maps byte 2 to the third character.
    auto table = caller.string_variable("ABCD");
    const std::uint16_t descriptor = caller.data().new_descriptor();
    // A descriptor is the length word followed by the offset word. This one claims two characters
    // but points at "ABCD", so bytes 2 and 3 look up 'C' and 'D' beyond the claimed end.
    memory().write16(ds(), descriptor, 2);
    memory().write16(ds(), static_cast<std::uint16_t>(descriptor + 2), table.text_offset());
    auto text = caller.string_variable(bytes({2, 0, 3, 1}));
    caller.call("XLATE", {text, host::Arg::at(descriptor)});
    EXPECT_EQ(text.get(), "CADB");
}

TEST_F(CaseTest, XlateOfEmptyTextLeavesItAlone) {
    auto text = caller.string_variable("");
    caller.call("XLATE", {text, caller.str("")});
    EXPECT_EQ(text.get(), "");
}

}  // namespace
}  // namespace qbcall::text_test
