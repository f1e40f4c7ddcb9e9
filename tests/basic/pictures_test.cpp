// GET and PUT on the card's memory (the fast paths of run/pictures) give
// the very bytes and pixels the pixel-by-pixel path gives through the
// graphics state, in every mode that has them, on any page, at any
// alignment, with every action.
#include "host/basic/run/pictures.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/basic/run/graphics.hpp"
#include "machine/machine.hpp"

using namespace qbcall;
using namespace qbcall::host::basic;

namespace {

struct Screen {
    machine::Machine m;
    // Built from m, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    Graphics g{m};
    // The BIOS call comes first, with the mode number in AL and 0 in AH, which is function 0, set
    // mode. Only then does the graphics state enter the same mode and choose its page.
    explicit Screen(const ScreenMode& mode, int page) {
        machine::Registers r;
        r.ax = mode.bios_mode;
        m.interrupt(0x10, r);
        g.enter(&mode);
        g.set_active_page(page);
    }
    // The pixel path knows its page from the graphics state, but the fast paths must be told where
    // it starts in the card's memory. In modes that are not planar the offset is 0.
    std::uint16_t page_offset() const {
        const auto& card = m.video_card();
        return card.mode().kind == machine::ModeKind::planar
                   ? static_cast<std::uint16_t>(g.active_page() * card.mode().page_size)
                   : std::uint16_t{0};
    }
};

struct FastCase {
    int mode, page;
};

class PicturesOnCard : public ::testing::TestWithParam<FastCase> {};

// Both screens start with the same pixels. a is changed by the pixel path and b by the fast one,
// and neither is reset between rounds, so every PUT works on what the earlier ones left.
TEST_P(PicturesOnCard, SameAsPixelByPixel) {
    const ScreenMode& mode = *find_screen_mode(GetParam().mode);
    const int page = GetParam().page;
    const PictureFormat f{mode.bits_per_pixel, mode.planes};
    // A fixed seed for each mode and page, 75 for mode 7 on page 5, makes a failing round repeat
    // exactly.
    std::mt19937 rng(static_cast<unsigned>(mode.number * 10 + page));
    Screen a(mode, page), b(mode, page);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const int c = static_cast<int>(rng() % static_cast<unsigned>(mode.attributes));
            a.g.plot(x, y, c);
            b.g.plot(x, y, c);
        }
    for (int round = 0; round < 60; ++round) {
        // Pictures are at most 40 by 30 and end by x = 78, y = 58; the PUTs below end by x = 88, y
        // = 58. All of it lies within the 96 by 64 pixels filled above.
        const int x1 = static_cast<int>(rng() % 40), y1 = static_cast<int>(rng() % 30);
        const int x2 = x1 + static_cast<int>(rng() % 40), y2 = y1 + static_cast<int>(rng() % 30);
        const std::uint32_t size = picture_bytes(f, x2 - x1 + 1, y2 - y1 + 1);
        std::vector<std::uint8_t> slow(size), fast(size);
        get_picture(a.g, f, x1, y1, x2, y2, slow);
        ASSERT_TRUE(get_picture_on_card(a.m.video_card(), a.page_offset(), f, x1, y1, x2, y2, fast));
        ASSERT_EQ(fast, slow) << "GET (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
        // The 60 rounds go through the actions 0 to 4 in turn, 12 rounds for each.
        const auto action = static_cast<PutAction>(round % 5);
        const int tx = static_cast<int>(rng() % 50), ty = static_cast<int>(rng() % 30);
        put_picture(a.g, f, tx, ty, slow, action);
        ASSERT_TRUE(put_picture_on_card(b.m.video_card(), b.page_offset(), f, tx, ty, fast, action));
        // The whole of the card's planes is compared, so a byte written outside the picture or on
        // another page fails too.
        const auto pa = a.m.video_card().planes(), pb = b.m.video_card().planes();
        ASSERT_TRUE(std::equal(pa.begin(), pa.end(), pb.begin()))
            << "PUT at " << tx << "," << ty << " action " << round % 5;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PicturesOnCard,
                         ::testing::Values(FastCase{7, 0}, FastCase{7, 5}, FastCase{8, 3}, FastCase{9, 1},
                                           FastCase{11, 0}, FastCase{12, 0}, FastCase{13, 0}),
                         [](const ::testing::TestParamInfo<FastCase>& i) {
                             return "screen_" + std::to_string(i.param.mode) + "_page_" +
                                    std::to_string(i.param.page);
                         });

// In these modes the fast path has to answer false, which tells its caller that the picture was
// not read.
TEST(PicturesOnCard, OtherModesTakeThePixelPath) {
    for (const int n : {1, 2, 10}) {
        const ScreenMode& mode = *find_screen_mode(n);
        Screen s(mode, 0);
        std::vector<std::uint8_t> bytes(64);
        const PictureFormat f{mode.bits_per_pixel, mode.planes};
        EXPECT_FALSE(get_picture_on_card(s.m.video_card(), 0, f, 0, 0, 3, 3, bytes)) << n;
    }
}

}  // namespace
