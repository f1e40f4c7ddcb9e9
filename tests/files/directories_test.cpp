/*
 * Runs the directory and drive routines on a machine whose C: and D: are host directories, and
 * checks their answers against the host tree and the DOS drive table. Most calls go through
 * dir_call, which hands over a path and returns the status, while cwd and current read the state
 * of DOS directly, so a routine is not checked by means of another. Each drive keeps its own
 * current directory apart from the current drive, and several tests depend on that difference.
 * Within a test the steps build on each other, because directories made or entered earlier decide
 * later answers.
 */
#include <string>

#include "tests/files/files_fixture.hpp"

namespace qbcall::testing {
namespace {

class Directories : public FilesTest {
protected:
    int dir_call(const char* routine, std::string_view path) {
        // Starts at -99, which none of the tests expects, so a routine that leaves its status
        // unwritten fails the check.
        auto status = var(-99);
        caller.call(routine, {name(path), status});
        return status.get();
    }
    std::string cwd(std::uint8_t drive) {
        std::string text;
        // Joins the parts without a drive letter or leading backslash: QB and LIB give QB\LIB, and
        // the root gives an empty string.
        for (const auto& part : m.dos().drives().drive(drive)->cwd) text += (text.empty() ? "" : "\\") + part;
        return text;
    }
    std::uint8_t current() { return m.dos().drives().current(); }
    // Counted from A: as 0, unlike DOS function 36h further down, where C: is 3 because 0 stands
    // for the default drive.
    static constexpr std::uint8_t number_c = 2, number_d = 3;
};

TEST_F(Directories, MakeRemoveAndChangeGiveZeroOrOne) {
    EXPECT_EQ(dir_call("MAKESUB", "NEW"), 0);
    EXPECT_TRUE(fs::is_directory(root / "NEW"));
    EXPECT_EQ(dir_call("MAKESUB", "NEW"), 1);         // exists
    EXPECT_EQ(dir_call("MAKESUB", "NODIR\\NEW"), 1);  // missing path
    EXPECT_EQ(dir_call("MAKESUB", "..\\ABOVE"), 1);   // past the root
    host_file("NEW/FILE.TXT", "f");
    EXPECT_EQ(dir_call("DELSUB", "NEW"), 1);  // holds a file
    EXPECT_EQ(dir_call("SETSUB", "NEW"), 0);
    EXPECT_EQ(cwd(number_c), "NEW");
    EXPECT_EQ(dir_call("SETSUB", "MISSING"), 1);
    EXPECT_EQ(cwd(number_c), "NEW");           // unchanged
    EXPECT_EQ(dir_call("SETSUB", "D:\\"), 0);  // another drive's directory; the drive stays
    EXPECT_EQ(current(), number_c);
    // DOS does not remove a drive's current directory, so C: has to leave NEW before the DELSUB
    // below can give 0.
    EXPECT_EQ(dir_call("SETSUB", "\\"), 0);
    fs::remove(root / "NEW" / "FILE.TXT");
    EXPECT_EQ(dir_call("DELSUB", "NEW"), 0);
    EXPECT_FALSE(fs::exists(root / "NEW"));
    EXPECT_EQ(dir_call("DELSUB", "NEW"), 1);
}

TEST_F(Directories, GetSubWritesThePathAndItsZeroOverTheString) {
    auto path = caller.string_variable(std::string(70, '#'));
    auto length = var(-99);
    caller.call("GETSUB", {path, length});
    EXPECT_EQ(length.get(), 0);
    // In the root the path has no characters, so the zero lands on the first one and the other 69
    // stay as they were.
    EXPECT_EQ(path.get(), std::string(1, '\0') + std::string(69, '#'));
    fs::create_directories(root / "QB" / "LIB");
    ASSERT_EQ(dir_call("SETSUB", "\\QB\\LIB"), 0);
    // Filled again so that the next check sees what the second call writes and nothing left from
    // the first.
    path.set(std::string(70, '#'));
    caller.call("GETSUB", {path, length});
    EXPECT_EQ(length.get(), 6);
    EXPECT_EQ(path.get(), "QB\\LIB" + std::string(1, '\0') + std::string(63, '#'));
    EXPECT_EQ(path.length(), 70);
}

TEST_F(Directories, SubExistOnAnotherDriveLeavesEveryPlaceAsItWas) {
    fs::create_directories(drive_d / "TEMP");
    fs::create_directories(drive_d / "WORK");
    fs::create_directories(root / "HOME" / "SUB");
    ASSERT_EQ(dir_call("SETSUB", "D:\\WORK"), 0);
    ASSERT_EQ(dir_call("SETSUB", "C:\\HOME"), 0);
    struct Case {
        const char* path;
        int exists;
    };
    // SUB and C:SUB count from HOME, the current directory of C:, while ..\.. climbs past the root
    // and Q: is not mapped; both of these give 0 like a missing directory.
    for (const Case c : {Case{"D:\\TEMP", -1}, Case{"d:\\work", -1}, Case{"D:\\NONE", 0}, Case{"SUB", -1},
                         Case{"C:SUB", -1}, Case{"NONE", 0}, Case{"..\\..", 0}, Case{"Q:\\TEMP", 0}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dir_call("SUBEXIST", c.path), c.exists);
        EXPECT_EQ(current(), number_c);
        EXPECT_EQ(cwd(number_c), "HOME");
        EXPECT_EQ(cwd(number_d), "WORK");
    }
}

TEST_F(Directories, DriveLetterFromTheFirstCharacterInEitherCase) {
    auto drive = caller.string_variable("xyz");
    caller.call("GETDRV", {drive});
    EXPECT_EQ(drive.get(), "Cyz");
    // The letters alternate between the drives, so each call has to change the current one, and
    // the last leaves C: for the check with Q.
    for (const char* letter : {"d", "C", "D:\\", "c:"}) {
        SCOPED_TRACE(letter);
        caller.call("SETDRV", {caller.str(letter)});
        EXPECT_EQ(current(), letter[0] == 'd' || letter[0] == 'D' ? number_d : number_c);
    }
    caller.call("SETDRV", {caller.str("Q")});  // not mapped: nothing changes
    EXPECT_EQ(current(), number_c);
    caller.call("SETDRV", {caller.str("d")});
    caller.call("GETDRV", {drive});
    EXPECT_EQ(drive.get(), "Dyz");
}

TEST_F(Directories, SpaceFiguresOfAMappedDriveAndMinusOneForOthers) {
    auto a = var(-9), b = var(-9), c = var(-9), d = var(-9);
    machine::Registers r;
    // Function 36h returns sectors per cluster in AX, bytes per sector in CX and total clusters in
    // DX, or FFFFh in AX for an invalid drive; its answer is the yardstick for both routines.
    r.set_ah(0x36);
    r.set_dl(3);  // C:
    m.interrupt(0x21, r);
    ASSERT_NE(r.ax, 0xFFFF);
    for (const char* letter : {"C", "c", " ", ""}) {
        SCOPED_TRACE(std::string("'") + letter + "'");
        caller.call("DRVSPACE", {caller.str(letter), a, b, c});
        EXPECT_EQ(a.get_unsigned(), r.ax);
        EXPECT_EQ(c.get_unsigned(), r.cx);
        caller.call("DISKSTAT", {caller.str(letter), a, b, c, d});
        EXPECT_EQ(b.get_unsigned(), r.dx);
        EXPECT_EQ(c.get_unsigned(), r.cx);
        EXPECT_EQ(d.get_unsigned(), r.ax);
    }
    caller.call("DRVSPACE", {caller.str("Q"), a, b, c});
    EXPECT_EQ(a.get(), -1);
    caller.call("DISKSTAT", {caller.str("q"), a, b, c, d});
    EXPECT_EQ(d.get(), -1);
    // One variable for every figure: DISKSTAT writes sectors per cluster last.
    caller.call("DISKSTAT", {caller.str("C"), a, a, a, a});
    EXPECT_EQ(a.get_unsigned(), r.ax);
}

}  // namespace
}  // namespace qbcall::testing
