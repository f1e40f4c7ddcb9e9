#include <sys/xattr.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/files/files_fixture.hpp"

namespace qbcall::testing {
namespace {

class FileProperties : public FilesTest {
protected:
    int exist(std::string_view file) {
        auto result = var(-99);
        caller.call("EXIST", {name(file), result});
        return result.get();
    }
    int getfattr(std::string_view file) {
        auto attribute = var(-99);
        caller.call("GETFATTR", {name(file), attribute});
        return attribute.get();
    }
    void setftd(std::string_view file, host::IntegerVar month, int day, int year, int hour, int minute,
                int second) {
        auto i = [](int v) { return host::Caller::integer(static_cast<std::int16_t>(v)); };
        caller.call("SETFTD", {name(file), month, i(day), i(year), i(hour), i(minute), i(second)});
    }
    struct Stamp {
        int month, day, year, hour, minute, second;
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp_of(std::string_view file) {
        Stamp s{};
        auto a = var(-9), b = var(-9), c = var(-9);
        caller.call("GETFDATE", {name(file), a, b, c});
        s.month = a.get();
        s.day = b.get();
        s.year = c.get();
        caller.call("GETFTIME", {name(file), a, b, c});
        s.hour = a.get();
        s.minute = b.get();
        s.second = c.get();
        return s;
    }
};

TEST_F(FileProperties, ExistOpensForReadingAndClosesAtOnce) {
    host_file("HERE.TXT", "h");
    host_file("DIR/INSIDE.TXT", "i");
    host_file("LOCKED.TXT", "l");
    fs::permissions(root / "LOCKED.TXT", fs::perms::owner_read);
    EXPECT_EQ(exist("HERE.TXT"), -1);
    EXPECT_EQ(exist("here.txt"), -1);
    EXPECT_EQ(exist("LOCKED.TXT"), -1);
    EXPECT_EQ(exist("DIR\\INSIDE.TXT"), -1);
    for (const char* missing : {"GONE.TXT", "DIR", "*.TXT", "NODIR\\HERE.TXT", "..\\HERE.TXT"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(exist(missing), 0);
    }
    EXPECT_EQ(open_handles(), 0);
}

// GETFATTR stores -1 when DOS cannot give an attribute: no attribute word has
// a high-byte bit, so it cannot be taken for a file, as 0 (an ordinary file)
// or the error code (2 hidden, 3 hidden and read-only) would be.
TEST_F(FileProperties, AttributesReadAndSetAndMinusOneWhenDosFails) {
    host_file("PLAIN.TXT", "p");
    host_file("SUB/X.TXT", "x");
    EXPECT_EQ(getfattr("PLAIN.TXT"), 0x20);
    EXPECT_EQ(getfattr("SUB"), 0x10);
    caller.call("SETFATTR", {name("PLAIN.TXT"), caller.integer(0x01 | 0x02)});
    EXPECT_EQ(getfattr("PLAIN.TXT"), 0x03);
    EXPECT_EQ(fs::status(root / "PLAIN.TXT").permissions() & fs::perms::owner_write, fs::perms::none);
    caller.call("SETFATTR", {name("PLAIN.TXT"), caller.integer(0)});
    EXPECT_EQ(getfattr("PLAIN.TXT"), 0);
    // Refusals go unnoticed and change nothing.
    caller.call("SETFATTR", {name("PLAIN.TXT"), caller.integer(0x08)});
    caller.call("SETFATTR", {name("GONE.TXT"), caller.integer(0x01)});
    EXPECT_EQ(getfattr("PLAIN.TXT"), 0);
    for (const char* bad : {"GONE.TXT", "NODIR\\X.TXT", "*.TXT", "..\\X.TXT", "NUL"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(getfattr(bad), -1);
    }
}

// DOS keeps what it read of a file's extended attribute while the inode's
// change time stays; a change by another program moves that time.
TEST_F(FileProperties, AttributeChangedByAnotherProgramIsSeen) {
    host_file("SHARED.TXT", "s");
    EXPECT_EQ(getfattr("SHARED.TXT"), 0x20);
    // Past the host clock's tick, so that the change gets a later change time
    // on kernels that stamp with the coarse clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string hidden = "0x2";
    if (::setxattr((root / "SHARED.TXT").c_str(), "user.DOSATTRIB", hidden.data(), hidden.size(), 0) != 0)
        GTEST_SKIP() << "no extended attributes on this file system";
    EXPECT_EQ(getfattr("SHARED.TXT"), 0x02);
}

TEST_F(FileProperties, StampReadsAsSeparateNumbers) {
    host_file("XMAS.TXT", "x");
    set_host_time("XMAS.TXT", 1995, 12, 25, 13, 45, 30);
    EXPECT_EQ(stamp_of("XMAS.TXT"), (Stamp{12, 25, 1995, 13, 45, 30}));
    EXPECT_EQ(open_handles(), 0);
}

TEST_F(FileProperties, MissingFileGivesMinusOneInTheSecondArgumentOnly) {
    auto a = var(7), b = var(8), c = var(9);
    caller.call("GETFDATE", {name("GONE.TXT"), a, b, c});
    EXPECT_EQ(a.get(), -1);
    EXPECT_EQ(b.get(), 8);
    EXPECT_EQ(c.get(), 9);
    a.set(7);
    caller.call("GETFTIME", {name("GONE.TXT"), a, b, c});
    EXPECT_EQ(a.get(), -1);
    EXPECT_EQ(b.get(), 8);
    EXPECT_EQ(c.get(), 9);
    caller.call("GETFDATE", {name("GONE.TXT"), a, a, a});
    EXPECT_EQ(a.get(), -1);
}

struct YearForm {
    int given;
    int reads_as;
};

class SetStamp : public FileProperties, public ::testing::WithParamInterface<YearForm> {};

TEST_P(SetStamp, YearFormsAndTheEvenSecondReadBack) {
    host_file("STAMP.TXT", "contents stay");
    auto month = var(6);
    setftd("STAMP.TXT", month, 15, GetParam().given, 23, 59, 31);
    EXPECT_EQ(month.get(), 6);  // left as it was
    EXPECT_EQ(stamp_of("STAMP.TXT"), (Stamp{6, 15, GetParam().reads_as, 23, 59, 30}));
    EXPECT_EQ(host_content("STAMP.TXT"), "contents stay");
    EXPECT_EQ(open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Years, SetStamp,
                         ::testing::Values(YearForm{95, 1995}, YearForm{1995, 1995}, YearForm{80, 1980},
                                           YearForm{2000, 2000}, YearForm{2107, 2107},
                                           YearForm{5, 2033}),  // 5 - 80 keeps 7 bits: field 53
                         [](const auto& param_info) {
                             return "year_" + std::to_string(param_info.param.given);
                         });

TEST_F(FileProperties, SetStampOnAFileThatCannotBeOpenedForWriting) {
    host_file("RO.TXT", "r");
    set_host_time("RO.TXT", 1990, 1, 2, 3, 4, 6);
    fs::permissions(root / "RO.TXT", fs::perms::owner_read);
    for (const char* file : {"RO.TXT", "GONE.TXT", "*.TXT"}) {
        SCOPED_TRACE(file);
        auto month = var(6);
        setftd(file, month, 15, 1999, 1, 2, 3);
        EXPECT_EQ(month.get(), -1);
    }
    EXPECT_EQ(stamp_of("RO.TXT"), (Stamp{1, 2, 1990, 3, 4, 6}));
    EXPECT_EQ(open_handles(), 0);
}

TEST_F(FileProperties, SetStampPartsAreOredWithoutRangeTests) {
    host_file("ODD.TXT", "o");
    // Month 16 is 10000b: its top bit lands in the year field, month 0 of
    // the next year.
    auto month = var(16);
    setftd("ODD.TXT", month, 1, 1990, 0, 0, 0);
    auto a = var(), b = var(), c = var();
    caller.call("GETFDATE", {name("ODD.TXT"), a, b, c});
    EXPECT_EQ(a.get(), 0);
    EXPECT_EQ(c.get(), 1991);
    // Day 33 sets the low month bit: 2 + 1 = month 3, day 1.
    month.set(2);
    setftd("ODD.TXT", month, 33, 1990, 0, 0, 0);
    caller.call("GETFDATE", {name("ODD.TXT"), a, b, c});
    EXPECT_EQ(a.get(), 3);
    EXPECT_EQ(b.get(), 1);
}

}  // namespace
}  // namespace qbcall::testing
