// BASIC's files on the machine's DOS: the bytes PRINT # and WRITE # leave on
// the drive, what INPUT # and LINE INPUT # read back, DOS errors as BASIC's
// (trapped by ON ERROR), and one handle shared with the library's FREAD.
#include <gtest/gtest.h>

#include "host/basic/program.hpp"
#include "tests/basic/screen_text.hpp"
#include "tests/files/files_fixture.hpp"

using namespace qbcall;
using host::basic::RunStatus;
namespace fs = std::filesystem;

namespace {

// Fixture for the tests of BASIC's file statements. `caller` and `m` are inherited, so the program
// runs against the same drive that host_file fills and host_content reads.
class BasicFiles : public qbcall::testing::FilesTest {
protected:
    // Gives the result back unchecked, because some tests expect the run to fail. The name "T.BAS"
    // is what an untrapped error's description starts with.
    host::basic::RunResult run(std::string_view source) {
        return host::basic::run_source(caller, source, "T.BAS", {});
    }
    // The screen's non-blank rows, joined by \n.
    std::string screen() { return testing_support::screen_text(m); }
};

struct WriteCase {
    const char* name;
    const char* source;  // writes OUT.TXT
    // A string_view, since the PUT cases hold NUL bytes: those give their length explicitly, where
    // a plain literal would end at its first NUL.
    std::string_view bytes;
};

// WithParamInterface, not TestWithParam, adds the parameter: the fixture is already a
// ::testing::Test, and TestWithParam would bring in a second one.
class FileBytes : public BasicFiles, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(FileBytes, AreWhatQuickBasicWrites) {
    const auto result = run(GetParam().source);
    // ASSERT stops here when the program fails, so its BASIC error is reported rather than a
    // confusing difference in bytes.
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(host_content("OUT.TXT"), GetParam().bytes);
    EXPECT_EQ(open_handles(), 0);  // the program's files are closed when it ends
}

// Worked examples. "A 1 -2.5 B" fills 10 columns, so the comma pads with 4 blanks to the next
// 14-column zone before " 3 ". With LEN = 6, record 2 starts at offset 6 and holds -2 as FE FF;
// record 1, written after it, holds the length word 02 00, then "ab" and two zeros. BINARY writes
// no length word, and position 7 is offset 6, which leaves bytes 4 and 5 zero. The literals are
// split after \x00 because a hex escape would otherwise take in the "ab" that follows.
const WriteCase write_cases[] = {
    {"print_numbers_strings_zones",
     "OPEN \"OUT.TXT\" FOR OUTPUT AS #1\nPRINT #1, \"A\"; 1; -2.5; \"B\", 3\nPRINT #1, 1E+20; 1 / 3#\nCLOSE "
     "#1",
     "A 1 -2.5 B     3 \r\n 1E+20  .3333333333333333 \r\n"},
    {"print_separator_at_end_keeps_the_line",
     "OPEN \"OUT.TXT\" FOR OUTPUT AS #1\nPRINT #1, \"x\";\nPRINT #1, \"y\",\nPRINT #1, TAB(20); \"z\"; "
     "SPC(2); \"w\"\n"
     "PRINT #1,\nCLOSE",
     "xy                 z  w\r\n\r\n"},
    {"write_quotes_and_commas",
     "OPEN \"OUT.TXT\" FOR OUTPUT AS #1\nWRITE #1, \"a,b\", 1.5, -2, 0, \"\"\nWRITE #1,\nCLOSE",
     "\"a,b\",1.5,-2,0,\"\"\r\n\r\n"},
    {"append_adds_to_the_end",
     "OPEN \"OUT.TXT\" FOR OUTPUT AS #1: PRINT #1, \"one\": CLOSE\n"
     "OPEN \"OUT.TXT\" FOR APPEND AS #1: PRINT #1, \"two\": CLOSE",
     "one\r\ntwo\r\n"},
    {"output_truncates",
     "OPEN \"OUT.TXT\" FOR OUTPUT AS #1: PRINT #1, \"long line\": CLOSE\n"
     "OPEN \"O\", #1, \"OUT.TXT\": PRINT #1, \"new\";: CLOSE",
     "new"},
    {"print_using_to_a_file",
     "f = FREEFILE: OPEN \"OUT.TXT\" FOR OUTPUT AS f\nPRINT #f, USING \"##.## \\ \\\"; 3.14159; "
     "\"abcd\"\nCLOSE f",
     " 3.14 abc\r\n"},
    {"put_random_records",
     "OPEN \"OUT.TXT\" FOR RANDOM AS #1 LEN = 6\nx% = -2: PUT #1, 2, x%\ns$ = \"ab\": PUT #1, 1, s$\nCLOSE",
     std::string_view("\x02\x00"
                      "ab\x00\x00"
                      "\xFE\xFF\x00\x00\x00\x00",
                      12)},
    {"put_binary_at_bytes",
     "OPEN \"OUT.TXT\" FOR BINARY AS #1\nl& = &H41424344: PUT #1, , l&\ns$ = \"zz\": PUT #1, 7, s$\nCLOSE",
     std::string_view("DCBA\x00\x00zz", 8)},
};

// The case's name becomes the end of the test's name, so it must be unique within its table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Basic, FileBytes, ::testing::ValuesIn(write_cases),
                         [](const ::testing::TestParamInfo<WriteCase>& i) {
                             return std::string(i.param.name);
                         });

