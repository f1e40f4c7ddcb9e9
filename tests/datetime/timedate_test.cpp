/*
 * Checks the routines that pack dates and times into 16-bit integers and those that write them as
 * text and read them back. The fixture's helpers each preset the outputs, make one call through
 * the host caller and return what was stored as plain values; tables of cases and loops over the
 * years 1900 to 2027 feed them. Because the variables are reused from call to call, the presets
 * keep an old result from passing for a new one. Many cases are out of range on purpose: they pin
 * down how fields wrap or overflow.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

struct Triple {
    int a, b, c;
    bool operator==(const Triple&) const = default;
};

// GoogleTest finds this function through the type's namespace and uses it in failure messages,
// which would otherwise show the struct as raw bytes.
void PrintTo(const Triple& t, std::ostream* os) {
    *os << t.a << ", " << t.b << ", " << t.c;
}

class TimeDate : public ::testing::Test {
protected:
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};

    // Variables made once: the caller's near heap holds only so many.
    host::IntegerVar out1_ = caller.integer_variable(), out2_ = caller.integer_variable();
    host::IntegerVar out3_ = caller.integer_variable(), packed_ = caller.integer_variable();
    host::StringVar text_ = caller.string_variable();

    int pack(const char* routine, int x, int y, int z) {
        packed_.set(0x5A5A);
        // The arguments are 16-bit words, so the cast fixes what the routine receives: -1 arrives
        // as FFFFh, which the cases below expect to be read as 65535.
        caller.call(routine, {caller.integer(static_cast<std::int16_t>(x)),
                              caller.integer(static_cast<std::int16_t>(y)),
                              caller.integer(static_cast<std::int16_t>(z)), packed_});
        return packed_.get();
    }
    Triple unpack(const char* routine, int value) {
        out1_.set(-7), out2_.set(-7), out3_.set(-7);
        caller.call(routine, {out1_, out2_, out3_, caller.integer(static_cast<std::int16_t>(value))});
        return {out1_.get(), out2_.get(), out3_.get()};
    }
    // Writes into a string of ten 'x' and gives back all ten characters.
    std::string to_text(const char* routine, int x, int y, int z) {
        text_.set("xxxxxxxxxx");
        // The offset is kept to show that the routine writes into the string's existing text and
        // does not give the variable a new one.
        const auto offset = text_.text_offset();
        caller.call(routine, {caller.integer(static_cast<std::int16_t>(x)),
                              caller.integer(static_cast<std::int16_t>(y)),
                              caller.integer(static_cast<std::int16_t>(z)), text_});
        EXPECT_EQ(text_.length(), 10);
        EXPECT_EQ(text_.text_offset(), offset);
        return text_.get();
    }
    Triple from_text(const char* routine, const std::string& input) {
        out1_.set(-7), out2_.set(-7), out3_.set(-7);
        caller.call(routine, {out1_, out2_, out3_, caller.str(input)});
        return {out1_.get(), out2_.get(), out3_.get()};
    }
};

// Lets a case state its packed value as a bit pattern: B63Dh is 46653, or -18883 as the signed
// number that pack() returns.
std::int16_t s16(unsigned v) {
    return static_cast<std::int16_t>(v);
}

struct PackCase {
    int a, b, c;
    int packed;
    Triple back;
};

TEST_F(TimeDate, DateIntegersPackModuloTheFieldWidths) {
    // The year less 1900 takes the top 7 bits, the month less 1 the next 4 and the day less 1 the
    // low 5. 12/25/1991 is 91 * 512 + 11 * 32 + 24 = 46968, which reads as -18568 when signed.
    // Each field wraps by itself: month 17 leaves 16 modulo 16 = 0 and comes back as 1, without a
    // carry into the year.
    const PackCase cases[] = {
        {1, 1, 1900, 0, {1, 1, 1900}},
        {12, 31, 1963, 32638, {12, 31, 1963}},
        {1, 1, 1964, -32768, {1, 1, 1964}},
        {12, 25, 1991, -18568, {12, 25, 1991}},
        {12, 25, 91, -18568, {12, 25, 1991}},
        {12, 31, 2027, -130, {12, 31, 2027}},
        {1, 1, 2028, 0, {1, 1, 1900}},
        {2, 30, 1991, s16(0xB63D), {2, 30, 1991}},
        {0, 0, 1991, s16(0xB7FF), {16, 32, 1991}},
        {17, 33, 1991, s16(0xB600), {1, 1, 1991}},
        {1, 1, -1, 0x2600, {1, 1, 1919}},  // read as 65535: 63635 years, 19 modulo 128
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "/" << c.b << "/" << c.c);
        EXPECT_EQ(pack("DATE2INT", c.a, c.b, c.c), c.packed);
        EXPECT_EQ(unpack("INT2DATE", c.packed), c.back);
    }
}

TEST_F(TimeDate, EveryDateInRangeSurvivesPackingBothYearForms) {
    // These 128 years use each value of the 7-bit year field once. Days that do not exist, such as
    // February 30, are included, as packing does not consult a calendar. ASSERT ends the test at
    // the first mismatch; EXPECT could report thousands.
    for (int year = 1900; year <= 2027; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day) {
                const Triple date{month, day, year};
                const int packed = pack("DATE2INT", month, day, year);
                ASSERT_EQ(unpack("INT2DATE", packed), date);
                ASSERT_EQ(pack("DATE2INT", month, day, year - 1900), packed);
            }
}

TEST_F(TimeDate, TimeIntegersKeepEvenSecondsAndPackModulo) {
    // Hours take the top 5 bits, minutes the next 6 and half the seconds the low 5: 13:45:31 is 13
    // * 2048 + 45 * 32 + 15 = 28079. Halving drops the odd second, so 31 comes back as 30.
    const PackCase cases[] = {
        {13, 45, 31, 28079, {13, 45, 30}}, {23, 59, 59, -16515, {23, 59, 58}},
        {0, 0, 0, 0, {0, 0, 0}},           {16, 0, 0, -32768, {16, 0, 0}},
        {32, 0, 0, 0, {0, 0, 0}},          {0, 64, 0, 0, {0, 0, 0}},
        {0, 0, 64, 0, {0, 0, 0}},          {31, 63, 63, -1, {31, 63, 62}},
        {0, 0, -1, 0x1F, {0, 0, 62}},  // seconds read unsigned: 65535 / 2 keeps its low 5 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ":" << c.b << ":" << c.c);
        EXPECT_EQ(pack("TIME2INT", c.a, c.b, c.c), c.packed);
        EXPECT_EQ(unpack("INT2TIME", c.packed), c.back);
    }
}

TEST_F(TimeDate, ResultsAreStoredInTheirOwnOrder) {
    // One variable passed for two results keeps the value stored last.
    auto shared = caller.integer_variable();
    auto other = caller.integer_variable();
    // Month and day share a variable here. It ends as 12, not 25, because the month is stored
    // after the day although it comes first in the argument list.
    caller.call("INT2DATE", {shared, shared, other, caller.integer(-18568)});  // day, month, year
    EXPECT_EQ(shared.get(), 12);
    caller.call("INT2DATE", {other, shared, shared, caller.integer(-18568)});
    EXPECT_EQ(shared.get(), 1991);

    caller.call("INT2TIME", {shared, shared, other, caller.integer(28079)});  // seconds, minutes, hours
    EXPECT_EQ(shared.get(), 13);
    caller.call("INT2TIME", {other, shared, shared, caller.integer(28079)});
    EXPECT_EQ(shared.get(), 45);

    // The text readers store in argument order instead, so the day, 25, replaces the month.
    caller.call("DATES2N", {shared, shared, other, caller.str("12/25/91")});  // month, day, year
    EXPECT_EQ(shared.get(), 25);
    caller.call("TIMES2N", {other, shared, shared, caller.str("09:05:07")});
    EXPECT_EQ(shared.get(), 7);

    // The packed input is read before anything is stored.
    auto v = caller.integer_variable(-18568);
    caller.call("INT2DATE", {v, other, caller.integer_variable(), v});
    EXPECT_EQ(v.get(), 12);
    EXPECT_EQ(other.get(), 25);
}

TEST_F(TimeDate, DateTextsAreTwoCharacterFields) {
    // A field is value / 10 and value % 10, each added to 30h. Year 2005 is 105 after 1900 is
    // taken off: 10 gives ':' and 5 gives '5'. At 2080 the first character would be 208 + 48 =
    // 256, too much for a byte, and asterisks are written.
    struct Case {
        int month, day, year;
        std::string text;
    } const cases[] = {
        {12, 25, 1991, "12/25/91xx"},      {1, 2, 3, "01/02/03xx"},      {12, 25, 2005, "12/25/:5xx"},
        {12, 25, 2027, "12/25/<7xx"},      {13, 40, 1900, "13/40/00xx"},  // written as passed
        {100, 119, 1999, ":0/;9/99xx"},                                   // tens past '9' for 100 and more
        {1, 1, 3979, "01/01/\xFF\x39xx"},   // 2079 (FFh, '9'): the last value with a pair of characters
        {1, 1, 3980, "01/01/**xx"},         // 2080 has none
        {-1, 1, 1991, "**/01/91xx"},        // negative: read as 65535
        {1, 2079, -1, "01/\xFF\x39/**xx"},  // year 65535 - 1900
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_text("DATEN2S", c.month, c.day, c.year), c.text);
    }
}

