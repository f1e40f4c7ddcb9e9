/*
 * Checks READBITF and WRITEBITF, which treat bytes of the caller's data segment as a row of
 * equally wide bit fields, where field number times width gives the first bit. Tables of worked
 * cases cover reading, writing, refused arguments and the wrap at the segment's end, and a random
 * run compares the memory with a model kept in the test. The calls share the fixture's width and
 * value variables, which the routines also write to, so both are set anew before each call.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

class BitFields : public ::testing::Test {
protected:
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
    host::IntegerVar width = caller.integer_variable();
    host::IntegerVar value = caller.integer_variable();
    // Used by the call helper as the array's offset; a test may move it to place the fields
    // elsewhere.
    std::uint16_t array = 0x4000;  // a free stretch of the data segment

    void set_bytes(std::uint16_t at, const std::vector<int>& bytes) {
        for (int b : bytes) m.memory().write8(caller.segment(), at++, static_cast<std::uint8_t>(b));
    }
    std::vector<int> bytes(std::uint16_t at, std::size_t n) {
        std::vector<int> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back(m.memory().read8(caller.segment(), at++));
        return out;
    }
    // Width and value are passed as variables because answers come back in them: a refused call
    // sets width to -1, and a read leaves the field in value.
    void call(const char* routine, int field, int w, int v) {
        width.set(static_cast<std::int16_t>(w));
        value.set(static_cast<std::int16_t>(v));
        caller.call(routine, {caller.integer(static_cast<std::int16_t>(array)),
                              caller.integer(static_cast<std::int16_t>(field)), width, value});
    }
    int read(int field, int w) {
        // A field of up to eight bits reads as 0 to 255 and a refusal as -1, so a -7 left over
        // means nothing was stored.
        call("READBITF", field, w, -7);
        return value.get();
    }
};

TEST_F(BitFields, ReadTakesFieldsFromTheTopBitOn) {
    set_bytes(array, {0x12, 0x34, 0xFF});
    struct Case {
        int field, width, value;
    } const cases[] = {
        {0, 4, 1},    {1, 4, 2},    {2, 4, 3},  {3, 4, 4},  // the nibbles in order
        {0, 8, 0x12}, {1, 8, 0x34},                         // whole bytes
        {1, 3, 4},                                          // bits 3..5 of 00010010
        {1, 5, 8},                                          // bits 5..9 straddle: 010 | 00
        {1, 7, 13},                                         // bits 7..13: 0 | 001101
        {3, 2, 2},                                          // bits 6..7: 10
        {0, 1, 0},    {3, 1, 1},    {6, 1, 1},              // single bits of 12h
        {7, 1, 0},    {10, 1, 1},   {15, 1, 0},             // and of 34h
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " width " << c.width);
        EXPECT_EQ(read(c.field, c.width), c.value);
        EXPECT_EQ(width.get(), c.width);
    }
}

TEST_F(BitFields, BadWidthOrPositionSetsWidthToMinusOne) {
    set_bytes(array, {0x12, 0x34});
    struct Case {
        // Width 108h has a valid low byte, 8, so the whole word must be checked. 8192 * 8 and
        // 32768 * 2 are both 65536, which cut to 16 bits would be position 0 and hit the first
        // byte.
        int field, width;
    } const cases[] = {{0, 0}, {0, 9}, {0, -1}, {1, 0x108}, {8192, 8}, {32768, 2}, {-1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " width " << c.width);
        call("READBITF", c.field, c.width, 5);
        EXPECT_EQ(width.get(), -1);
        EXPECT_EQ(value.get(), -1);
        call("WRITEBITF", c.field, c.width, 0xFF);
        EXPECT_EQ(width.get(), -1);
        EXPECT_EQ(bytes(array, 2), (std::vector<int>{0x12, 0x34}));
    }
    // The last positions that fit: 8191 * 8 = 65528 and 65535 * 1.
    set_bytes(static_cast<std::uint16_t>(array + 8191), {0xA5, 0x80});
    EXPECT_EQ(read(8191, 8), 0xA5);
    EXPECT_EQ(read(-1, 1), 1);  // field 65535: bit 0 of byte 8191
}

TEST_F(BitFields, WriteStoresTheLowBitsAndNothingElse) {
    struct Case {
        int field, width, value;
        std::vector<int> after;
    } const cases[] = {
        {1, 4, 15, {0x1F, 0x34, 0x56}},   {1, 4, 31, {0x1F, 0x34, 0x56}},  // only the low four bits
        {0, 4, 0, {0x02, 0x34, 0x56}},    {1, 3, 7, {0x1E, 0x34, 0x56}},
        {1, 5, 0x1F, {0x17, 0xF4, 0x56}},  // straddles the two bytes
        {1, 5, 0, {0x10, 0x34, 0x56}},    {1, 8, 0xAB, {0x12, 0xAB, 0x56}},
        {1, 8, -1, {0x12, 0xFF, 0x56}},   {15, 1, 1, {0x12, 0x35, 0x56}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "field " << c.field << " width " << c.width << " value " << c.value);
        // The bytes are restored for every case, so each expectation stands alone; the third byte
        // lies beyond all the fields and must stay 56h.
        set_bytes(array, {0x12, 0x34, 0x56});
        call("WRITEBITF", c.field, c.width, c.value);
        EXPECT_EQ(bytes(array, 3), c.after);
        EXPECT_EQ(width.get(), c.width);
    }
}

TEST_F(BitFields, BothBytesWrapWithinTheDataSegment) {
    // Width 5, field 3: bit position 15, the last bit of byte FFFFh and the
    // top four bits of byte 0000h.
    array = 0xFFFE;
    set_bytes(0xFFFE, {0x00, 0x00});
    set_bytes(0x0000, {0x0F});
    // 1Bh is 11011: its top bit becomes the last bit of FFFFh, giving 01h, and the other four,
    // 1011, go above the kept low half of 0Fh, giving BFh.
    call("WRITEBITF", 3, 5, 0x1B);
    EXPECT_EQ(bytes(0xFFFE, 2), (std::vector<int>{0x00, 0x01}));
    EXPECT_EQ(bytes(0x0000, 1), (std::vector<int>{0xBF}));
    EXPECT_EQ(read(3, 5), 0x1B);
}

// Every bit of the array as the data layout defines it: bit position p is bit
// 7 - p mod 8 of byte p div 8.
bool bit_at(const std::vector<int>& b, unsigned p) {
    // For p = 10 this takes byte 1 and shifts it right by 5; with 34h there the bit is 1.
    return (b[p / 8] >> (7 - p % 8)) & 1;
}

TEST_F(BitFields, WriteThenReadGivesBackTheLowBitsAndLeavesTheRest) {
    constexpr std::size_t size = 40;
    std::mt19937 rng(72);
    auto random = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<int> model(size);
    for (auto& b : model) b = random(0, 255);
    set_bytes(array, model);
    for (int round = 0; round < 2000; ++round) {
        const int w = random(1, 8);
        // The first bit is at most 38 * 8 = 304 and the last at most 311, so fields end by byte 38
        // and the model is never indexed past its end. Byte 39 is compared too, though no write
        // should touch it.
        const int field = random(0, static_cast<int>((size - 2) * 8) / w);
        const int v = random(-32768, 32767);
        call("WRITEBITF", field, w, v);
        const unsigned first = static_cast<unsigned>(field * w);
        for (int i = 0; i < w; ++i) {
            const unsigned p = first + static_cast<unsigned>(i);
            // Bits are taken from the top of the field down: for width 5 and value 1Bh, i = 0
            // takes bit 4 and i = 4 takes bit 0. Higher bits of the value are ignored.
            const int bit = (v >> (w - 1 - i)) & 1;
            model[p / 8] = (model[p / 8] & ~(1 << (7 - p % 8))) | (bit << (7 - p % 8));
        }
        // The model carries over from round to round, so a stray change to any byte shows at once,
        // and stopping there avoids a trail of failures that follow from it.
        ASSERT_EQ(bytes(array, size), model) << "field " << field << " width " << w;
        ASSERT_EQ(read(field, w), v & ((1 << w) - 1));
        ASSERT_EQ(bit_at(model, first), ((v >> (w - 1)) & 1) != 0);  // the first bit is the top one
    }
}

}  // namespace