struct ReadCase {
    const char* name;
    // A case that makes its own file leaves this empty; an empty IN.TXT is then written and not
    // used.
    std::string_view file;  // IN.TXT as the drive holds it
    const char* source;
    const char* screen;
};

class FileReads : public BasicFiles, public ::testing::WithParamInterface<ReadCase> {};

// The expected screens have no blanks at the ends of rows, though PRINT puts one after each
// number: " 1  2  3  4" stands for a row that BASIC ended with a blank.
TEST_P(FileReads, ParseAsQuickBasicDoes) {
    host_file("IN.TXT", GetParam().file);
    const auto result = run(GetParam().source);
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(), GetParam().screen);
}

// Worked examples. With LEN = 8, writing record 5 makes LOF 40 although record 4 was never put;
// GET of record 2 leaves LOC at 2 and SEEK at 3, and GET of record 9 yields 0 with EOF true. In
// the Ctrl-Z case EOF is true after "ab" while LOF still counts 7 bytes. In the binary case 258 is
// stored as 02 01, so the two-byte string read from position 2 starts with character 1, and SEEK
// is then 4.
const ReadCase read_cases[] = {
    {"input_fields", "\"a, b\" , 12,-3.5E1\r\n  plain text  ,7\r\n",
     "OPEN \"IN.TXT\" FOR INPUT AS #1\nINPUT #1, a$, b%, c!, d$, e\nPRINT \"[\"; a$; \"]\"; b%; c!; \"[\"; "
     "d$; \"]\"; e",
     "[a, b] 12 -35 [plain text] 7"},
    {"numbers_end_at_blanks_and_lines", "1 2\r\n3\n4",
     "OPEN \"I\", 1, \"IN.TXT\"\nDO UNTIL EOF(1): INPUT #1, n: PRINT n;: LOOP", " 1  2  3  4"},
    {"line_input_cr_lf_and_lf", "first, with comma\r\nsecond\nthird",
     "OPEN \"IN.TXT\" FOR INPUT AS #1\nWHILE NOT EOF(1): LINE INPUT #1, l$: PRINT \"<\"; l$; \">\": WEND",
     "<first, with comma>\n<second>\n<third>"},
    {"ctrl_z_ends_the_text",
     std::string_view("ab\r\n\x1A"
                      "cd",
                      7),
     "OPEN \"IN.TXT\" FOR INPUT AS #1\nLINE INPUT #1, l$: PRINT l$; EOF(1); LOF(1)", "ab-1  7"},
    {"input_chars_and_position", "0123456789",
     "OPEN \"IN.TXT\" FOR BINARY AS #1\nPRINT INPUT$(4, #1); LOC(1); EOF(1); FILEATTR(1, 1)\n"
     "PRINT INPUT$(6, 1); LOC(1); EOF(1)",
     "0123 4  0  32\n456789 10 -1"},
    {"records_round_trip", "",
     "OPEN \"R.DAT\" FOR RANDOM AS #1 LEN = 8\nFOR i% = 1 TO 3: x& = i% * 1000: PUT #1, i%, x&: NEXT\n"
     "n$ = \"hey\": PUT #1, 5, n$\nGET #1, 2, y&: PRINT y&; LOF(1); LOC(1); SEEK(1)\n"
     "GET #1, 5, z$: PRINT z$; LEN(z$)\nGET #1, 9, y&: PRINT y&; EOF(1)\nSEEK #1, 1: GET #1, , y&: PRINT y&",
     " 2000  40  2  3\nhey 3\n 0 -1\n 1000"},
    // EOF of a random file is a GET that found no whole record: reading the
    // last record is not the end yet, so "GET: DO UNTIL EOF: ... GET: LOOP"
    // handles every record once.
    {"random_eof_after_a_short_get", "",
     "OPEN \"R.DAT\" FOR RANDOM AS #1 LEN = 2\nFOR i% = 1 TO 3: PUT #1, , i%: NEXT\nSEEK #1, 1: PRINT "
     "EOF(1);\n"
     "GET #1, , n%\nDO UNTIL EOF(1): PRINT n%;: GET #1, , n%: LOOP\nPRINT EOF(1); LOF(1); LOC(1); SEEK(1)\n"
     "GET #1, 9, n%: PRINT LOC(1); EOF(1);: GET #1, 2, n%: PRINT n%; EOF(1)",
     " 0  1  2  3 -1  6  4  5\n 9 -1  2  0"},
    {"binary_round_trip", "",
     "OPEN \"B.DAT\" FOR BINARY AS #2\na% = 258: PUT #2, , a%: d# = 1.5: PUT #2, , d#\n"
     "SEEK #2, 1: GET #2, , b%: GET #2, , e#: t$ = SPACE$(2): GET #2, 2, t$\nPRINT b%; e#; ASC(t$); LOF(2); "
     "SEEK(2)",
     " 258  1.5  1  10  4"},
};

