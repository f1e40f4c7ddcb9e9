// The graphics hardware against the black-box dumps: every case of
// tests/machine/video_oracle_cases.hpp replayed on the model must give the
// bytes the programs made from the same table wrote on dosbox
// (scripts/video_oracle.sh), but where the case names a byte in which
// dosbox is not the card: there the card's value holds.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "machine/machine.hpp"
#include "tests/machine/video_oracle_cases.hpp"

using namespace qbcall;
using test::oracle::Op;

namespace {

// Each call builds a fresh machine, so no case sees registers or video memory left by another.
// Within a case the steps share that machine, and the dump grows in step order, which is what ties
// a byte's offset to the read that made it.
std::vector<std::uint8_t> replay(const test::oracle::Case& c) {
    machine::MachineConfig config;
    config.adapter = c.adapter;
    machine::Machine m(config);
    std::vector<std::uint8_t> dump;
    for (const auto& s : c.steps) {
        switch (s.op) {
        case Op::int10:
        case Op::int10_al: {
            // A new register set for each call: what one interrupt returns never reaches the next
            // step.
            machine::Registers r;
            r.ax = s.a;
            r.bx = s.b;
            r.cx = s.c;
            r.dx = s.d;
            m.interrupt(0x10, r);
            if (s.op == Op::int10_al) dump.push_back(r.al());
            break;
        }
        case Op::out:
            m.out(s.a, static_cast<std::uint8_t>(s.b));
            break;
        case Op::in:
            dump.push_back(m.in(s.a));
            break;
        // The read still has to happen, because reading 3DAh makes the next write to 3C0h an index
        // rather than data. Only the byte is dropped.
        case Op::in_quiet:
            (void)m.in(s.a);
            break;
        case Op::poke:
            m.memory().write8(s.a, s.b, static_cast<std::uint8_t>(s.c));
            break;
        case Op::peek:
            for (std::uint16_t i = 0; i < s.c; ++i)
                dump.push_back(m.peek(s.a, static_cast<std::uint16_t>(s.b + i)));
            break;
        case Op::dac_dump:
            // The read index is set once; the DAC moves on by itself after each red, green, blue
            // triple. A count of 256 therefore takes 768 reads.
            m.out(0x3C7, static_cast<std::uint8_t>(s.a));
            for (unsigned i = 0; i < 3u * s.b; ++i) dump.push_back(m.in(0x3C9));
            break;
        }
    }
    return dump;
}

class VideoOracle : public testing::TestWithParam<test::oracle::Case> {};

TEST_P(VideoOracle, TheModelHoldsWhatTheCardHolds) {
    const auto& c = GetParam();
    const std::string path =
        std::string(QBCALL_SOURCE_DIR) + "/tests/machine/data/video_oracle/" + c.name + ".bin";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "no dump " << path << " (scripts/video_oracle.sh makes them)";
    std::vector<std::uint8_t> want((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The card's values go over the dosbox bytes before the comparison, so {0, 0x03} makes the
    // model answer 03h at offset 0 whatever the dump file says.
    for (const auto& card : c.card) {
        ASSERT_LT(card.at, want.size());
        want[card.at] = card.card_value;
    }
    const auto got = replay(c);
    // The loop below indexes both dumps by the length of one, so unequal lengths must stop the
    // test here.
    ASSERT_EQ(got.size(), want.size());
    // The count rises only on a mismatch, and at most 40 are printed for a case.
    int shown = 0;
    for (std::size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i] && shown++ < 40)
            ADD_FAILURE() << c.name << " byte " << i << ": model " << std::hex << int{got[i]} << ", card "
                          << int{want[i]};
}

// The case name serves as both test name and dump file name, so it must be unique and keep to
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, VideoOracle, testing::ValuesIn(test::oracle::cases()),
                         [](const testing::TestParamInfo<test::oracle::Case>& p) { return p.param.name; });

}  // namespace
