// KILL, NAME, FILES, BSAVE and BLOAD on the machine's drives: their errors
// as QuickBASIC numbers them (trapped by ON ERROR), wildcards, the listing
// FILES prints, and the bytes of a BSAVE file.
#include <gtest/gtest.h>

#include <regex>

#include "host/basic/program.hpp"
#include "host/basic/run/console.hpp"
#include "tests/files/files_fixture.hpp"

using namespace qbcall;
using host::basic::RunStatus;
namespace fs = std::filesystem;

namespace {

// Runs BASIC programs against a small set of files made anew for each test. Disk, memory and
// screen last from one run to the next within a test, and the result is returned unchecked because
// some tests expect a failure.
class BasicDisk : public qbcall::testing::FilesTest {
protected:
    host::basic::RunResult run(std::string_view source) {
        return host::basic::run_source(caller, source, "T.BAS", {});
    }
    // Empty rows at the bottom are dropped, so a test can count the lines a program printed; empty
    // rows between lines stay.
    std::vector<std::string> rows() {
        auto r = host::basic::screen_rows(m);
        while (!r.empty() && r.back().empty()) r.pop_back();
        return r;
    }
    void SetUp() override {
        host_file("A.TXT", "a");
        host_file("B.TXT", "b");
        host_file("C.DAT", "c");
        host_file("RO.TXT", "ro");
        // Without the owner's write permission the file is read-only to DOS as well, which is what
        // makes KILL fail with 70.
        fs::permissions(root / "RO.TXT", fs::perms::owner_write, fs::perm_options::remove);
        host_file("SUB/IN.TXT", "in");
    }
};

struct DiskError {
    const char* name;
    const char* statements;  // the last one fails with the error
    int err;
};

// The base is already a GoogleTest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DiskErrors : public BasicDisk, public ::testing::WithParamInterface<DiskError> {};

TEST_P(DiskErrors, AreTrappedWithQuickBasicsNumber) {
    // The first row shows the first error of the list. If an opening statement such as OPEN
    // failed, its number would stand there and the case would fail.
    const std::string source = std::string("ON ERROR GOTO h\n") + GetParam().statements +
                               "\nPRINT \"no error\"\nEND\nh: PRINT \"error\"; ERR: RESUME NEXT";
    const auto result = run(source);
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    ASSERT_FALSE(rows().empty());
    EXPECT_EQ(rows()[0], "error " + std::to_string(GetParam().err));
}

const DiskError disk_errors[] = {
    {"kill_no_match", "KILL \"*.BAK\"", 53},
    {"kill_missing", "KILL \"NONE.TXT\"", 53},
    {"kill_missing_path", "KILL \"NODIR\\*.*\"", 76},
    {"kill_read_only", "KILL \"RO.TXT\"", 70},
    {"kill_open_file", "OPEN \"A.TXT\" FOR INPUT AS #1: KILL \"A.TXT\"", 55},
    {"kill_a_directory", "KILL \"SUB\"", 53},  // KILL deletes files; RMDIR directories
    {"name_missing", "NAME \"NONE.TXT\" AS \"X.TXT\"", 53},
    {"name_onto_existing", "NAME \"A.TXT\" AS \"B.TXT\"", 58},
    {"name_across_disks", "NAME \"A.TXT\" AS \"D:\\A.TXT\"", 74},
    {"name_open_file", "OPEN \"A.TXT\" FOR INPUT AS #1: NAME \"A.TXT\" AS \"Z.TXT\"", 55},
    {"name_into_missing_path", "NAME \"A.TXT\" AS \"NODIR\\A.TXT\"", 76},
    {"name_wildcards", "NAME \"*.TXT\" AS \"*.OLD\"", 64},
    {"files_no_match", "FILES \"*.BAK\"", 53},
    {"bload_not_a_bsave_file", "BLOAD \"A.TXT\"", 54},
    {"bload_missing", "BLOAD \"NONE.BIN\", 0", 53},
    {"bsave_bad_offset", "BSAVE \"X.BIN\", 70000, 1", 5},
};

INSTANTIATE_TEST_SUITE_P(Basic, DiskErrors, ::testing::ValuesIn(disk_errors),
                         [](const ::testing::TestParamInfo<DiskError>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(BasicDisk, KillDeletesEveryMatchAndNameMovesOnTheDrive) {
    // A.TXT and B.TXT come before RO.TXT and stay deleted when it stops the statement with 70.
    const auto result =
        run("KILL \"*.TXT\"\n"  // stops at RO.TXT, after the files DOS found before it
            "END\n");
    EXPECT_EQ(result.status, RunStatus::runtime_error);
    EXPECT_EQ(result.code, 70);
    EXPECT_FALSE(fs::exists(root / "A.TXT"));
    EXPECT_FALSE(fs::exists(root / "B.TXT"));
    EXPECT_TRUE(fs::exists(root / "RO.TXT"));
    EXPECT_TRUE(fs::exists(root / "C.DAT"));

    // MOVED.DAT is gone at the end either way; the proof of the move is that KILL found a match,
    // since without one it would end the run with 53. The lower-case names find IN.TXT and create
    // OUT.TXT.
    const auto moved =
        run("NAME \"C.DAT\" AS \"SUB\\MOVED.DAT\"\nNAME \"sub\\in.txt\" AS \"sub\\out.txt\"\n"
            "KILL \"SUB\\*.DAT\"");
    ASSERT_EQ(moved.status, RunStatus::ended) << moved.describe();
    EXPECT_FALSE(fs::exists(root / "C.DAT"));
    EXPECT_FALSE(fs::exists(root / "SUB" / "MOVED.DAT"));
    EXPECT_EQ(host_content("SUB/OUT.TXT"), "in");
}

TEST_F(BasicDisk, FilesListsTheDirectoryAsQuickBasicPrintsIt) {
    host_file("README", "r");
    host_file("LONGNAME.BAS", "l");
    const auto result = run("PRINT \"before\";\nFILES\nCHDIR \"SUB\"\nFILES \"*.TXT\"\nFILES \"\\R*\"");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    const auto r = rows();
    // One row for "before", four for the first FILES (heading, two rows of names, free space) and
    // three for each of the other two.
    ASSERT_EQ(r.size(), 11u) << ::testing::PrintToString(r);
    EXPECT_EQ(r[0], "before");
    // An entry is twelve characters and six blanks, so four fit across 80 columns.
    EXPECT_EQ(r[1], "C:\\");
    // Sorted as DOS lists the directory; a name without extension keeps its blanks.
    EXPECT_EQ(r[2], "A       .TXT      B       .TXT      C       .DAT      LONGNAME.BAS");
    EXPECT_EQ(r[3], "README            RO      .TXT      SUB         <DIR>");
    // The free space depends on the disk, so only the form of the line is checked.
    const std::regex free_line(R"( \d+ Bytes free)");
    EXPECT_TRUE(std::regex_match(r[4], free_line)) << r[4];
    EXPECT_EQ(r[5], "C:\\SUB");
    EXPECT_EQ(r[6], "IN      .TXT");
    EXPECT_TRUE(std::regex_match(r[7], free_line)) << r[7];
    // A path in the specification; the heading is still the current directory.
    EXPECT_EQ(r[8], "C:\\SUB");
    EXPECT_EQ(r[9], "README");  // R* without a point: names without an extension
    EXPECT_TRUE(std::regex_match(r[10], free_line)) << r[10];
}

TEST_F(BasicDisk, BsaveWritesTheHeaderAndBytesBloadPutsThemBack) {
    // The five bytes 65 to 69 start at FFFCh, so the last, "E", falls on offset 0 of the same
    // segment. Zeroing them before the second BLOAD shows that the file really restores them.
    const auto result =
        run("DEF SEG = &H5000\n"
            "FOR i = 0 TO 4: POKE &HFFFC + i, 65 + i: NEXT\n"  // FFFCh..0000h: wraps in the segment
            "BSAVE \"PIC.BIN\", &HFFFC, 5\n"
            "DEF SEG = &H6000\nBLOAD \"PIC.BIN\", 16\n"
            "FOR i = 16 TO 20: PRINT CHR$(PEEK(i));: NEXT: PRINT\n"
            "DEF SEG = &H5000: FOR i = 0 TO 4: POKE &HFFFC + i, 0: NEXT\n"
            "BLOAD \"PIC.BIN\"\n"  // without an offset: back where BSAVE took them
            "FOR i = 0 TO 4: PRINT CHR$(PEEK(&HFFFC + i));: NEXT");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    // The header is seven bytes: FDh, then segment 5000h, offset FFFCh and length 5, each with its
    // low byte first. The length 12 is given because the text contains zero bytes, and the literal
    // is split so that "A" is not read as part of the hex escape before it.
    EXPECT_EQ(host_content("PIC.BIN"), std::string("\xFD\x00\x50\xFC\xFF\x05\x00"
                                                   "ABCDE",
                                                   12));
    EXPECT_EQ(rows(), (std::vector<std::string>{"ABCDE", "ABCDE"}));
    EXPECT_EQ(m.memory().read8(0x6000, 16), 'A');
    // Without the wrap "E" would have landed at 6000:0000, the next address in linear memory.
    EXPECT_EQ(m.memory().read8(0x5000, 0x0000), 'E');
}

TEST_F(BasicDisk, AnUntrappedKillNamesTheStatement) {
    const auto result = run("PRINT 1\nKILL \"NONE.*\"");
    EXPECT_EQ(result.status, RunStatus::runtime_error);
    // The position is that of the file name, column 6 of the second line, after "KILL ".
    EXPECT_EQ(result.describe(), "T.BAS:2:6: File not found (error 53)");
}

}  // namespace
