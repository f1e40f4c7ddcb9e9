// CHECKSUM and CRC.
#include <string>

#include "tests/text/text_fixture.hpp"

namespace qbcall::text_test {
namespace {

class ChecksumTest : public TextTest {
protected:
    host::IntegerVar high = caller.integer_variable();
    host::IntegerVar low = caller.integer_variable();

    int checksum(const host::Arg& text) {
        high.set(-99);
        caller.call("CHECKSUM", {text, high});
        return high.get();
    }
    // High byte times 256 plus low byte, as the two results give them.
    int crc(const host::Arg& text) {
        high.set(-99);
        low.set(-99);
        caller.call("CRC", {text, high, low});
        EXPECT_GE(high.get(), 0);
        EXPECT_LE(high.get(), 255);
        EXPECT_GE(low.get(), 0);
        EXPECT_LE(low.get(), 255);
        return high.get() * 256 + low.get();
    }
};

// The register the text's bits leave behind, one bit at a time: shift each
// bit in at the bottom, and XOR in the generator when a 1 drops out the top.
std::uint16_t crc_by_bits(const std::string& text) {
    std::uint16_t r = 0;
    for (const char ch : text) {
        const auto byte = static_cast<std::uint8_t>(ch);
        for (int bit = 7; bit >= 0; --bit) {
            const bool top = (r & 0x8000) != 0;
            r = static_cast<std::uint16_t>((r << 1) | ((byte >> bit) & 1));
            if (top) r ^= 0x1021;
        }
    }
    return r;
}

TEST_F(ChecksumTest, SumOfBytesModulo256) {
    EXPECT_EQ(checksum(caller.str("abc")), 38);
    EXPECT_EQ(checksum(caller.str("123456789")), 221);
    EXPECT_EQ(checksum(caller.str(std::string(256, '\xFF'))), 0);
    EXPECT_EQ(checksum(caller.str(std::string(255, '\xFF'))), 1);
    EXPECT_EQ(checksum(caller.str("")), 0);
    EXPECT_EQ(checksum(wrapping_string("abc")), 38);
}

TEST_F(ChecksumTest, CrcKnownValues) {
    const std::pair<std::string, int> cases[] = {
        {"", 0},
        {"123456789", 0xBEEF},
        {std::string("123456789") + bytes({0, 0}), 0x31C3},
        {std::string("123456789") + bytes({0x31, 0xC3}), 0},
        {"A", 0x0041},
        {bytes({0x12, 0x34}), 0x1234},
        {bytes({0}), 0},
        {"abc", 0x1EE4},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(crc(caller.str(text)), value);
    }
}

TEST_F(ChecksumTest, CrcWritesHighThenLow) {
    auto both = caller.integer_variable();
    caller.call("CRC", {caller.str("123456789"), both, both});
    EXPECT_EQ(both.get(), 0xEF);
}

TEST_F(ChecksumTest, CrcEqualsTheBitByBitRegisterForEveryLength) {
    std::uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, static_cast<char>(seed >> 23); };
    auto text = caller.string_variable();
    for (std::size_t length = 0; length <= 400; ++length) {
        for (int round = 0; round < 3; ++round) {
            std::string s(length, ' ');
            for (auto& ch : s) ch = next();
            text.set(s);
            ASSERT_EQ(crc(text), crc_by_bits(s)) << "length " << length;
        }
    }
}

TEST_F(ChecksumTest, CrcOfTextAcrossTheSegmentEnd) {
    std::string s;
    for (int i = 0; i < 60; ++i) s.push_back(static_cast<char>(i * 37 + 11));
    for (std::size_t length : {2u, 3u, 10u, 17u, 60u}) {
        const std::string piece = s.substr(0, length);
        EXPECT_EQ(crc(wrapping_string(piece)), crc_by_bits(piece)) << length;
    }
}

TEST_F(ChecksumTest, CrcOfTheLongestString) {
    std::string s(32767, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * i) >> 3);
    EXPECT_EQ(crc(caller.str(s)), crc_by_bits(s));
}

}  // namespace
}  // namespace qbcall::text_test