TEST_F(TimeDate, DateTextsAreReadByPositionAndExactLength) {
    // A digit counts as its character less 30h with no check that it is one, so ':5' is 10 * 10 +
    // 5 = 105, the year 2005. This reads back what DATEN2S writes for years after 1999.
    struct Case {
        std::string text;
        Triple date;
    } const cases[] = {
        {"12/25/91", {12, 25, 1991}},
        {"12-25-91", {12, 25, 1991}},
        {"12/25/1991", {12, 25, 1991}},
        {"01/01/00", {1, 1, 1900}},
        {"01/01/1900", {1, 1, 1900}},
        {"12/25/:5", {12, 25, 2005}},
        {"12/25/199", {12, 25, 1919}},    // nine characters: two-digit year
        {"12/25/91 / ", {12, 25, 1991}},  // eleven: two-digit year
        {"01/01/2559", {1, 1, 2559}},
        {"01/01/2560", {1, 1, 1900}},  // 256 keeps its low byte, 0, before
                                       // the last digit
        {"01/01/0091", {1, 1, 1991}},
        {" 7/04/76", {2407, 4, 1976}},  // ' ' - 30h is F0h: 240, then 10 *
                                        // 240 + 7
        {"AB/01/91", {188, 1, 1991}},   // 'A' and 'B' count as 17 and 18
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(from_text("DATES2N", c.text), c.date);
    }
}

