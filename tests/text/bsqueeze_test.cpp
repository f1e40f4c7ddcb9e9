// BSQ, BUSQLEN and BUSQ: the squeezed form byte for byte, and the round trip.
#include <string>

#include "tests/text/text_fixture.hpp"

namespace qbcall::text_test {
namespace {

class SqueezeTest : public TextTest {
protected:
    // The variables are made once: the round trips call thousands of times.
    host::StringVar text_var = caller.string_variable();
    host::StringVar out_var = caller.string_variable();
    host::IntegerVar count_var = caller.integer_variable();

    // BSQ on `text`; returns the whole string afterwards and sets `length`.
    std::string squeeze(const std::string& text, int& length) {
        text_var.set(text);
        count_var.set(-99);
        {
            DescriptorWatch watch(text_var);
            caller.call("BSQ", {text_var, count_var});
        }
        length = count_var.get();
        std::string all = text_var.get();
        text_var.set("");
        return all;
    }
    std::string squeezed(const std::string& text) {
        int length = 0;
        return squeeze(text, length).substr(0, static_cast<std::size_t>(length));
    }
    int expanded_length(const std::string& squeezed_text) {
        count_var.set(-99);
        caller.call("BUSQLEN", {caller.str(squeezed_text), count_var});
        return count_var.get();
    }
    // BUSQ into an output of `room` dots; returns the whole output.
    std::string expand(const std::string& squeezed_text, std::size_t room) {
        out_var.set(std::string(room, '.'));
        caller.call("BUSQ", {caller.str(squeezed_text), out_var});
        std::string all = out_var.get();
        out_var.set("");
        return all;
    }
};

TEST_F(SqueezeTest, SqueezedFormByteForByte) {
    const std::pair<std::string, std::string> cases[] = {
        {"a b", bytes({0xE1, 'b'})},
        {"a  b", bytes({'a', 0xA0, 'b'})},
        {"a   b", bytes({'a', 0x80, 0x83, 'b'})},
        {" ab", " ab"},
        {"  ab", bytes({0xA0, 'a', 'b'})},
        {"ab  ", bytes({'a', 'b', 0xA0})},
        {"   ", bytes({0x80, 0x83})},
        {" ", " "},
        {"ab ", bytes({'a', 0xE2})},
        {"no-blanks", "no-blanks"},
        {"", ""},
        {std::string(127, ' '), bytes({0x80, 0xFF})},
        {"x" + std::string(127, ' ') + "y", bytes({'x', 0x80, 0xFF, 'y'})},
        {" a b", bytes({' ', 0xE1, 'b'})},
    };
    for (const auto& [text, form] : cases) {
        SCOPED_TRACE('"' + text + '"');
        EXPECT_EQ(squeezed(text), form);
    }
}

TEST_F(SqueezeTest, HelloWorldSqueezesToTwentyFiveBytes) {
    const std::string text = "Hello,  world   this is a test";
    int length = 0;
    const std::string form = bytes({'H',  'e', 'l', 'l', 'o',  ',', 0xA0, 'w',  'o', 'r', 'l', 'd', 0x80,
                                    0x83, 't', 'h', 'i', 0xF3, 'i', 0xF3, 0xE1, 't', 'e', 's', 't'});
    // The five bytes after the squeezed text are left over from the text.
    EXPECT_EQ(squeeze(text, length), form + " test");
    EXPECT_EQ(length, 25);
    EXPECT_EQ(expanded_length(form), 30);
    EXPECT_EQ(expand(form, 34), text + "....");
}

TEST_F(SqueezeTest, BusqlenCountsEachPiece) {
    const std::pair<std::string, int> cases[] = {
        {"", 0},
        {"abc", 3},
        {bytes({0xE1, 0xA0}), 4},
        {bytes({0x80, 0x83}), 3},
        {bytes({0x80, 0xFF}), 127},
        {bytes({'a', 0x80}), -1},
        {bytes({0x80}), -1},
        {bytes({0x80, 0x80}), 0},  // count byte 80h: a run of no blanks
        {bytes({0x80, 0x80, 0x80}), -1},
        {bytes({0x80, 0x05}), 133},  // count below 80h wraps as a byte
        {bytes({0xFF, 0x80, 0x83}), 5},
    };
    for (const auto& [form, length] : cases) {
        SCOPED_TRACE(form.size());
        EXPECT_EQ(expanded_length(form), length);
    }
}

TEST_F(SqueezeTest, BusqWritesFromTheStartAndKeepsTheRest) {
    EXPECT_EQ(expand(bytes({0xE1, 'b', 0x80, 0x84, 'c'}), 10), "a b    c..");
    EXPECT_EQ(expand("", 3), "...");
    EXPECT_EQ(expand(bytes({0xA0}), 3), "  .");
}

TEST_F(SqueezeTest, BusqOfMalformedTextWritesNoMoreThanBusqlenSays) {
    const std::string forms[] = {
        bytes({'a', 'b', 0x80}),  // marker without its count: rejected, nothing written
        bytes({0x80, 0x80, 0x80}),
        bytes({'a', 0x80, 0x80, 'b'}),         // count 80h: no blanks
        bytes({'a', 0x80, 0x80, 0x80, 0x83}),  // a count of 80h, then a run of 3
        bytes({0x80, 0x02, 'z'}),              // count below 80h: as many blanks as BUSQLEN counts
    };
    const std::string expected[] = {
        std::string(200, '.'),
        std::string(200, '.'),
        "ab" + std::string(198, '.'),
        "a   " + std::string(196, '.'),
        std::string(130, ' ') + "z" + std::string(69, '.'),
    };
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        SCOPED_TRACE(i);
        const std::string out = expand(forms[i], 200);
        EXPECT_EQ(out, expected[i]);
        const int length = expanded_length(forms[i]);
        const auto written =
            out.find_last_not_of('.') == std::string::npos ? 0 : out.find_last_not_of('.') + 1;
        EXPECT_LE(static_cast<int>(written), std::max(length, 0));
    }
}

TEST_F(SqueezeTest, BusqOfTextExpandingPastASegmentWritesNothing) {
    // Count bytes below 80h stand for up to 255 blanks each. 258 such runs
    // come to 65790 characters, more than a segment holds: BUSQLEN's 16-bit
    // sum wraps to 254 and BUSQ writes nothing at all.
    std::string form;
    for (int i = 0; i < 258; ++i) form += bytes({0x80, 0x7F});
    EXPECT_EQ(expanded_length(form), 254);
    EXPECT_EQ(expand(form, 300), std::string(300, '.'));
    // 128 of them still fit, and give exactly the blanks BUSQLEN counts.
    form.resize(2 * 128);
    EXPECT_EQ(expanded_length(form), 128 * 255);
    EXPECT_EQ(expand(form, 32767), std::string(128 * 255, ' ') + std::string(32767 - 128 * 255, '.'));
}

TEST_F(SqueezeTest, BusqOverItsOwnTextWritesNoMoreThanBusqlenSays) {
    // The output starts two bytes into the squeezed text 'm', 80h, 83h (four
    // characters expanded). Its first character lands on the count byte
    // before it is read, turning it into 'm' (237 blanks); the output still
    // stops after the four characters BUSQLEN counts.
    auto s = caller.string_variable(bytes({'m', 0x80, 0x83}) + std::string(300, '.'));
    const std::uint16_t squeezed = caller.data().new_descriptor();
    memory().write16(ds(), squeezed, 3);
    memory().write16(ds(), static_cast<std::uint16_t>(squeezed + 2), s.text_offset());
    const std::uint16_t output = caller.data().new_descriptor();
    memory().write16(ds(), output, 300);
    memory().write16(ds(), static_cast<std::uint16_t>(output + 2),
                     static_cast<std::uint16_t>(s.text_offset() + 2));
    caller.call("BUSQ", {host::Arg::at(squeezed), host::Arg::at(output)});
    EXPECT_EQ(s.get(), bytes({'m', 0x80, 'm', ' ', ' ', ' '}) + std::string(297, '.'));
}

TEST_F(SqueezeTest, LongRunsSplitIntoRunsOf127) {
    EXPECT_EQ(squeezed(std::string(128, ' ')), bytes({0x80, 0xFF, ' '}));
    EXPECT_EQ(squeezed("a" + std::string(129, ' ') + "b"), bytes({'a', 0x80, 0xFF, 0xA0, 'b'}));
    EXPECT_EQ(squeezed(std::string(130, ' ')), bytes({0x80, 0xFF, 0x80, 0x83}));
    EXPECT_EQ(squeezed(std::string(254, ' ')), bytes({0x80, 0xFF, 0x80, 0xFF}));
    EXPECT_EQ(squeezed(std::string(255, ' ') + "x"), bytes({0x80, 0xFF, 0x80, 0xFF, ' ', 'x'}));
}

TEST_F(SqueezeTest, RoundTripForEveryRunLength) {
    // Runs of blanks of every length up to a few count bytes long, alone and
    // between characters, then runs as long as a string can hold.
    std::vector<std::size_t> runs;
    for (std::size_t n = 0; n <= 400; ++n) runs.push_back(n);
    for (const std::size_t n : {1000u, 16383u, 32765u, 32766u, 32767u}) runs.push_back(n);
    for (const std::size_t n : runs) {
        SCOPED_TRACE(n);
        std::vector<std::string> texts{std::string(n, ' ')};
        if (n + 2 <= 32767) texts.push_back("A" + std::string(n, ' ') + "z");
        if (n + 1 <= 32767) texts.push_back(std::string(n, ' ') + "!");
        for (const auto& text : texts) {
            const std::string form = squeezed(text);
            ASSERT_LE(form.size(), text.size());
            ASSERT_EQ(expanded_length(form), static_cast<int>(text.size()));
            const std::size_t room = std::min<std::size_t>(text.size() + 1, 32767);
            ASSERT_EQ(expand(form, room), (text + ".").substr(0, room));
        }
    }
}

TEST_F(SqueezeTest, RoundTripOfMixedText) {
    std::uint32_t seed = 99;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const std::size_t pieces = next() % 20;
        for (std::size_t p = 0; p < pieces; ++p) {
            text += std::string(next() % 5 == 0 ? next() % 300 : next() % 4, ' ');
            // Characters below 80h, with no NUL before a blank.
            text += static_cast<char>(1 + next() % 0x7F);
        }
        SCOPED_TRACE(text);
        const std::string form = squeezed(text);
        ASSERT_EQ(expanded_length(form), static_cast<int>(text.size()));
        ASSERT_EQ(expand(form, text.size()), text);
    }
}

}  // namespace
}  // namespace qbcall::text_test
