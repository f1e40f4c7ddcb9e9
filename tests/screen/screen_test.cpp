// SCRSAVE, SCRREST, SCRSAVEP, SCRRESTP, SCRSAVEPD and SCRRESTPD.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/screen/screen_fixture.hpp"

using namespace qbcall;
using qbcall::testing::Bytes;
using qbcall::testing::ScreenRig;
using qbcall::testing::timed;
using qbcall::testing::Timing;

namespace {

constexpr std::uint16_t image_at = 0x4000;  // a free stretch of the caller's near heap
constexpr std::size_t image_bytes = 4000;

struct SaveCase {
    std::string routine;
    machine::Display display;
    std::uint16_t columns;
    std::int16_t page;  // ignored by the routines without a page argument
};

bool has_page(const SaveCase& c) {
    return c.routine.size() > 7;
}
bool saves(const SaveCase& c) {
    return c.routine.starts_with("SCRSAVE");
}
bool never_waits(const SaveCase& c) {
    return c.routine.ends_with("PD");
}

std::uint16_t screen_offset(const SaveCase& c) {
    return has_page(c) ? static_cast<std::uint16_t>(static_cast<std::uint16_t>(c.page) * 0x1000u) : 0;
}

Timing expected_timing(const SaveCase& c) {
    if (c.display == machine::Display::monochrome || never_waits(c)) return {0, 0, 0};
    return {2000, 4000, 4000};  // a wait with a window per cell: two disabled stretches
}

std::vector<SaveCase> save_cases() {
    std::vector<SaveCase> cases;
    for (const auto display : {machine::Display::colour, machine::Display::monochrome}) {
        for (const std::string r : {"SCRSAVE", "SCRREST"}) cases.push_back({r, display, 80, 0});
        for (const std::string r : {"SCRSAVEP", "SCRRESTP", "SCRSAVEPD", "SCRRESTPD"})
            for (const std::int16_t page : std::initializer_list<std::int16_t>{0, 1, 2, 16, -1})
                cases.push_back({r, display, 80, page});
    }
    // On a 40-column screen the copy is still 2000 cells from the page start.
    for (const std::string r : {"SCRSAVE", "SCRRESTP", "SCRSAVEPD"})
        cases.push_back({r, machine::Display::colour, 40, 1});
    return cases;
}

void call_with_image(ScreenRig& rig, const SaveCase& c) {
    auto buffer = rig.caller.integer_variable(static_cast<std::int16_t>(image_at));
    if (has_page(c))
        rig.caller.call(c.routine, {buffer, rig.caller.integer(c.page)});
    else
        rig.caller.call(c.routine, {buffer});
    EXPECT_EQ(buffer.get_unsigned(), image_at);
}

}  // namespace

class SaveRestore : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveRestore, CopiesTheFirst4000BytesOfThePage) {
    const auto& c = GetParam();
    ScreenRig rig(c.display, c.columns);
    const auto ds = rig.caller.segment();
    rig.fill_video();
    // The image area, plus a margin after it that must stay as it is.
    for (std::uint16_t i = 0; i < image_bytes + 16; ++i)
        rig.mem().write8(ds, static_cast<std::uint16_t>(image_at + i), static_cast<std::uint8_t>(i * 13 + 5));
    const auto video_before = rig.video();
    const auto data_before = rig.snapshot(ds, image_at, image_bytes + 16);
    const auto at = screen_offset(c);

    const auto t = timed(rig, [&] { call_with_image(rig, c); });

    const auto video_after = rig.video();
    const auto data_after = rig.snapshot(ds, image_at, image_bytes + 16);
    if (saves(c)) {
        EXPECT_EQ(video_after, video_before);
        const Bytes page(video_before.begin() + at, video_before.begin() + at + image_bytes);
        EXPECT_EQ(Bytes(data_after.begin(), data_after.begin() + image_bytes), page);
        EXPECT_TRUE(std::equal(data_after.begin() + image_bytes, data_after.end(),
                               data_before.begin() + image_bytes));
    } else {
        EXPECT_EQ(data_after, data_before);
        Bytes expected = video_before;
        std::copy_n(data_before.begin(), image_bytes, expected.begin() + at);
        EXPECT_EQ(video_after, expected);  // the 96 bytes after 4000 and every other page untouched
    }
    EXPECT_EQ(t, expected_timing(c));
    EXPECT_TRUE(rig.m.interrupts_enabled());
}

INSTANTIATE_TEST_SUITE_P(Routines, SaveRestore, ::testing::ValuesIn(save_cases()), [](const auto& p) {
    const auto& c = p.param;
    return c.routine + "_" + qbcall::testing::display_name(c.display) + std::to_string(c.columns) + "_page" +
           (c.page < 0 ? "minus" + std::to_string(-c.page) : std::to_string(c.page));
});

TEST(SaveRestore, ImageTakesBackAChangedScreenAndMovesToAnotherPage) {
    ScreenRig rig;
    rig.fill_video();
    const auto before = rig.video();
    auto image = rig.caller.integer_array(2000);
    auto buffer = rig.caller.integer_variable(static_cast<std::int16_t>(image.offset()));
    rig.caller.call("SCRSAVE", {buffer});
    EXPECT_EQ(image.byte(0), before[0]);
    EXPECT_EQ(image.byte(161), before[161]);    // row 2, column 1: attribute
    EXPECT_EQ(image.byte(3998), before[3998]);  // row 25, column 80: character

    rig.mem().fill(rig.segment(), 0, 4000, 0x41);
    rig.caller.call("SCRREST", {buffer});
    EXPECT_EQ(rig.video(), before);

    // Restored to page 2, the image leaves page 0 alone.
    rig.caller.call("SCRRESTP", {buffer, rig.caller.integer(2)});
    const auto after = rig.video();
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 4000, before.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 0x2000, after.begin() + 0x2000 + 4000, before.begin()));
    EXPECT_TRUE(std::equal(after.begin() + 0x2000 + 4000, after.end(), before.begin() + 0x2000 + 4000));
}

TEST(SaveRestore, ImageOffsetWrapsWithinTheDataSegment) {
    ScreenRig rig;
    const auto ds = rig.caller.segment();
    for (std::uint32_t i = 0xFF00; i < 0x10000; ++i)
        rig.mem().write8(ds, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(i * 3));
    // Below the near heap: bytes nobody else writes, found right after the wrap.
    const Bytes bottom{0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
    rig.mem().write_block(ds, 0, bottom);
    for (const char* routine : {"SCRRESTPD", "SCRRESTP"}) {
        rig.mem().fill(rig.segment(), 0, 0x10000, 0);
        rig.caller.call(routine, {rig.caller.integer(-256), rig.caller.integer(0)});
        // The top of the segment holds the call's stack frame; the restore
        // reads the data segment only, so what is there now is what it read.
        EXPECT_EQ(rig.snapshot(rig.segment(), 0, 0x100), rig.snapshot(ds, 0xFF00, 0x100)) << routine;
        EXPECT_EQ(rig.snapshot(rig.segment(), 0x100, image_bytes - 0x100),
                  rig.snapshot(ds, 0, image_bytes - 0x100))
            << routine;
        EXPECT_EQ(rig.snapshot(rig.segment(), 0x100, bottom.size()), bottom) << routine;
        EXPECT_EQ(rig.snapshot(rig.segment(), 0x80, 8),
                  (Bytes{0x80, 0x83, 0x86, 0x89, 0x8C, 0x8F, 0x92, 0x95}));
        EXPECT_EQ(rig.mem().read8(rig.segment(), image_bytes), 0) << routine;
    }
}
