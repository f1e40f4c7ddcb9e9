// CHECKSUM and CRC.
#include <string>
#include <vector>

#include "tests/text/text_fixture.hpp"
#include "text/crc16.hpp"
#include "text/text_runs.hpp"

namespace qbcall::text_test {
namespace {

// Checks CHECKSUM and CRC through library calls, then the crc16 functions directly, against slow
// bit-by-bit models kept in this code. The call tests pass strings through the fixture's caller
// and read the integer results back. The two models are not interchangeable: crc_by_bits feeds
// text in at the bottom of the register, while table_crc_by_bits meets it at the top, which equals
// the first with two zero bytes appended. For "123456789" they give BEEFh and 31C3h.
class ChecksumTest : public TextTest {
protected:
    host::IntegerVar high = caller.integer_variable();
    host::IntegerVar low = caller.integer_variable();

    int checksum(const host::Arg& text) {
        // A stale result from an earlier call could pass for a new one, so the variable is first
        // set to -99, which no byte sum can equal.
        high.set(-99);
        caller.call("CHECKSUM", {text, high});
        return high.get();
    }
    // High byte times 256 plus low byte, as the two results give them.
    int crc(const host::Arg& text) {
        // Both halves start out of range, so a result the routine fails to write trips the 0 to
        // 255 checks below.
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
            // The top bit must be read before the shift, because the cast back to 16 bits drops
            // it.
            const bool top = (r & 0x8000) != 0;
            r = static_cast<std::uint16_t>((r << 1) | ((byte >> bit) & 1));
            if (top) r ^= 0x1021;
        }
    }
    return r;
}

TEST_F(ChecksumTest, SumOfBytesModulo256) {
    // 97 + 98 + 99 = 294, and 294 - 256 = 38. The 255 bytes of FFh below add up to 65025, which is
    // 254 * 256 + 1, hence 1.
    EXPECT_EQ(checksum(caller.str("abc")), 38);
    EXPECT_EQ(checksum(caller.str("123456789")), 221);
    EXPECT_EQ(checksum(caller.str(std::string(256, '\xFF'))), 0);
    EXPECT_EQ(checksum(caller.str(std::string(255, '\xFF'))), 1);
    EXPECT_EQ(checksum(caller.str("")), 0);
    EXPECT_EQ(checksum(wrapping_string("abc")), 38);
}

TEST_F(ChecksumTest, CrcKnownValues) {
    // Up to two bytes only fill the register, so "A" gives 0041h and 12h 34h gives 1234h
    // unchanged. Two zero bytes after "123456789" turn BEEFh into 31C3h, and putting 31h C3h in
    // their place brings the register to 0.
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
    // One variable takes both results, so it keeps the one written last: EFh, the low byte of
    // BEEFh.
    EXPECT_EQ(both.get(), 0xEF);
}

TEST_F(ChecksumTest, CrcEqualsTheBitByBitRegisterForEveryLength) {
    std::uint32_t seed = 7;
    // The comma operator advances the seed first and then returns bits 23 to 30 of the new value.
    // The fixed seed makes each run use the same texts.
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
    // Two bytes end exactly at FFFFh, and three are the shortest text that goes on at 0000h. 60
    // stays within the 66 characters wrapping_string allows.
    for (std::size_t length : {2u, 3u, 10u, 17u, 60u}) {
        const std::string piece = s.substr(0, length);
        EXPECT_EQ(crc(wrapping_string(piece)), crc_by_bits(piece)) << length;
    }
}

TEST_F(ChecksumTest, CrcOfTheLongestString) {
    // 32767 is the largest length a signed 16-bit integer can hold.
    std::string s(32767, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * i) >> 3);
    EXPECT_EQ(crc(caller.str(s)), crc_by_bits(s));
}

// The table CRC the engines compute (register r x^(8n) + text x^16, modulo
// the generator), one bit at a time.
std::uint16_t table_crc_by_bits(std::uint16_t r, const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes)
        for (int bit = 7; bit >= 0; --bit) {
            // The text bit is XORed with the outgoing register bit instead of being shifted in, so
            // no zero bytes are needed after the text to push it through.
            const bool top = ((r >> 15) ^ ((byte >> bit) & 1)) != 0;
            r = static_cast<std::uint16_t>(r << 1);
            if (top) r ^= 0x1021;
        }
    return r;
}

TEST(Crc16Engines, EqualTheBitByBitDefinitionOnEveryLengthUpTo4096) {
    std::uint32_t seed = 99;
    std::vector<std::uint8_t> all(4096);
    for (auto& b : all) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    for (std::size_t length = 0; length <= all.size(); ++length) {
        const std::vector<std::uint8_t> text(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        // A register carried in from an earlier run, as the wrapping walk hands one on.
        const auto start = static_cast<std::uint16_t>(length * 40503u);
        const std::uint16_t expected = table_crc_by_bits(start, text);
        // The local vector named text does not hide the namespace here, since a name before :: is
        // looked up only among namespaces and types.
        ASSERT_EQ(text::crc16_fold(start, text), expected) << "length " << length;
        ASSERT_EQ(text::crc16_table(start, text), expected) << "length " << length;
    }
}

TEST(Crc16Engines, AgreeOnLongRandomTextsAndUnalignedStarts) {
    std::uint32_t seed = 5;
    std::vector<std::uint8_t> text(40000);
    for (auto& b : text) b = static_cast<std::uint8_t>((seed = seed * 22695477u + 1u) >> 16);
    // Seventeen starts cover every offset within 16 bytes and one beyond. The furthest run ends at
    // 16 + 39000 = 39016, inside the 40000 bytes.
    for (std::size_t start = 0; start < 17; ++start)
        for (const std::size_t length : {256u, 4097u, 32767u, 39000u}) {
            const std::span<const std::uint8_t> run(text.data() + start, length);
            EXPECT_EQ(text::crc16_fold(0x1D0F, run), text::crc16_table(0x1D0F, run))
                << start << " " << length;
        }
}

TEST(Crc16Engines, LongTextAcrossTheSegmentEnd) {
    // 3000 bytes from 5000:F800h go on at 5000:0000h: the walk hands the engine
    // two long runs, the register carried from the first into the second.
    machine::Machine m;
    std::vector<std::uint8_t> text(3000);
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<std::uint8_t>((i * 131) ^ (i >> 5));
        // The cast wraps the offset at i = 2048, so 2048 bytes lie below the segment end and the
        // other 952 start at 0000h.
        m.memory().write8(0x5000, static_cast<std::uint16_t>(0xF800 + i), text[i]);
    }
    std::uint16_t r = 0;
    std::size_t runs = 0;
    text::for_each_run(std::as_const(m.memory()), 0x5000, 0xF800, text.size(),
                       [&](std::span<const std::uint8_t> run) { r = text::crc16_update(r, run), ++runs; });
    // Without this count, a walk that split the text differently could still give the right CRC
    // and go unnoticed.
    EXPECT_EQ(runs, 2u);
    EXPECT_EQ(r, table_crc_by_bits(0, text));
}

}  // namespace
}  // namespace qbcall::text_test
