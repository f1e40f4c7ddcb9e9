// MAKEWINDOW: frames, titles, shadow, pages and the explosion.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "tests/screen/screen_fixture.hpp"

using namespace qbcall;
using qbcall::testing::Bytes;
using qbcall::testing::ScreenRig;
using qbcall::testing::timed;
using qbcall::testing::Timing;
using qbcall::testing::WatchingStatusPort;

namespace {

struct Edges {
    int left, top, right, bottom;
};

struct Window {
    Edges edges;
    std::string title;
    std::int16_t style;
    std::int16_t mode;
    std::int16_t foreground;
    std::int16_t background;
    std::int16_t page;
};

void make_window(ScreenRig& rig, const Window& w) {
    auto& c = rig.caller;
    using host::Caller;
    c.call("MAKEWINDOW", {Caller::integer(static_cast<std::int16_t>(w.edges.left)),
                          Caller::integer(static_cast<std::int16_t>(w.edges.top)),
                          Caller::integer(static_cast<std::int16_t>(w.edges.right)),
                          Caller::integer(static_cast<std::int16_t>(w.edges.bottom)), Caller::str(w.title),
                          Caller::integer(w.style), Caller::integer(w.mode), Caller::integer(w.foreground),
                          Caller::integer(w.background), Caller::integer(w.page)});
}

// A copy of the video segment that the tests paint their expectations into.
struct Canvas {
    Bytes bytes;
    std::uint16_t base;  // page offset
    void put(int row, int column, std::uint8_t ch, std::uint8_t attr) {
        const auto at = static_cast<std::uint16_t>(base + ((row - 1) * 80 + (column - 1)) * 2);
        bytes[at] = ch;
        bytes[at + 1u] = attr;
    }
    void run(int row, int column, const std::vector<std::uint8_t>& chars, std::uint8_t attr) {
        for (std::size_t i = 0; i < chars.size(); ++i) put(row, column + static_cast<int>(i), chars[i], attr);
    }
};

std::vector<std::uint8_t> line(std::uint8_t first, std::uint8_t middle, int count, std::uint8_t last) {
    std::vector<std::uint8_t> v{first};
    v.insert(v.end(), static_cast<std::size_t>(count), middle);
    v.push_back(last);
    return v;
}

// Characters of a style: top-left, line, top-right, side, bottom-left, bottom-right.
using Style = std::array<std::uint8_t, 6>;
constexpr Style blank_style{0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
constexpr Style single_style{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
constexpr Style double_style{0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};
constexpr Style double_sides_style{0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD};
constexpr Style double_lines_style{0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE};

// What a window looks like once drawn: the frame rectangle, the title set
// into its top line where it fits, and the shadow rectangle one row down and
// two columns left, where the frame does not cover it.
void paint(Canvas& canvas, const Edges& e, const Style& s, const std::string& title, std::uint8_t attr,
           bool shadow, std::uint8_t shadow_attr) {
    const int interior = e.right - e.left + 1;
    if (shadow) {
        for (int row = e.top; row <= e.bottom + 2; ++row)
            for (int column = e.left - 3; column <= e.right - 1; ++column)
                canvas.put(row, column, ' ', shadow_attr);
    }
    auto top = line(s[0], s[1], interior, s[2]);
    const int n = static_cast<int>(title.size());
    if (n >= 1 && n + 2 < interior) {
        top[1] = '[';
        std::copy(title.begin(), title.end(), top.begin() + 2);
        top[static_cast<std::size_t>(n) + 2] = ']';
    }
    canvas.run(e.top - 1, e.left - 1, top, attr);
    for (int row = e.top; row <= e.bottom; ++row)
        canvas.run(row, e.left - 1, line(s[3], ' ', interior, s[3]), attr);
    canvas.run(e.bottom + 1, e.left - 1, line(s[4], s[1], interior, s[5]), attr);
}

int cells_of(const Edges& e, bool shadow) {
    const int width = e.right - e.left + 3;
    const int height = e.bottom - e.top + 3;
    return width * height + (shadow ? 2 * (height - 1) + width : 0);
}

}  // namespace

// The window of columns 10-20 and rows 5-8 in style 2, without a shadow.
TEST(Makewindow, DoubleFrameIsDrawnCellByCell) {
    ScreenRig rig;
    rig.fill_video();
    Canvas expected{rig.video(), 0};
    const std::uint8_t a = 0x1F;  // white on blue
    expected.run(4, 9, line(0xC9, 0xCD, 11, 0xBB), a);
    for (int row = 5; row <= 8; ++row) expected.run(row, 9, line(0xBA, 0x20, 11, 0xBA), a);
    expected.run(9, 9, line(0xC8, 0xCD, 11, 0xBC), a);

    const auto t = timed(rig, [&] { make_window(rig, {{10, 5, 20, 8}, "", 2, 0, 15, 1, 0}); });
    EXPECT_EQ(rig.video(), expected.bytes);
    EXPECT_EQ(t, (Timing{78, 78, 78}));  // 13 x 6 cells, a held wait for each
}

TEST(Makewindow, ShadowFallsToTheLowerLeftInItsOwnAttribute) {
    ScreenRig rig;
    rig.fill_video();
    Canvas expected{rig.video(), 0};
    const std::uint8_t a = 0x94;  // foreground 20 = blinking red, on blue
    const std::uint8_t shadow = 0x04;
    expected.run(4, 9, line(0xC9, 0xCD, 11, 0xBB), a);
    for (int row = 5; row <= 8; ++row) expected.run(row, 9, line(0xBA, 0x20, 11, 0xBA), a);
    expected.run(9, 9, line(0xC8, 0xCD, 11, 0xBC), a);
    for (int row = 5; row <= 9; ++row) expected.run(row, 7, {' ', ' '}, shadow);
    expected.run(10, 7, std::vector<std::uint8_t>(13, ' '), shadow);

    const auto t = timed(rig, [&] { make_window(rig, {{10, 5, 20, 8}, "", 2, 2, 20, 1, 0}); });
    EXPECT_EQ(rig.video(), expected.bytes);
    EXPECT_EQ(t, (Timing{101, 101, 101}));
}

TEST(Makewindow, ShadowedWindowIsDrawnInItsOrder) {
    ScreenRig rig;
    rig.mem().fill(rig.segment(), 0, 0x10000, 0xFF);
    // Which cell each access changed, found by comparing page 0 at the start
    // of every retrace with how it looked at the one before.
    Bytes last = rig.snapshot(rig.segment(), 0, 4000);
    std::vector<std::pair<int, int>> order;  // row, column
    const auto note_changes = [&] {
        const auto now = rig.snapshot(rig.segment(), 0, 4000);
        for (std::size_t cell = 0; cell < 2000; ++cell)
            if (now[2 * cell] != last[2 * cell] || now[2 * cell + 1] != last[2 * cell + 1])
                order.push_back({static_cast<int>(cell / 80 + 1), static_cast<int>(cell % 80 + 1)});
        last = now;
    };
    {
        WatchingStatusPort port(rig.m, [&](std::uint64_t) { note_changes(); });
        make_window(rig, {{10, 5, 20, 8}, "", 2, 2, 7, 0, 0});
        note_changes();
        EXPECT_EQ(port.starts(), 101u);
    }
    std::vector<std::pair<int, int>> expected;
    const auto cells = [&](int row, int from, int to) {
        for (int column = from; column <= to; ++column) expected.push_back({row, column});
    };
    cells(4, 9, 21);
    for (int row = 5; row <= 9; ++row) {
        cells(row, 7, 8);   // shadow first
        cells(row, 9, 21);  // then the frame line
    }
    cells(10, 7, 19);
    EXPECT_EQ(order, expected);
}

TEST(Makewindow, FrameStylesAndTheirFallback) {
    const std::pair<std::int16_t, Style> cases[] = {
        {0, blank_style},        {1, single_style},       {2, double_style},       {3, double_sides_style},
        {4, double_lines_style}, {5, double_lines_style}, {7, double_lines_style}, {255, double_lines_style},
        {0x0102, double_style},  // only the low byte counts
    };
    for (const auto& [style, chars] : cases) {
        ScreenRig rig;
        rig.fill_video();
        Canvas expected{rig.video(), 0};
        paint(expected, {30, 10, 45, 12}, chars, "", 0x70, false, 0);
        make_window(rig, {{30, 10, 45, 12}, "", style, 0, 0, 7, 0});
        EXPECT_EQ(rig.video(), expected.bytes) << "style " << style;
    }
}

TEST(Makewindow, TitleIsSetInWholeOrLeftOut) {
    struct Case {
        Edges edges;
        std::string title;
        std::int16_t style;
        std::vector<std::uint8_t> top_line;  // from column left - 1
    };
    const Case cases[] = {
        // Interior 6 wide: 4 + 2 is not less than 6, so no title.
        {{10, 5, 15, 6}, "ABCD", 1, {0xDA, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xBF}},
        // Interior 7 wide: corner, "[", the title, "]", one line character, corner.
        {{10, 5, 16, 6}, "ABCD", 1, {0xDA, '[', 'A', 'B', 'C', 'D', ']', 0xC4, 0xBF}},
        // Style 0 shows the title on a blank border.
        {{10, 5, 17, 6}, "Hi", 0, {' ', '[', 'H', 'i', ']', ' ', ' ', ' ', ' ', ' '}},
        // Far too long: left out, never cut.
        {{10, 5, 14, 6}, "A LONG TITLE", 2, {0xC9, 0xCD, 0xCD, 0xCD, 0xCD, 0xCD, 0xBB}},
        // Control characters are shown as their symbols.
        {{10, 5, 16, 6}, "\t\r", 4, {0xD5, '[', '\t', '\r', ']', 0xCD, 0xCD, 0xCD, 0xB8}},
    };
    for (const auto& c : cases) {
        ScreenRig rig;
        rig.fill_video();
        Canvas expected{rig.video(), 0};
        expected.run(c.edges.top - 1, c.edges.left - 1, c.top_line, 0x1E);
        const Style all_styles[] = {blank_style, single_style, double_style, double_sides_style,
                                    double_lines_style};
        const auto& s = all_styles[c.style];
        const int interior = c.edges.right - c.edges.left + 1;
        for (int row = c.edges.top; row <= c.edges.bottom; ++row)
            expected.run(row, c.edges.left - 1, line(s[3], ' ', interior, s[3]), 0x1E);
        expected.run(c.edges.bottom + 1, c.edges.left - 1, line(s[4], s[1], interior, s[5]), 0x1E);
        make_window(rig, {c.edges, c.title, c.style, 0, 14, 1, 0});
        EXPECT_EQ(rig.video(), expected.bytes) << "title " << c.title;
    }
}

TEST(Makewindow, PageOnTheColourAdapterOnly) {
    struct Case {
        machine::Display display;
        std::int16_t page;
        std::uint16_t drawn_at;
        std::uint64_t waits;
    };
    const Case cases[] = {
        {machine::Display::colour, 1, 0x1000, 101},
        {machine::Display::colour, 0x0103, 0x3000, 101},  // the page's low byte
        {machine::Display::monochrome, 0, 0, 0},
        {machine::Display::monochrome, 1, 0, 0},  // no pages there, and no waits
    };
    for (const auto& c : cases) {
        ScreenRig rig(c.display);
        rig.fill_video();
        Canvas expected{rig.video(), c.drawn_at};
        paint(expected, {10, 5, 20, 8}, single_style, "T", 0x2E, true, 0x0E);
        const auto t = timed(rig, [&] { make_window(rig, {{10, 5, 20, 8}, "T", 1, 2, 14, 2, c.page}); });
        EXPECT_EQ(rig.video(), expected.bytes) << "page " << c.page;
        EXPECT_EQ(t, (Timing{c.waits, c.waits, c.waits}));
    }
}

TEST(Makewindow, ArgumentsAreTakenByTheirLowBytes) {
    ScreenRig plain;
    plain.fill_video();
    make_window(plain, {{10, 5, 20, 8}, "OK", 3, 2, 12, 3, 0});
    ScreenRig high;
    high.fill_video();
    make_window(
        high,
        {{0x0A00 + 10, 0x7F00 + 5, -256 + 20, 0x0100 + 8}, "OK", 0x0303, 0x0202, 0x010C, 0x0F03, 0x0100});
    EXPECT_EQ(high.video(), plain.video());
}

// The explosion of columns 10-70 by rows 5-20: each step widens the window
// by 3 columns and 1 row on each side until it meets the final edges.
TEST(Makewindow, ExplosionDrawsTenGrowingWindows) {
    const Edges drawings[] = {
        {37, 11, 43, 14}, {34, 10, 46, 15}, {31, 9, 49, 16}, {28, 8, 52, 17}, {25, 7, 55, 18},
        {22, 6, 58, 19},  {19, 5, 61, 20},  {16, 5, 64, 20}, {13, 5, 67, 20}, {10, 5, 70, 20},
    };
    ScreenRig rig;
    rig.fill_video();
    const auto background = rig.snapshot(rig.segment(), 0, 4000);

    // Page 0 as it stands when each drawing is complete: at the retrace
    // before the first access of the next one, and at the end of the call.
    std::vector<std::uint64_t> ends;
    std::uint64_t total = 0;
    for (const auto& d : drawings) ends.push_back(total += static_cast<std::uint64_t>(cells_of(d, false)));
    std::vector<Bytes> seen;
    {
        WatchingStatusPort port(rig.m, [&](std::uint64_t done) {
            if (std::find(ends.begin(), ends.end(), done) != ends.end())
                seen.push_back(rig.snapshot(rig.segment(), 0, 4000));
        });
        make_window(rig, {{10, 5, 70, 20}, "TITLE", 1, 1, 15, 4, 0});
        seen.push_back(rig.snapshot(rig.segment(), 0, 4000));
        EXPECT_EQ(port.starts(), total);
    }
    ASSERT_EQ(seen.size(), std::size(drawings));

    Canvas expected{background, 0};
    for (std::size_t k = 0; k < std::size(drawings); ++k) {
        // The title needs an interior wider than 7: it is absent from the first drawing only.
        paint(expected, drawings[k], single_style, "TITLE", 0x4F, false, 0);
        EXPECT_EQ(seen[k], expected.bytes) << "drawing " << k + 1;
    }
}

TEST(Makewindow, ExplodedWindowEndsAsTheWindowDrawnOnce) {
    for (const int mode : {1, 3, 5}) {
        ScreenRig once;
        once.fill_video();
        make_window(once, {{10, 5, 70, 20}, "X", 2, static_cast<std::int16_t>(mode - 1), 14, 1, 0});
        ScreenRig exploded;
        exploded.fill_video();
        make_window(exploded, {{10, 5, 70, 20}, "X", 2, static_cast<std::int16_t>(mode), 14, 1, 0});
        EXPECT_EQ(exploded.video(), once.video()) << "mode " << mode;
    }
}

TEST(Makewindow, NumberOfDrawingsWhileExploding) {
    struct Case {
        Edges edges;
        int drawings;
    };
    const Case cases[] = {
        {{10, 5, 70, 20}, 10}, {{40, 12, 40, 12}, 1}, {{10, 5, 13, 5}, 1},
        {{10, 5, 20, 15}, 5},  {{2, 2, 79, 24}, 13},  {{10, 5, 11, 6}, 1},
    };
    for (const auto& c : cases) {
        ScreenRig rig;
        // Every drawing writes the centre of the interior once: the watch
        // marks that cell after each access and counts how often it is redrawn.
        const int row = (c.edges.top + c.edges.bottom) / 2;
        const int column = (c.edges.left + c.edges.right) / 2;
        const auto centre = static_cast<std::uint16_t>(((row - 1) * 80 + column - 1) * 2);
        int drawings = 0;
        const auto count = [&] {
            if (rig.word_at(centre) != 0xFFFF) ++drawings;
            rig.mem().write16(rig.segment(), centre, 0xFFFF);
        };
        rig.mem().write16(rig.segment(), centre, 0xFFFF);
        {
            WatchingStatusPort port(rig.m, [&](std::uint64_t) { count(); });
            make_window(rig, {c.edges, "", 1, 1, 7, 0, 0});
            count();
        }
        EXPECT_EQ(drawings, c.drawings)
            << c.edges.left << "-" << c.edges.right << " x " << c.edges.top << "-" << c.edges.bottom;
    }
}

TEST(Makewindow, WildEdgesStayInsideTheVideoSegment) {
    struct Case {
        machine::Display display;
        Window window;
    };
    const Case cases[] = {
        {machine::Display::monochrome, {{1, 1, 255, 255}, std::string(300, 'T'), 9, 3, 31, 7, 0}},
        {machine::Display::monochrome,
         {{255, 250, 0, 3}, "X", 1, 1, 7, 0, 0}},                         // left past right, top past bottom
        {machine::Display::colour, {{0, 0, 30, 4}, "", 2, 3, 7, 0, -1}},  // row and column 0, page FFh
        {machine::Display::colour, {{200, 20, 240, 22}, "OUT", 4, 2, 7, 0, 7}},  // beyond the 80 columns
    };
    for (const auto& c : cases) {
        ScreenRig rig(c.display);
        const auto before = qbcall::testing::outside_video_and_data(rig);
        make_window(rig, c.window);
        EXPECT_EQ(qbcall::testing::outside_video_and_data(rig), before);
        EXPECT_TRUE(rig.m.interrupts_enabled());
    }
}
