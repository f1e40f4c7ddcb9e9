// SOUNDEX, ANY2DEC and DEC2ANY.
#include <string>

#include "tests/text/text_fixture.hpp"

namespace qbcall::text_test {
namespace {

using SoundexTest = TextTest;

// Tests a phonetic coding of names and the conversion between 16-bit values and digit strings in
// bases 2 to 35. Outputs are strings the caller has already sized: the calls fill part of them,
// report a count or status, and leave the other characters alone, which the filler characters make
// visible. A status or count of -1 means failure, though DEC2ANY may still have written digits
// when the string is too short. The last test feeds DEC2ANY's digits back to ANY2DEC to check that
// the two agree.
TEST_F(SoundexTest, DigitsOfNames) {
    // The first letter is coded too, and the code is neither padded nor cut to four digits: "Lee"
    // gives "4" and "Ashcraft" five digits. Neighbours with the same digit count once, as in "BB",
    // but an uncoded character between them, even an 'h', starts a new run: "BHB" gives "11".
    const std::pair<std::string, std::string> cases[] = {
        {"Robert", "6163"}, {"Rupert", "6163"},    {"Tymczak", "3522"}, {"Pfister", "1236"},
        {"Jackson", "225"}, {"Ashcraft", "22613"}, {"smith", "253"},    {"SMITH", "253"},
        {"Schmidt", "253"}, {"Lee", "4"},          {"BB", "1"},         {"BAB", "11"},
        {"BHB", "11"},      {"B-B", "11"},         {"B1B", "1"},  // a '1' separates, but as itself
        {"Bb", "1"},
    };
    for (const auto& [name, code] : cases) {
        SCOPED_TRACE(name);
        // The output is as long as the name and a character yields at most one digit, so the code
        // fits. For "Robert" the result is "6163**".
        auto out = caller.string_variable(std::string(name.size(), '*'));
        auto count = caller.integer_variable(-99);
        {
            DescriptorWatch watch(out);
            caller.call("SOUNDEX", {caller.str(name), out, count});
        }
        EXPECT_EQ(count.get(), static_cast<int>(code.size()));
        EXPECT_EQ(out.get(), code + std::string(name.size() - code.size(), '*'));
    }
}

TEST_F(SoundexTest, NothingCodedOrNothingToCode) {
    for (const std::string name : {"Aeiou", "123", "hwy"}) {
        auto out = caller.string_variable(std::string(name.size(), '*'));
        auto count = caller.integer_variable(-99);
        caller.call("SOUNDEX", {caller.str(name), out, count});
        EXPECT_EQ(count.get(), 0);
        EXPECT_EQ(out.get(), std::string(name.size(), '*'));
    }
    auto count = caller.integer_variable(-99);
    // An empty name gives 0 even though the lengths differ, where a mismatch with a nonempty name
    // gives -1.
    caller.call("SOUNDEX", {caller.str(""), caller.str("xyz"), count});
    EXPECT_EQ(count.get(), 0);
}

TEST_F(SoundexTest, CodeStringMustMatchTheNamesLength) {
    // The five-character string is refused although the code "6163" would fit: the name's length
    // decides, not the code's.
    auto short_out = caller.string_variable("xxxxx");
    auto count = caller.integer_variable();
    caller.call("SOUNDEX", {caller.str("Robert"), short_out, count});
    EXPECT_EQ(count.get(), -1);
    EXPECT_EQ(short_out.get(), "xxxxx");

    auto exact = caller.string_variable("xxxxxx");
    caller.call("SOUNDEX", {caller.str("Robert"), exact, count});
    EXPECT_EQ(count.get(), 4);
    EXPECT_EQ(exact.get(), "6163xx");
}

using BaseTest = TextTest;

TEST_F(BaseTest, Any2decAcceptsDigitsOfTheBase) {
    struct Case {
        std::string digits;
        std::int16_t base;
        int value;
    };
    // Unsigned digits may go up to 65535 and are stored as the same 16 bits, so "65535" reads back
    // as -1. After a minus sign the limit is 32768. Leading zeros do not count towards overflow,
    // however many there are.
    const Case cases[] = {
        {"FF", 16, 255},
        {"ff", 16, 255},
        {"777", 8, 511},
        {"1010", 2, 10},
        {"-0", 10, 0},
        {"8000", 16, -32768},
        {"ffff", 16, -1},
        {"65535", 10, -1},
        {"-32768", 10, -32768},
        {"y", 35, 34},
        {"-1", 10, -1},
        {"32767", 10, 32767},
        {"0000000000000000000001", 2, 1},
        {"Yy", 35, 34 * 35 + 34},
        {"-8000", 16, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        auto value = caller.integer_variable(1234);
        auto status = caller.integer_variable(99);
        caller.call("ANY2DEC", {caller.str(c.digits), caller.integer(c.base), value, status});
        EXPECT_EQ(status.get(), 0);
        EXPECT_EQ(value.get(), c.value);
    }
}

TEST_F(BaseTest, Any2decFailsAndLeavesTheValue) {
    struct Case {
        std::string digits;
        std::int16_t base;
    };
    // These lie just outside the limits: 65536 in base 16 and base 10, -32769, and 'Z' (35) where
    // base 35 ends at 'Y' (34). ':' follows '9' and '@' precedes 'A' in ASCII, so they catch a
    // digit test that forgets the gap between the two ranges. Blanks and a plus sign are refused
    // as well.
    const Case cases[] = {
        {"10000", 16}, {"65536", 10}, {"-32769", 10}, {"12", 2},  {"Z", 35}, {"1", 36},
        {"1", 1},      {"0", 0},      {"1", -2},      {"", 10},   {"-", 10}, {" 1", 10},
        {"+1", 10},    {"--1", 10},   {"1-", 10},     {"1 ", 10}, {"g", 16}, {"99999999", 10},
        {"-ffff", 16}, {"1:", 16},    {"1@", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.digits << "\" base " << c.base);
        auto value = caller.integer_variable(1234);
        auto status = caller.integer_variable(99);
        caller.call("ANY2DEC", {caller.str(c.digits), caller.integer(c.base), value, status});
        EXPECT_EQ(status.get(), -1);
        EXPECT_EQ(value.get(), 1234);
    }
}

TEST_F(BaseTest, Any2decWritesValueThenStatus) {
    auto both = caller.integer_variable(1234);
    caller.call("ANY2DEC", {caller.str("7"), caller.integer(10), both, both});
    // The 7 is stored first and the status 0 then replaces it.
    EXPECT_EQ(both.get(), 0);
}

TEST_F(BaseTest, Dec2anyRightAlignsTheDigits) {
    struct Case {
        std::int16_t value, base;
        std::string before, after;
        int count;
    };
    // The value is taken as unsigned, so -32768 gives 32768. Characters left of the digits stay as
    // they were: "abc" becomes "ab0". If the string is too short, it receives the lowest digits
    // and the count is -1: 12345 in four places leaves "2345".
    const Case cases[] = {
        {255, 16, "        ", "      FF", 2},
        {-1, 16, "........", "....FFFF", 4},
        {-1, 2, std::string(16, '.'), std::string(16, '1'), 16},
        {-1, 2, std::string(15, '.'), std::string(15, '1'), -1},
        {0, 10, "abc", "ab0", 1},
        {34, 35, "..", ".Y", 1},
        {-32768, 10, "0000000", "0032768", 5},
        {12345, 10, "....", "2345", -1},
        {35, 35, "...", ".10", 2},
        {7, 8, "7", "7", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " base " << c.base);
        auto digits = caller.string_variable(c.before);
        auto count = caller.integer_variable(99);
        {
            DescriptorWatch watch(digits);
            caller.call("DEC2ANY", {caller.integer(c.value), caller.integer(c.base), digits, count});
        }
        EXPECT_EQ(count.get(), c.count);
        EXPECT_EQ(digits.get(), c.after);
    }
}

TEST_F(BaseTest, Dec2anyIntoATextAcrossTheSegmentEnd) {
    // The text starts at FFFEh: the two lowest digits land at 0000h-0001h,
    // the next two below the end of the segment.
    auto digits = wrapping_string("......");
    auto count = caller.integer_variable(99);
    caller.call("DEC2ANY", {caller.integer(-1), caller.integer(16), digits, count});
    EXPECT_EQ(count.get(), 4);
    EXPECT_EQ(digits.get(), "..FFFF");
    // The second padding dot sits at FFFFh and the first digit at 0000h, so the text's offsets
    // wrap between its second and third characters.
    EXPECT_EQ(memory().read8(ds(), 0xFFFF), '.');
    EXPECT_EQ(memory().read8(ds(), 0x0000), 'F');
}

TEST_F(BaseTest, Dec2anyRefusesBadBaseOrEmptyString) {
    // 1 and 36 are the nearest values outside the accepted bases. Unlike a string that is too
    // short, a bad base leaves the digits untouched.
    for (const std::int16_t base : {std::int16_t{1}, std::int16_t{36}, std::int16_t{0}, std::int16_t{-16}}) {
        auto digits = caller.string_variable("....");
        auto count = caller.integer_variable(99);
        caller.call("DEC2ANY", {caller.integer(10), caller.integer(base), digits, count});
        EXPECT_EQ(count.get(), -1);
        EXPECT_EQ(digits.get(), "....");
    }
    auto count = caller.integer_variable(99);
    caller.call("DEC2ANY", {caller.integer(10), caller.integer(10), caller.str(""), count});
    EXPECT_EQ(count.get(), -1);
}

TEST_F(BaseTest, RoundTripEveryValueInSomeBases) {
    auto digits = caller.string_variable();
    auto count = caller.integer_variable();
    auto value = caller.integer_variable();
    auto status = caller.integer_variable();
    for (const std::int16_t base : {std::int16_t{2}, std::int16_t{10}, std::int16_t{16}, std::int16_t{35}}) {
        // Base 2 goes through all 65536 values; the other bases take every seventh to keep the
        // number of calls down.
        for (int v = 0; v < 65536; v += base == 2 ? 1 : 7) {
            // Sixteen places are enough for any value in base 2, the base that needs the most
            // digits.
            digits.set(std::string(16, ' '));
            caller.call("DEC2ANY",
                        {caller.integer(static_cast<std::int16_t>(v)), caller.integer(base), digits, count});
            // This has to stop the test before the next line: a count of -1 turned into a size
            // would put the substr start at 17, past the end of the 16 characters, and throw.
            ASSERT_GT(count.get(), 0);
            // The digits are at the right end, so 259 in base 16 has count 3 and its "103" starts
            // at index 13.
            const std::string text = digits.get().substr(16 - static_cast<std::size_t>(count.get()));
            caller.call("ANY2DEC", {caller.str(text), caller.integer(base), value, status});
            ASSERT_EQ(status.get(), 0) << text;
            // The comparison is unsigned because values from 32768 up are negative as INTEGERs.
            ASSERT_EQ(value.get_unsigned(), v) << text;
        }
    }
}

}  // namespace
}  // namespace qbcall::text_test