// An INPUT file is read a block at a time: lines across the blocks, and the
// position SEEK tells and sets, are the file's, not the block's.
std::string numbered_lines(int count) {
    // Each line takes 9 bytes, so line k starts at SEEK position 9k + 1. The padding keeps this
    // true up to a count of 1000; a four-digit number would shift the lines after it.
    std::string text;
    for (int k = 0; k < count; ++k)
        text += "line" + std::string(k < 10 ? "00" : k < 100 ? "0" : "") + std::to_string(k) + "\r\n";
    return text;
}

TEST_F(BasicFiles, InputAcrossReadAheadBlocksKeepsTheFilesPosition) {
    // 300 lines make 2700 bytes. After 100 lines SEEK must be 901, and after the other 200 it is
    // 2701, one past LOF. Going back to 901 must then give line100, not something left over from
    // the block read last.
    host_file("IN.TXT", numbered_lines(300));
    const auto result =
        run("OPEN \"IN.TXT\" FOR INPUT AS #1\nFOR i = 1 TO 100: LINE INPUT #1, l$: NEXT\nPRINT l$; SEEK(1)\n"
            "WHILE NOT EOF(1): LINE INPUT #1, l$: n = n + 1: WEND\nPRINT n; l$; SEEK(1); LOF(1)\n"
            "SEEK #1, 901: INPUT #1, a$: PRINT a$");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(), "line099 901\n 200 line299 2701  2700\nline100");
}

INSTANTIATE_TEST_SUITE_P(Basic, FileReads, ::testing::ValuesIn(read_cases),
                         [](const ::testing::TestParamInfo<ReadCase>& i) {
                             return std::string(i.param.name);
                         });

struct ErrorCase {
    const char* name;
    const char* statement;  // fails with the error
    int err;
};