TEST_F(TimeDate, DateTextsReadBackEveryYearInRange) {
    for (int year = 1900; year <= 2027; ++year) {
        // The two 'x' left at the end must be cut off, because a text of ten characters is read as
        // having a four-digit year.
        const std::string text = to_text("DATEN2S", 12, 31, year).substr(0, 8);
        ASSERT_EQ(from_text("DATES2N", text), (Triple{12, 31, year})) << text;
    }
}

TEST_F(TimeDate, TimeTextsAreTwoCharacterFields) {
    struct Case {
        int h, m, s;
        std::string text;
    } const cases[] = {
        {9, 5, 7, "09:05:07xx"},    {23, 59, 59, "23:59:59xx"},         {0, 0, 0, "00:00:00xx"},
        {24, 60, 61, "24:60:61xx"}, {100, 0, 2079, ":0:00:\xFF\x39xx"}, {2080, -1, 5, "**:**:05xx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_text("TIMEN2S", c.h, c.m, c.s), c.text);
    }
}

TEST_F(TimeDate, TimeTextsReadSecondsOnlyAtExactlyEightCharacters) {
    // In the last case '9' and ':' make 9 * 10 + 10 = 100 hours, and ':' and '7' make 10 * 10 + 7
    // = 107 minutes. Where the seconds are not read, 0 is still stored: the preset -7 would show
    // otherwise.
    struct Case {
        std::string text;
        Triple time;
    } const cases[] = {
        {"09:05", {9, 5, 0}},        {"09:05:07", {9, 5, 7}}, {"09.05.07", {9, 5, 7}},
        {"09:05:07 ", {9, 5, 0}},    {"09:05:0", {9, 5, 0}},  {"23:59:59", {23, 59, 59}},
        {"9:5:7:00", {100, 107, 0}},  // ':' counts as 10; positions 3 and 6 are skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(from_text("TIMES2N", c.text), c.time);
    }
}

}  // namespace
