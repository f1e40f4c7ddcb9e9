// INSCHR and DELCHR.
#include <gtest/gtest.h>

#include <string>

#include "tests/screen/screen_fixture.hpp"

using namespace qbcall;
using qbcall::testing::Bytes;
using qbcall::testing::ScreenRig;
using qbcall::testing::timed;
using qbcall::testing::Timing;

namespace {

constexpr std::uint16_t hello_row = 3;

// Row 3 holds HELLO and blanks; every cell's attribute is its column number,
// so each attribute shows where its cell came from. The rest of the segment
// keeps the fixture's fill.
Bytes paint_hello(ScreenRig& rig, std::uint16_t columns) {
    rig.fill_video();
    const std::string hello = "HELLO";
    const auto row_start = static_cast<std::uint16_t>((hello_row - 1) * columns * 2);
    for (std::uint16_t c = 1; c <= columns; ++c) {
        const auto ch = c <= hello.size() ? static_cast<std::uint8_t>(hello[c - 1u]) : std::uint8_t{' '};
        rig.mem().write16(rig.segment(), static_cast<std::uint16_t>(row_start + 2 * (c - 1)),
                          static_cast<std::uint16_t>(ch | (c << 8)));
    }
    return rig.video();
}

// The row as text and as attributes.
std::string row_text(ScreenRig& rig, std::uint16_t columns) {
    std::string s;
    for (std::uint16_t c = 0; c < columns; ++c)
        s += static_cast<char>(
            rig.mem().read8(rig.segment(), static_cast<std::uint16_t>(((hello_row - 1) * columns + c) * 2)));
    return s;
}
Bytes row_attributes(ScreenRig& rig, std::uint16_t columns) {
    Bytes a;
    for (std::uint16_t c = 0; c < columns; ++c)
        a.push_back(rig.mem().read8(rig.segment(),
                                    static_cast<std::uint16_t>(((hello_row - 1) * columns + c) * 2 + 1)));
    return a;
}

// Attributes 1..columns (one per column), with the listed 0-based ones replaced.
Bytes attributes_with(std::uint16_t columns,
                      const std::vector<std::pair<std::size_t, std::uint8_t>>& changes) {
    Bytes a(columns);
    for (std::uint16_t c = 0; c < columns; ++c) a[c] = static_cast<std::uint8_t>(c + 1);
    for (const auto& [i, v] : changes) a[i] = v;
    return a;
}

// Everything outside the row is as before.
void expect_rest_unchanged(ScreenRig& rig, const Bytes& before, std::uint16_t columns) {
    const auto after = rig.video();
    const std::size_t row_start = (hello_row - 1u) * columns * 2u;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i < row_start || i >= row_start + 2u * columns) {
            ASSERT_EQ(after[i], before[i]) << "offset " << i;
        }
}

struct Screen {
    machine::Display display;
    std::uint16_t columns;
};

}  // namespace

class InsertDelete : public ::testing::TestWithParam<Screen> {};

TEST_P(InsertDelete, DelchrClosesTheGapFromTheRight) {
    const auto [display, columns] = GetParam();
    ScreenRig rig(display, columns);
    const auto before = paint_hello(rig, columns);
    const auto t = timed(rig, [&] {
        rig.caller.call("DELCHR", {rig.caller.integer(hello_row), rig.caller.integer(2)});
    });

    EXPECT_EQ(row_text(rig, columns), "HLLO" + std::string(columns - 4u, ' '));
    // Columns 2..C-1 took the attribute of their right neighbour; column C
    // kept its own, under a new blank.
    std::vector<std::pair<std::size_t, std::uint8_t>> moved;
    for (std::size_t i = 1; i + 1 < columns; ++i) moved.push_back({i, static_cast<std::uint8_t>(i + 2)});
    EXPECT_EQ(row_attributes(rig, columns), attributes_with(columns, moved));
    expect_rest_unchanged(rig, before, columns);
    const std::uint64_t n = columns - 2u;  // a held wait per moved cell, none for the blank
    EXPECT_EQ(t, (Timing{n, n, n}));
}

TEST_P(InsertDelete, InschrOpensABlankWithTheAttributeThatWasThere) {
    const auto [display, columns] = GetParam();
    ScreenRig rig(display, columns);
    // The last column holds a character that is pushed out.
    paint_hello(rig, columns);
    rig.mem().write8(rig.segment(), static_cast<std::uint16_t>(((hello_row - 1) * columns + columns - 1) * 2),
                     'Z');
    const auto before = rig.video();
    const auto t = timed(rig, [&] {
        rig.caller.call("INSCHR", {rig.caller.integer(hello_row), rig.caller.integer(2)});
    });

    EXPECT_EQ(row_text(rig, columns), "H ELLO" + std::string(columns - 6u, ' '));
    std::vector<std::pair<std::size_t, std::uint8_t>> moved;
    for (std::size_t i = 2; i < columns; ++i) moved.push_back({i, static_cast<std::uint8_t>(i)});
    EXPECT_EQ(row_attributes(rig, columns), attributes_with(columns, moved));  // the blank keeps E's 2
    expect_rest_unchanged(rig, before, columns);
    const std::uint64_t n = columns - 2u;
    EXPECT_EQ(t, (Timing{n, n, n}));
}

TEST_P(InsertDelete, AtTheLastColumnOnlyTheCharacterIsBlanked) {
    const auto [display, columns] = GetParam();
    ScreenRig rig(display, columns);
    for (const char* routine : {"DELCHR", "INSCHR"}) {
        paint_hello(rig, columns);
        const auto last = static_cast<std::uint16_t>(((hello_row - 1) * columns + columns - 1) * 2);
        rig.mem().write8(rig.segment(), last, 'Z');
        Bytes expected = rig.video();
        expected[last] = ' ';
        // A copy for the lambda: clang 14 cannot capture a structured binding.
        const auto last_column = static_cast<std::int16_t>(columns);
        const auto t = timed(rig, [&] {
            rig.caller.call(routine, {rig.caller.integer(hello_row), rig.caller.integer(last_column)});
        });
        EXPECT_EQ(rig.video(), expected) << routine;
        EXPECT_EQ(t, (Timing{0, 0, 0})) << routine;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, InsertDelete,
                         ::testing::Values(Screen{machine::Display::colour, 80},
                                           Screen{machine::Display::colour, 40},
                                           Screen{machine::Display::monochrome, 80}),
                         [](const auto& p) {
                             return qbcall::testing::display_name(p.param.display) +
                                    std::to_string(p.param.columns);
                         });