class FileErrors : public BasicFiles, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FileErrors, AreTrappedWithQuickBasicsNumber) {
    // The one line here lets a first LINE INPUT # succeed and the second run past the end.
    host_file("IN.TXT", "x\r\n");
    // The file inside makes SUB exist and not be empty, which the MKDIR and RMDIR cases both need.
    host_file("SUB/KEEP.TXT", "");
    // The handler prints ERR and resumes after the failing statement, so "no error" normally
    // follows on a later row. As the first row it means that nothing failed.
    const std::string source = std::string("ON ERROR GOTO h\n") + GetParam().statement +
                               "\nPRINT \"no error\"\nEND\nh: PRINT \"error\"; ERR: RESUME NEXT";
    const auto result = run(source);
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    // Compares the first row alone, which holds the first error met. A setup statement that fails
    // before the intended one therefore shows up as a wrong number.
    EXPECT_EQ(screen().substr(0, screen().find('\n')), "error " + std::to_string(GetParam().err));
}

// The double OPEN of error 55 reuses one file number, while the lock case opens a second number so
// that the lock itself is what refuses it. "abc" in a random record needs 2 bytes of length and 3
// of text, 5 in all, which is over LEN = 3.
const ErrorCase error_cases[] = {
    {"file_not_found", "OPEN \"NONE.TXT\" FOR INPUT AS #1", 53},
    {"path_not_found", "OPEN \"NODIR\\X.TXT\" FOR OUTPUT AS #1", 76},
    {"bad_file_name", "OPEN \"\" FOR INPUT AS #1", 64},
    {"bad_file_number", "PRINT #3, 1", 52},
    {"file_number_out_of_range", "OPEN \"IN.TXT\" FOR INPUT AS #256", 52},
    {"file_already_open", "OPEN \"IN.TXT\" FOR INPUT AS #1: OPEN \"IN.TXT\" FOR INPUT AS #1", 55},
    {"write_to_input_file", "OPEN \"IN.TXT\" FOR INPUT AS #1: PRINT #1, 1", 54},
    {"read_from_output_file", "OPEN \"OUT.TXT\" FOR OUTPUT AS #1: LINE INPUT #1, a$", 54},
    {"input_past_end", "OPEN \"IN.TXT\" FOR INPUT AS #1: LINE INPUT #1, a$: LINE INPUT #1, a$", 62},
    {"bad_short_mode", "OPEN \"Q\", #1, \"IN.TXT\"", 54},
    {"directory_exists", "MKDIR \"SUB\"", 75},
    {"directory_not_empty", "RMDIR \"SUB\"", 75},
    {"chdir_nowhere", "CHDIR \"NOWHERE\"", 76},
    {"denied_by_a_lock", "OPEN \"IN.TXT\" FOR INPUT LOCK READ WRITE AS #1: OPEN \"IN.TXT\" FOR INPUT AS #2",
     70},
    {"zero_record_length", "OPEN \"IN.TXT\" FOR RANDOM AS #1 LEN = 0", 5},
    {"bad_record_number", "OPEN \"R.DAT\" FOR RANDOM AS #1: GET #1, 0, x%", 63},
    {"record_too_long", "OPEN \"R.DAT\" FOR RANDOM AS #1 LEN = 3: s$ = \"abc\": PUT #1, 1, s$", 59},
    {"get_from_a_text_file", "OPEN \"IN.TXT\" FOR INPUT AS #1: GET #1, 1, x%", 54},
    {"short_bytes_for_cvi", "x% = CVI(\"a\")", 5},
    {"mki_overflow", "a$ = MKI$(40000)", 6},
};

