#include "cli/cp437.hpp"

#include <gtest/gtest.h>

#include <string>

#include "cli/input_keys.hpp"

using namespace qbcall;

namespace {

char32_t code_point(std::string_view utf8) {
    // Through the converter's own decoding: UTF-8 in, one code page 437 code out.
    cli::Cp437Input in("UTF-8");
    const auto s = in.feed(utf8);
    return s.size() == 1 ? static_cast<unsigned char>(s[0]) : 0xFFFFFFFF;
}

TEST(Cp437, EveryGlyphShownIsTheCodeTypedBack) {
    // The output table and iconv's code page agree on every code (00h and
    // FFh are shown as blanks and so read back as 20h).
    for (unsigned c = 1; c < 0xFF; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(code_point(cli::cp437_glyph(static_cast<std::uint8_t>(c))), c);
    }
}

TEST(Cp437, InputIsConvertedPieceByPiece) {
    cli::Cp437Input in("UTF-8");
    EXPECT_EQ(in.feed("K\xC3"), "K");  // the ö is cut in two
    EXPECT_EQ(in.feed("\xB6ln"), "\x94ln");
    EXPECT_EQ(in.feed("\xE2\x82\xAC|\xFF|\xE2\x98\xBA|\xCE\xB1"),
              "||\x01|\xE0");  // no euro, a bad byte, ☺, α
    cli::Cp437Input latin1("ISO-8859-1");
    EXPECT_EQ(latin1.feed("\xF6\xDF"), "\x94\xE1");
    EXPECT_EQ(in.from_unicode(U'é'), 0x82);
    EXPECT_EQ(in.from_unicode(U'€'), std::nullopt);
}

TEST(Cp437, PipedTextBecomesKeystrokes) {
    bool after_cr = false;
    const auto keys = cli::StreamKeys::keystrokes("a\r\nB\n\r", after_cr);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0], (machine::Keystroke{{'a', 0x1E}, 0}));
    EXPECT_EQ(keys[1].key, machine::keys::enter);
    EXPECT_EQ(keys[2], (machine::Keystroke{{'B', 0x30}, machine::key_flags::left_shift}));
    EXPECT_EQ(keys[3].key, machine::keys::enter);
    EXPECT_EQ(keys[4].key, machine::keys::enter);
    // A CR at the end of one read and the LF at the start of the next are one Enter.
    EXPECT_TRUE(after_cr);
    EXPECT_TRUE(cli::StreamKeys::keystrokes("\n", after_cr).empty());
    EXPECT_EQ(cli::StreamKeys::keystrokes("\n", after_cr).size(), 1u);
}

}  // namespace
