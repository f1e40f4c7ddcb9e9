// TINSTR, EXTRACT and GETLINE.
#include <string>
#include <utility>
#include <vector>

#include "tests/text/text_fixture.hpp"

namespace qbcall::text_test {
namespace {

using SearchTest = TextTest;

// Checks three routines that look for something in text: a character of a chosen class, a
// delimited field, and the end of a line in a saved screen image. Each test builds its input in
// the caller's data segment, calls the routine by name and compares the integers it writes back.
// Result variables usually start at a value the routine should not return, so an unwritten result
// shows. Where the order of two writes matters, the tests make the outputs share storage and look
// at what survives.
TEST_F(SearchTest, TinstrFindsTheFirstCharacterOfTheSelectedClasses) {
    struct Case {
        std::string text;
        std::int16_t mask;
        int position;
    };
    // The mask is a set of bits, and a character matches if the bit of its class is set. In
    // "abc1", 62 is every class bit except 1, so the letters are passed over and the digit at 4 is
    // found. Position 0 means no match, as with mask 0 or an empty text.
    const Case cases[] = {
        {"abc1", 2, 4},
        {"abc1", 1, 1},
        {"abc1", 62, 4},
        {"abc1", 0, 0},
        {"", 63, 0},
        {"ab\tc", 8, 3},
        {"ab" + bytes({0x7F}), 8, 3},
        {"ab" + bytes({0xE9}), 16, 3},
        {"ab" + bytes({0x80}), 16, 3},
        {"ab{", 4, 3},
        {"a@[`~", 4, 2},
        {"ab c", 32, 3},
        {"abc1", 0x100 | 2, 4},  // high byte ignored
        {"abc1", 0xC0, 0},       // bits 6 and 7 select nothing
        {" \t1", 1, 0},
        {"Zz9", 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" mask " << c.mask);
        // Starting at -99 keeps "no match", which must be written as 0, apart from a variable that
        // was never written.
        auto position = caller.integer_variable(-99);
        caller.call("TINSTR", {caller.str(c.text), caller.integer(c.mask), position});
        EXPECT_EQ(position.get(), c.position);
    }
}

TEST_F(SearchTest, ExtractFields) {
    struct Case {
        std::string text, delimiter;
        std::int16_t field;
        int position, length;
    };
    // Positions count from 1, and a field past the last is reported one past the text with length
    // 0: field 4 of "a,b,c" gives 6 and 0. The field number counts by its low byte, so 257 means
    // field 1. Neighbouring delimiters enclose an empty field, which is why "three" is field 4 of
    // "one two  three".
    const Case cases[] = {
        {"a,b,c", ",", 1, 1, 1},
        {"a,b,c", ",", 2, 3, 1},
        {"a,b,c", ",", 3, 5, 1},
        {"a,b,c", ",", 4, 6, 0},
        {"a,,c", ",", 2, 3, 0},
        {",a", ",", 1, 1, 0},
        {"a,", ",", 2, 3, 0},
        {"a,", ",", 3, 3, 0},
        {"abc", ",", 1, 1, 3},
        {"", ",", 1, 1, 0},
        {"", ",", 5, 1, 0},
        {"a,b,c", ",", 257, 1, 1},
        {"a,b,c", ",", 0, 6, 0},
        {"a;b,c", ";,", 2, 3, 3},  // only the first delimiter character counts
        {"one two  three", " ", 4, 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" field " << c.field);
        auto position = caller.integer_variable(-99);
        auto length = caller.integer_variable(-99);
        caller.call("EXTRACT",
                    {caller.str(c.text), caller.str(c.delimiter), caller.integer(c.field), position, length});
        EXPECT_EQ(position.get(), c.position);
        EXPECT_EQ(length.get(), c.length);
    }
}

// Texts longer than one block of the scan, with delimiters on either side
// of the block edges (15/16, 31/32) and as the last character: every field,
// and the one past the last, in a text in one piece and in one that runs
// across the end of its segment.
TEST_F(SearchTest, ExtractFieldsOfLongTexts) {
    // 66 characters is the longest text wrapping_string accepts: two bytes at the segment's top
    // and 64 from 0000h.
    std::string text(66, 'x');
    for (const std::size_t at : {0u, 7u, 15u, 16u, 31u, 32u, 33u, 47u, 64u}) text[at] = ',';
    std::vector<std::pair<int, int>> fields;  // 1-based position and length of each field
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The end of the text closes the final field just as a delimiter does. The nine commas
        // thus give ten fields, from (1, 0) before the comma at index 0 to (66, 1) for the last
        // character.
        if (i == text.size() || text[i] == ',') {
            fields.emplace_back(static_cast<int>(start + 1), static_cast<int>(i - start));
            start = i + 1;
        }
    }
    for (const bool wraps : {false, true}) {
        auto source = wraps ? wrapping_string(text) : caller.string_variable(text);
        // One round more than there are fields asks for field 11, which must give position 67 and
        // length 0.
        for (std::size_t field = 1; field <= fields.size() + 1; ++field) {
            SCOPED_TRACE(testing::Message() << (wraps ? "wrapping, " : "") << "field " << field);
            auto position = caller.integer_variable(-99);
            auto length = caller.integer_variable(-99);
            caller.call("EXTRACT", {source, caller.str(","), caller.integer(static_cast<std::int16_t>(field)),
                                    position, length});
            const auto expected = field <= fields.size()
                                      ? fields[field - 1]
                                      : std::pair<int, int>{static_cast<int>(text.size()) + 1, 0};
            EXPECT_EQ(position.get(), expected.first);
            EXPECT_EQ(length.get(), expected.second);
        }
    }
}

TEST_F(SearchTest, ExtractFieldNumberZeroIsField256) {
    std::string text;
    // Each field is one letter and a comma, so field n starts at 2 * (n - 1) + 1, and field 256 at
    // 511. With 300 fields, 256 really exists and can't be mistaken for one past the end, which
    // would give 601 and 0.
    for (int i = 1; i <= 300; ++i) text += static_cast<char>('a' + i % 26) + std::string(",");
    auto position = caller.integer_variable();
    auto length = caller.integer_variable();
    caller.call("EXTRACT", {caller.str(text), caller.str(","), caller.integer(0), position, length});
    EXPECT_EQ(position.get(), 2 * 255 + 1);
    EXPECT_EQ(length.get(), 1);
}

TEST_F(SearchTest, ExtractWithEmptyDelimiterWritesOnlyTheLength) {
    auto position = caller.integer_variable(1234);
    auto length = caller.integer_variable(99);
    caller.call("EXTRACT", {caller.str("a,b"), caller.str(""), caller.integer(1), position, length});
    // The position keeps its starting 1234, while the length becomes -1, a value no real field can
    // have.
    EXPECT_EQ(position.get(), 1234);
    EXPECT_EQ(length.get(), -1);
}

TEST_F(SearchTest, ExtractWritesPositionThenLength) {
    auto both = caller.integer_variable();
    caller.call("EXTRACT", {caller.str("ab,cde"), caller.str(","), caller.integer(2), both, both});
    // Field 2 is at position 4 with length 3. The shared variable ends as 3, so the length was
    // written last.
    EXPECT_EQ(both.get(), 3);
}

class GetlineTest : public TextTest {
protected:
    // One integer per screen cell, 80 * 25 = 2000, with the character in the low byte and the
    // attribute in the high byte.
    host::IntegerArray image = caller.integer_array(2000);

