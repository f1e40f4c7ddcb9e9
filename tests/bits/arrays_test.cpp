/*
 * Runs ADDMATI, SETMATI and DATASEG on a modelled machine and compares the caller's memory
 * afterwards with the expected words. The fixture stacks a library on the machine and a caller on
 * the library. Arrays go in as a bare offset and an element count, and the tests read the results
 * from variables, array elements or raw bytes of the data segment. The raw bytes serve for words
 * that run from offset FFFFh on to 0000h.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/caller.hpp"
#include "routines/registry.hpp"

using namespace qbcall;

namespace {

// Members are built in the order declared and each needs an earlier one, so machine, library,
// caller and status must stay in this order.
class IntegerArrays : public ::testing::Test {
protected:
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
    host::IntegerVar status = caller.integer_variable();

    std::vector<int> values(const host::IntegerArray& a) {
        std::vector<int> out;
        for (std::uint16_t i = 0; i < a.size(); ++i) out.push_back(a[i].get());
        return out;
    }
    host::IntegerArray array_of(std::initializer_list<int> init) {
        auto a = caller.integer_array(static_cast<std::uint16_t>(init.size()));
        std::uint16_t i = 0;
        for (int v : init) a[i++].set(static_cast<std::int16_t>(v));
        return a;
    }
    // The casts to a signed 16-bit integer keep the bits, so an offset of 8000h or more goes in as
    // a negative number.
    int addmati(const host::IntegerArray& a, int count, int addend) {
        // -7 is neither of the statuses expected, 0 and -1, so a call that left the status alone
        // would show.
        status.set(-7);
        caller.call("ADDMATI", {caller.integer(static_cast<std::int16_t>(a.offset())),
                                caller.integer(static_cast<std::int16_t>(count)),
                                caller.integer(static_cast<std::int16_t>(addend)), status});
        return status.get();
    }
    // The caller's data segment at a raw offset.
    std::uint8_t ds_byte(std::uint16_t offset) { return m.memory().read8(caller.segment(), offset); }
    void set_ds_byte(std::uint16_t offset, std::uint8_t v) { m.memory().write8(caller.segment(), offset, v); }
};

// One overflow must count even when later sums fit: in the first case 32767 + 1 wraps to -32768, 5
// + 1 fits, and the status is still -1.
TEST_F(IntegerArrays, AddmatiWrapsEachSumAndReportsOverflow) {
    struct Case {
        std::initializer_list<int> before;
        int count, addend;
        std::vector<int> after;
        int status;
    } const cases[] = {
        {{32767, 5}, 2, 1, {-32768, 6}, -1},
        {{-32768}, 1, -1, {32767}, -1},
        {{-32768, 0, 7}, 3, 32767, {-1, 32767, -32762}, -1},
        {{32767, -1}, 2, -32768, {-1, 32767}, -1},
        {{1, 2, 3}, 3, 100, {101, 102, 103}, 0},
        {{1, 2, 3}, 2, -3, {-2, -1, 3}, 0},  // only count elements
        {{32767, 5}, 0, 1, {32767, 5}, 0},   // count 0: nothing touched
        {{32767, 5}, 2, 0, {32767, 5}, 0},   // addend 0: nothing touched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " addend " << c.addend);
        const auto a = array_of(c.before);
        EXPECT_EQ(addmati(a, c.count, c.addend), c.status);
        EXPECT_EQ(values(a), c.after);
    }
}

TEST_F(IntegerArrays, AddmatiWordsWrapWithinTheDataSegment) {
    // Elements at FFFEh and 0000h; then one word split between FFFFh and 0000h.
    const std::uint16_t at_end = 0xFFFE;
    set_ds_byte(0xFFFE, 0xFF), set_ds_byte(0xFFFF, 0x7F), set_ds_byte(0x0000, 0x10),
        set_ds_byte(0x0001, 0x00);
    status.set(-7);
    caller.call("ADDMATI", {caller.integer(static_cast<std::int16_t>(at_end)), caller.integer(2),
                            caller.integer(1), status});
    EXPECT_EQ(status.get(), -1);
    EXPECT_EQ(ds_byte(0xFFFE), 0x00);
    EXPECT_EQ(ds_byte(0xFFFF), 0x80);
    EXPECT_EQ(ds_byte(0x0000), 0x11);
    EXPECT_EQ(ds_byte(0x0001), 0x00);

    // Offset -1 is FFFFh: the low byte is the 80h there, the high byte the 11h at 0000h. 1180h +
    // 0100h = 1280h, so only the byte at 0000h changes, and the status goes back from -1 to 0.
    caller.call("ADDMATI", {caller.integer(-1), caller.integer(1), caller.integer(0x0100), status});
    EXPECT_EQ(status.get(), 0);
    EXPECT_EQ(ds_byte(0xFFFF), 0x80);
    EXPECT_EQ(ds_byte(0x0000), 0x12);  // the high byte of the word at FFFFh
}

TEST_F(IntegerArrays, AddmatiReadsTheCountUnsigned) {
    // 40000 elements from offset 0 run round the whole segment and on, so the
    // words below 2 * (40000 - 32768) = 3880h are visited twice, the rest
    // once. (The status is not looked at: the stack slot holding its offset
    // is among the words changed.)
    auto& mem = m.memory();
    const std::uint16_t ds = caller.segment();
    // The window spans 3880h, so it holds words visited twice (102) as well as once (101). Read as
    // signed, the count would be -25536.
    for (std::uint16_t off = 0x1000; off < 0x5000; off += 2) mem.write16(ds, off, 100);
    caller.call("ADDMATI", {caller.integer(0), caller.integer(static_cast<std::int16_t>(40000)),
                            caller.integer(1), status});
    for (std::uint16_t off = 0x1000; off < 0x5000; off += 2)
        ASSERT_EQ(mem.read16(ds, off), off < 0x3880 ? 102 : 101) << off;
}

TEST_F(IntegerArrays, SetmatiFillsExactlyCountWords) {
    auto a = array_of({1, 2, 3, 4, 5});
    caller.call("SETMATI", {caller.integer(static_cast<std::int16_t>(a.offset())), caller.integer(0),
                            caller.integer(9)});
    EXPECT_EQ(values(a), (std::vector<int>{1, 2, 3, 4, 5}));
    caller.call("SETMATI", {caller.integer(static_cast<std::int16_t>(a.offset())), caller.integer(3),
                            caller.integer(-2)});
    EXPECT_EQ(values(a), (std::vector<int>{-2, -2, -2, 4, 5}));

    // A marker just past the fills below: two words from FFFEh end at 0001h, so this byte must
    // survive.
    set_ds_byte(0x0002, 0x55);
    caller.call("SETMATI", {caller.integer(-1), caller.integer(1), caller.integer(0x1234)});
    EXPECT_EQ(ds_byte(0xFFFF), 0x34);
    EXPECT_EQ(ds_byte(0x0000), 0x12);
    EXPECT_EQ(ds_byte(0x0001), 0x00);
    caller.call("SETMATI", {caller.integer(-2), caller.integer(2), caller.integer(0x0A0B)});
    EXPECT_EQ(ds_byte(0xFFFE), 0x0B);
    EXPECT_EQ(ds_byte(0xFFFF), 0x0A);
    EXPECT_EQ(ds_byte(0x0000), 0x0B);
    EXPECT_EQ(ds_byte(0x0001), 0x0A);
    EXPECT_EQ(ds_byte(0x0002), 0x55);
}

TEST_F(IntegerArrays, DatasegGivesTheCallersSegment) {
    auto seg = caller.integer_variable();
    caller.call("DATASEG", {seg});
    EXPECT_EQ(seg.get_unsigned(), 0x2000);

    // A second caller on the same library, in another segment, shows that the answer follows the
    // caller and is not a fixed 2000h.
    host::Caller elsewhere(lib, 0x5123);
    auto seg2 = elsewhere.integer_variable();
    elsewhere.call("DATASEG", {seg2});
    EXPECT_EQ(seg2.get_unsigned(), 0x5123);
}

}  // namespace
