#include <gtest/gtest.h>

#include <string>

#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

class Calendar : public ::testing::Test {
protected:
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
    host::StringVar name = caller.string_variable();
    host::IntegerVar length = caller.integer_variable();

    std::string month(int number, const std::string& into) {
        name.set(into);
        // No name has this length, so a call that leaves the variable alone is told apart from one
        // that stores 0.
        length.set(-99);
        caller.call("MONTH", {name, length, caller.integer(static_cast<std::int16_t>(number))});
        EXPECT_EQ(name.length(), into.size());
        return name.get();
    }
};

TEST_F(Calendar, MonthWritesTheNameOverTheStartOfTheString) {
    const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
    for (int i = 1; i <= 12; ++i) {
        const std::string expected = names[i - 1];
        SCOPED_TRACE(expected);
        EXPECT_EQ(month(i, "#########"), expected + std::string(9 - expected.size(), '#'));
        EXPECT_EQ(length.get(), static_cast<int>(expected.size()));
    }
    EXPECT_EQ(month(5, "         "), "May      ");
    EXPECT_EQ(length.get(), 3);
    // The string's length is not consulted: a longer one keeps its tail.
    EXPECT_EQ(month(9, "abcdefghijklm"), "Septemberjklm");
    EXPECT_EQ(length.get(), 9);
}

TEST_F(Calendar, MonthOutsideTheTableWritesNothing) {
    // 261 has 5 in its low byte: a range check on that byte alone would let it through as May.
    for (int number : {0, 13, 17, -1, 256 + 5}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(month(number, "#########"), "#########");
        EXPECT_EQ(length.get(), 0);
    }
}

class Weekday : public Calendar {
protected:
    // DOS for a fixed date: 2Ah answers with the weekday in AL and the date in
    // CX, DH, DL; any other function marks AL so that a wrong request shows.
    void dos_date(std::uint8_t day_of_week) {
        m.set_service(0x21, [day_of_week](machine::Registers& r) {
            if (r.ah() != 0x2A) {
                r.set_al(0xEE);
                return;
            }
            r.set_al(day_of_week);
            r.cx = 1991;
            r.set_dh(12);
            r.set_dl(25);
        });
    }
    int weekday() {
        auto day = caller.integer_variable(-99);
        caller.call("WEEKDAY", {day});
        return day.get();
    }
};

// DOS counts Sunday as 0, so AL of 3 gives 4. The date stays the same in all three cases, which
// shows that the result comes from AL and is not worked out from the date.
TEST_F(Weekday, CountsFromOneForSunday) {
    dos_date(0);
    EXPECT_EQ(weekday(), 1);
    dos_date(3);
    EXPECT_EQ(weekday(), 4);
    dos_date(6);
    EXPECT_EQ(weekday(), 7);
}

}  // namespace