INSTANTIATE_TEST_SUITE_P(Basic, FileErrors, ::testing::ValuesIn(error_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(BasicFiles, NumbersAsBytesInBothFormats) {
    // Each string's bytes in hex, then the values read back.
    const auto result =
        run("DEF SEG = VARSEG(x)\n"
            "FOR k = 1 TO 6\n"
            "  READ v#: SELECT CASE k\n"
            "  CASE 1: b$ = MKI$(v#)\n  CASE 2: b$ = MKL$(v#)\n  CASE 3: b$ = MKS$(v#)\n"
            "  CASE 4: b$ = MKSMBF$(v#)\n  CASE 5: b$ = MKD$(v#)\n  CASE 6: b$ = MKDMBF$(v#)\n  END SELECT\n"
            "  FOR i = 1 TO LEN(b$): PRINT RIGHT$(\"0\" + HEX$(ASC(MID$(b$, i, 1))), 2);: NEXT: PRINT\n"
            "NEXT\n"
            "PRINT CVI(MKI$(-5)); CVL(MKL$(-123456)); CVS(MKS$(1.5)); CVD(MKD$(-2.25#));"
            " CVSMBF(MKSMBF$(10)); CVDMBF(MKDMBF$(-.5#)); CVSMBF(MKSMBF$(0))\n"
            "DATA -2, 65536, 1, 10, 1, -.5");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(),
              "FEFF\n00000100\n0000803F\n00002084\n000000000000F03F\n0000000000008080\n"
              "-5 -123456  1.5 -2.25  10 -.5  0");
}

// The bare name IN.TXT must land in NEW, which shows that CHDIR took effect.
TEST_F(BasicFiles, DirectoriesAreMadeChangedAndRemovedOnTheDrive) {
    const auto result =
        run("MKDIR \"NEW\"\nCHDIR \"NEW\"\nOPEN \"IN.TXT\" FOR OUTPUT AS #1: PRINT #1, \"in new\": CLOSE\n"
            "CHDIR \"\\\"\nMKDIR \"GONE\": RMDIR \"GONE\"");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(host_content("NEW/IN.TXT"), "in new\r\n");
    // CHDIR "\" came first, so GONE was made in the root, where this looks. Had MKDIR or RMDIR
    // failed, the untrapped error would have ended the run and stopped the test above.
    EXPECT_FALSE(fs::exists(root / "GONE"));
}

// An INPUT file is read ahead in blocks, yet FREAD must start at the fourth byte, so DOS's pointer
// has to stand where INPUT$ stopped when the CALL is made. LINE INPUT # must likewise not serve
// stale bytes from its block. b$ is given 5 characters beforehand because FREAD stores through its
// address and cannot lengthen it.
TEST_F(BasicFiles, FileattrGivesTheHandleTheLibrarysFreadReads) {
    const auto result =
        run("OPEN \"OUT.TXT\" FOR OUTPUT AS #1: PRINT #1, \"shared bytes\": CLOSE #1\n"
            "OPEN \"OUT.TXT\" FOR INPUT AS #2\n"
            "a$ = INPUT$(3, #2)\n"
            "h% = FILEATTR(2, 2): b$ = SPACE$(5)\n"
            "CALL FREAD(h%, SADD(b$), 5, got%, st%)\n"
            "LINE INPUT #2, c$\n"
            "PRINT a$; \"|\"; b$; \"|\"; c$; \"|\"; got%; st%");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    // One file pointer: FREAD goes on where INPUT$ stopped, LINE INPUT # after FREAD.
    EXPECT_EQ(screen(), "sha|red b|ytes| 5  0");
}

TEST_F(BasicFiles, AnUntrappedErrorNamesTheStatement) {
    const auto result = run("PRINT 1\nOPEN \"NONE.TXT\" FOR INPUT AS #1");
    EXPECT_EQ(result.status, RunStatus::runtime_error);
    EXPECT_NE(result.describe().find("T.BAS:2:1: File not found"), std::string::npos) << result.describe();
}

TEST_F(BasicFiles, NamesStayOnTheMappedDrives) {
    // ".." above a drive's root leads nowhere: DOS's "Path not found".
    const auto result =
        run("ON ERROR GOTO h\nOPEN \"..\\..\\ESCAPE.TXT\" FOR OUTPUT AS #1\nEND\nh: PRINT ERR: RESUME NEXT");
    // The error is trapped and RESUME NEXT reaches END, so the run ends normally with 76 shown
    // once.
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(), " 76");
    // The error number alone would not prove that no file was created, so the host's directories
    // are looked at too.
    EXPECT_FALSE(fs::exists(temp.path / "ESCAPE.TXT"));
    EXPECT_FALSE(fs::exists(temp.path.parent_path() / "ESCAPE.TXT"));
}

}  // namespace