    // Fills the image as a saved screen: every character cell `fill`, every
    // attribute 07h.
    void clear(std::uint8_t fill) {
        for (std::uint16_t i = 0; i < 2000; ++i) image[i].set(static_cast<std::int16_t>(0x0700 | fill));
    }
    void put(int line, int column, std::string_view s) {
        for (std::size_t i = 0; i < s.size(); ++i)
            memory().write8(ds(),
                            static_cast<std::uint16_t>(image.offset() + (line - 1) * 160 +
                                                       (column - 1 + static_cast<int>(i)) * 2),
                            static_cast<std::uint8_t>(s[i]));
    }
    int getline(int line, host::StringVar& out) {
        auto length = caller.integer_variable(-99);
        // The routine receives the image's offset as an integer value, not the array itself.
        auto address = caller.integer_variable(static_cast<std::int16_t>(image.offset()));
        caller.call("GETLINE", {address, caller.integer(static_cast<std::int16_t>(line)), out, length});
        return length.get();
    }
};

TEST_F(GetlineTest, CopiesCharactersUpToTheLastNonBlank) {
    clear(' ');
    put(3, 1, "HELLO");
    put(4, 80, "!");
    put(5, 2, "a b");
    auto out = caller.string_variable(std::string(80, '.'));
    {
        // The inner block ends the watch right after the call, when its destructor compares the
        // descriptor's length and text offset with the earlier ones.
        DescriptorWatch watch(out);
        EXPECT_EQ(getline(3, out), 5);
    }
    EXPECT_EQ(out.get(), "HELLO" + std::string(75, '.'));
    EXPECT_EQ(getline(5, out), 4);
    // The calls build on each other: only four characters are copied, so the O of the earlier
    // HELLO is still there in fifth place.
    EXPECT_EQ(out.get(), " a bO" + std::string(75, '.'));
    EXPECT_EQ(getline(4, out), 80);
    EXPECT_EQ(out.get(), std::string(79, ' ') + "!");
}

TEST_F(GetlineTest, BlankLineGivesZeroAndLeavesTheText) {
    clear(' ');
    put(2, 1, "x");
    auto out = caller.string_variable(std::string(80, '.'));
    EXPECT_EQ(getline(1, out), 0);
    EXPECT_EQ(out.get(), std::string(80, '.'));
}

TEST_F(GetlineTest, BottomLineTrimsNulsOnly) {
    clear(' ');
    auto out = caller.string_variable(std::string(80, '.'));
    EXPECT_EQ(getline(25, out), 80);
    EXPECT_EQ(out.get(), std::string(80, ' '));

    clear(0);
    put(25, 1, "end ");
    put(24, 1, "x");
    EXPECT_EQ(getline(25, out), 4);
    EXPECT_EQ(out.get().substr(0, 4), "end ");
    // Other lines trim spaces only, so a line of NULs is all text.
    EXPECT_EQ(getline(24, out), 80);
    EXPECT_EQ(out.get(), "x" + std::string(79, '\0'));
}

TEST_F(GetlineTest, LineNumberUsesItsLowByte) {
    clear(' ');
    put(2, 1, "second");
    auto out = caller.string_variable(std::string(80, '.'));
    EXPECT_EQ(getline(256 + 2, out), 6);
    EXPECT_EQ(out.get().substr(0, 6), "second");
}

TEST_F(GetlineTest, WritesTheLengthBeforeTheText) {
    // A length variable that is also the text's first two bytes: the copy
    // comes after the length, so the characters win.
    clear(' ');
    put(1, 1, "QB");
    auto out = caller.string_variable(std::string(80, '.'));
    auto address = caller.integer_variable(static_cast<std::int16_t>(image.offset()));
    // Places an integer over the first two characters of the text. Were the length 2 stored last,
    // the text would begin with 02h 00h instead of QB.
    const host::IntegerVar overlap(caller.data(), out.text_offset());
    caller.call("GETLINE", {address, caller.integer(1), out, overlap});
    EXPECT_EQ(out.get().substr(0, 3), "QB.");
}

}  // namespace
}  // namespace qbcall::text_test
