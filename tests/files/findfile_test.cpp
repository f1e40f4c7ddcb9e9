/*
 * Tests a file search that is split over several calls: FINDFIRSTF starts it, FINDNEXTF moves it
 * on, and the GET routines read the current match. The match is kept by the library between calls,
 * so the readers take no name and depend on the search made before them. DOS writes search results
 * to a transfer area, and the tests check that the caller's own area is neither moved nor written
 * to. Statuses are 0 for a match, a DOS error code, or -1 for an empty name.
 */
#include <functional>
#include <string>

#include "routines/registry.hpp"
#include "tests/files/files_fixture.hpp"

namespace qbcall::testing {
namespace {

class FindFile : public FilesTest {
protected:
    host::IntegerVar status = var(-99);
    // Twelve characters, the longest 8.3 name with its dot, which is also the least that GETNAMEF
    // accepts.
    host::StringVar match = caller.string_variable("############");
    host::IntegerVar length = var(-99);

    int first(std::string_view wildcard, int attribute = 0) {
        caller.call("FINDFIRSTF",
                    {name(wildcard), caller.integer(static_cast<std::int16_t>(attribute)), status});
        return status.get();
    }
    int next() {
        caller.call("FINDNEXTF", {status});
        return status.get();
    }
    // Refills the string first, because GETNAMEF leaves the characters after the name alone. The
    // reported length then cuts the name out; a length of -1 counts as 0 and gives an empty name.
    std::string current_name() {
        match.set("############");
        caller.call("GETNAMEF", {match, length});
        return match.get().substr(0, static_cast<std::size_t>(std::max<int>(length.get(), 0)));
    }
    // The transfer area DOS has now.
    std::pair<std::uint16_t, std::uint16_t> transfer_area() {
        // DOS function 0x2F returns the area's address in ES:BX.
        machine::Registers r;
        r.set_ah(0x2F);
        m.interrupt(0x21, r);
        return {r.es, r.bx};
    }
};

TEST_F(FindFile, ThreeMatchesThenNoMoreFiles) {
    for (const char* f : {"A.TXT", "B.TXT", "C.TXT", "D.DOC"}) host_file(f, "x");
    EXPECT_EQ(first("*.TXT"), 0);
    EXPECT_EQ(current_name(), "A.TXT");
    EXPECT_EQ(next(), 0);
    EXPECT_EQ(current_name(), "B.TXT");
    EXPECT_EQ(next(), 0);
    EXPECT_EQ(current_name(), "C.TXT");
    // 0x12 means no more files after a match. A first search without a match gives 2 instead, and
    // a missing directory gives 3.
    EXPECT_EQ(next(), 0x12);
    EXPECT_EQ(first("*.NONE"), 2);
    EXPECT_EQ(first("NODIR\\*.*"), 3);
}

TEST_F(FindFile, CallersTransferAreaIsGivenBackOnEveryPath) {
    host_file("ONE.TXT", "1");
    machine::Registers set;
    // Function 0x1A sets the transfer area to DS:DX, here offset 0x4000 of the caller's data
    // segment.
    set.set_ah(0x1A);
    set.ds = caller.segment();
    set.dx = 0x4000;
    m.interrupt(0x21, set);
    poke(0x4000, std::string(128, '\x77'));
    const auto before = transfer_area();
    // The order matters: "ended" goes on from the search of "found", whose only match was ONE.TXT.
    const std::pair<const char*, std::function<int()>> paths[] = {
        {"found", [&] { return first("*.TXT"); }},
        {"ended", [&] { return next(); }},
        {"not found", [&] { return first("*.NO"); }},
        {"empty", [&] {
             caller.call("FINDFIRSTF", {caller.str(""), caller.integer(0), status});
             return status.get();
         }}};
    const int expected[] = {0, 0x12, 2, -1};
    for (std::size_t i = 0; i < std::size(paths); ++i) {
        SCOPED_TRACE(paths[i].first);
        EXPECT_EQ(paths[i].second(), expected[i]);
        EXPECT_EQ(transfer_area(), before);
        EXPECT_EQ(peek(0x4000, 128), std::string(128, '\x77'));
    }
}

TEST_F(FindFile, EmptyNameSearchesNothingAndKeepsTheMatch) {
    host_file("KEEP.TXT", "k");
    ASSERT_EQ(first("*.TXT"), 0);
    // Recording starts after the first search, so a count of 0 for function 0x4E, find first,
    // speaks for the empty name alone.
    record_dos_calls();
    caller.call("FINDFIRSTF", {caller.str(""), caller.integer(0), status});
    EXPECT_EQ(status.get(), -1);
    EXPECT_EQ(calls_of(0x4E), 0);
    EXPECT_EQ(current_name(), "KEEP.TXT");
}

TEST_F(FindFile, ReadersBeforeAnySearchGiveTheEmptyRecord) {
    auto a = var(-9), b = var(-9), c = var(-9);
    EXPECT_EQ(current_name(), "");
    EXPECT_EQ(length.get(), 0);
    caller.call("GETSIZEF", {a, b});
    EXPECT_EQ(a.get(), 0);
    EXPECT_EQ(b.get(), 0);
    caller.call("GETDATEF", {a, b, c});
    EXPECT_EQ(a.get(), 0);
    EXPECT_EQ(b.get(), 0);
    // DOS counts years from 1980, so a date word of 0 reads as month 0, day 0, year 1980.
    EXPECT_EQ(c.get(), 1980);
    caller.call("GETTIMEF", {a, b, c});
    EXPECT_EQ(a.get() + b.get() + c.get(), 0);
    caller.call("GETATTRF", {a});
    EXPECT_EQ(a.get(), 0);
}

TEST_F(FindFile, NameGoesOverTheStartOfAStringOfTwelveOrMore) {
    host_file("README.TXT", "r");
    ASSERT_EQ(first("README.TXT"), 0);
    match.set("abcdefghijkl");
    caller.call("GETNAMEF", {match, length});
    EXPECT_EQ(length.get(), 10);
    // The 10 characters of the name replace the first 10 and "kl" stays.
    EXPECT_EQ(match.get(), "README.TXTkl");
    // README.TXT would fit in 11 characters, but the length is checked against 12 whatever the
    // name, so nothing is written.
    match.set("abcdefghijk");
    caller.call("GETNAMEF", {match, length});
    EXPECT_EQ(length.get(), -1);
    EXPECT_EQ(match.get(), "abcdefghijk");
}

TEST_F(FindFile, SizeSplitsIntoTwoWords) {
    struct Case {
        std::size_t size;
        int low, high;
    };
    // 70000 is 1 * 65536 + 4464. 40000 fits in the low word, but a signed BASIC integer shows it
    // as 40000 - 65536 = -25536.
    for (const Case c : {Case{70000, 4464, 1}, Case{40000, -25536, 0}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.size);
        host_file("SIZED.BIN", std::string(c.size, 's'));
        ASSERT_EQ(first("SIZED.BIN"), 0);
        auto low = var(-9), high = var(-9);
        caller.call("GETSIZEF", {low, high});
        EXPECT_EQ(low.get(), c.low);
        EXPECT_EQ(high.get(), c.high);
    }
}

TEST_F(FindFile, DateTimeAndAttributeOfTheMatchInTheirOrderOfWrites) {
    host_file("XMAS.TXT", "x");
    set_host_time("XMAS.TXT", 1995, 12, 25, 13, 45, 30);
    fs::permissions(root / "XMAS.TXT", fs::perms::owner_read);
    ASSERT_EQ(first("XMAS.TXT"), 0);
    auto a = var(), b = var(), c = var();
    // The arguments are month, day and year; GETTIMEF takes hour, minute and second.
    caller.call("GETDATEF", {a, b, c});
    EXPECT_EQ(a.get(), 12);
    EXPECT_EQ(b.get(), 25);
    EXPECT_EQ(c.get(), 1995);
    caller.call("GETTIMEF", {a, b, c});
    EXPECT_EQ(a.get(), 13);
    EXPECT_EQ(b.get(), 45);
    EXPECT_EQ(c.get(), 30);
    caller.call("GETATTRF", {a});
    EXPECT_EQ(a.get(), 0x21);  // read-only, and archive for a file without DOS attributes
    // One variable for all three: the last write stays (month, minute).
    caller.call("GETDATEF", {a, a, a});
    EXPECT_EQ(a.get(), 12);
    caller.call("GETTIMEF", {a, a, a});
    EXPECT_EQ(a.get(), 45);
}

TEST_F(FindFile, TwoLibrariesKeepTwoSearches) {
    for (const char* f : {"A.TXT", "B.TXT"}) host_file(f, "x");
    machine::MachineConfig cfg;
    cfg.drives = {{'C', root.string(), ""}};
    machine::Machine other_machine{cfg};
    frame::Library other_library{other_machine, routines::registry()};
    host::Caller other{other_library};
    auto other_status = other.integer_variable(-9);
    ASSERT_EQ(first("*.TXT"), 0);
    other.call("FINDFIRSTF", {other.str(std::string("*.TXT") + '\0'), other.integer(0), other_status});
    other.call("FINDNEXTF", {other_status});
    EXPECT_EQ(other_status.get(), 0);
    EXPECT_EQ(current_name(), "A.TXT");  // the other search moved on, this one did not
    EXPECT_EQ(next(), 0);
    EXPECT_EQ(current_name(), "B.TXT");
}

}  // namespace
}  // namespace qbcall::testing
