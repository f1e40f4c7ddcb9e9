// Records (TYPE ... END TYPE) and fixed-length strings: their bytes in the
// data segment, field access, copies, parameters, and the files built on
// them (GET/PUT of records, FIELD, LSET, RSET).
#include <gtest/gtest.h>

#include "host/basic/program.hpp"
#include "host/key_script.hpp"
#include "tests/basic/read_file.hpp"
#include "tests/basic/screen_text.hpp"
#include "tests/files/files_fixture.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

// BASIC programs are run whole here, and the tests look at what they leave behind: the text on the
// screen, the bytes of a file, or the report of a refusal. BasicRecords supplies run and screen,
// and the parameterised classes derived from it each pair a table of small programs with one test
// body. Most bodies assert first that the program ended normally, so a failure shows the program's
// own report instead of a puzzling difference in output. The tables move from records and
// fixed-length strings to record files, FIELD buffers and CALL INTERRUPT.
class BasicRecords : public qbcall::testing::FilesTest {
protected:
    // The program may include the shipped qb.bi.
    host::basic::RunResult run(std::string_view source, std::string_view keys = {}) {
        // The script is installed before the program starts, so its keys are ready when the
        // program asks for one. Without an argument the script is parsed from an empty string.
        m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(host::parse_key_script(keys)));
        // "T.BAS" is the name the program goes by, and so the start of every position in the
        // reports expected below.
        return host::basic::run_source(
            caller, source, "T.BAS", [](const std::string& name) -> std::optional<std::string> {
                // Any other name counts as not found, so a program here can't depend on further
                // files.
                if (name != "qb.bi") return std::nullopt;
                // Built from the source directory given at compile time, so the tests don't depend
                // on the directory they are started from.
                return testing_support::read_file(std::filesystem::path(QBCALL_SOURCE_DIR) / "examples" /
                                                  name);
            });
    }
    // The screen's non-blank rows, joined by \n.
    std::string screen() { return testing_support::screen_text(m); }
};

struct Case {
    // Ends up in the test's name, so it has to be unique within its table and use letters, digits
    // and underscores.
    const char* name;
    const char* source;
    // The expected text with rows joined by \n. PRINT puts a blank or a minus sign before a number
    // and a blank after it, hence the leading and double blanks.
    const char* screen;
};

std::string case_name(const ::testing::TestParamInfo<Case>& i) {
    return i.param.name;
}

// Joins the file fixture with a parameter, which takes both bases because FilesTest is not
// parameterised itself. Two tables use it, the records and the fixed-length strings.
class Screens : public BasicRecords, public ::testing::WithParamInterface<Case> {};

TEST_P(Screens, AreQuickBasics) {
    const auto result = run(GetParam().source);
    // An assertion that stops the test: after an error the screen would hold just part of the
    // output, and the report says more.
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(), GetParam().screen);
}

// Two TYPEs most cases share: a nested record of every kind of field.
#define POINT_PERSON                                   \
    "TYPE Spot\n x AS INTEGER\n y AS LONG\nEND TYPE\n" \
    "TYPE Person\n nm AS STRING * 5\n age AS INTEGER\n at AS Spot\n w AS SINGLE\n d AS DOUBLE\nEND TYPE\n"

// The first case takes Person apart: 5 + 2 + 6 + 4 + 8 = 25 bytes, with age at 5, at.y at 5 + 2 +
// 2 = 9 and d at 17. The bytes it prints are "AB" with three blanks, then -2 as 254 255, two zeros
// for the untouched at.x, and &H10203 with its low byte first, 3 2 1 0. In the case with a STATIC
// record, k counts 1 then 2 while r starts from zero on each call; ASC(r.s) is 0 because fresh
// fixed strings hold zero bytes, not blanks.
const Case record_cases[] = {
    // 5 + 2 + (2 + 4) + 4 + 8: packed in order, no padding.
    {"layout_is_packed_in_order",
     POINT_PERSON "DIM p AS Person\n"
                  "PRINT LEN(p); LEN(p.nm); LEN(p.at); LEN(p.at.y); LEN(p.d)\n"
                  "PRINT VARPTR(p.age) - VARPTR(p); VARPTR(p.at.y) - VARPTR(p); VARPTR(p.d) - VARPTR(p)\n"
                  "p.nm = \"AB\": p.age = -2: p.at.y = &H10203\n"
                  "DEF SEG = VARSEG(p)\n"
                  "FOR i = 0 TO 12: PRINT PEEK(VARPTR(p) + i);: NEXT",
     " 25  5  6  4  8\n 5  9  17\n 65  66  32  32  32  254  255  0  0  3  2  1  0"},
    {"fields_of_array_elements_and_nested_records",
     POINT_PERSON "DIM a(1 TO 3) AS Person\n"
                  "FOR i = 1 TO 3: a(i).at.x = i * 10: a(i).nm = CHR$(64 + i): NEXT\n"
                  "a(2).at.y = a(3).at.x + a(1).at.x\n"
                  "PRINT a(1).nm; a(2).nm; a(3).nm; a(2).at.y; VARPTR(a(2)) - VARPTR(a(1))",
     "A    B    C     40  25"},
    {"whole_record_assignment_copies_the_bytes",
     POINT_PERSON "DIM p AS Person, q AS Person, a(2) AS Person\n"
                  "p.nm = \"Ann\": p.at.y = 7: p.d = 2.5\n"
                  "q = p: a(1) = q: p.nm = \"Bob\"\n"
                  "PRINT q.nm; a(1).nm; p.nm; a(1).at.y; a(1).d",
     "Ann  Ann  Bob   7  2.5"},
    {"records_are_parameters_by_reference",
     POINT_PERSON "DIM p AS Person, a(3) AS Person\n"
                  "p.age = 1: a(2).age = 5\n"
                  "Older p: CALL Older(a(2)): Move a(2).at\n"
                  "PRINT p.age; a(2).age; a(2).at.x; a(2).at.y\n"
                  "SUB Older (r AS Person)\n r.age = r.age + 10\nEND SUB\n"
                  "SUB Move (pt AS Spot)\n pt.x = -1: pt.y = 100000\nEND SUB",
     " 11  15 -1  100000"},
    {"record_arrays_passed_whole",
     "TYPE T\n v AS INTEGER\nEND TYPE\nDIM a(4) AS T\nFOR i = 0 TO 4: a(i).v = i * i: NEXT\n"
     "PRINT Total(a())\n"
     "FUNCTION Total (r() AS T)\n FOR i = LBOUND(r) TO UBOUND(r): t = t + r(i).v: NEXT\n Total = t\nEND "
     "FUNCTION",
     " 30"},
    {"swap_of_records_and_of_fields",
     POINT_PERSON "DIM p AS Person, q AS Person\n"
                  "p.nm = \"P\": q.nm = \"Q\": p.at.x = 1: q.at.x = 2\n"
                  "SWAP p, q: PRINT p.nm; q.nm; p.at.x; q.at.x\n"
                  "SWAP p.at.x, q.at.x: SWAP p.nm, q.nm: PRINT p.nm; q.nm; p.at.x; q.at.x",
     "Q    P     2  1\nP    Q     1  2"},
    {"records_local_to_a_procedure_start_at_zero",
     "TYPE T\n n AS INTEGER\n s AS STRING * 2\nEND TYPE\n"
     "Count: Count\n"
     "SUB Count\n DIM r AS T\n STATIC k AS T\n r.n = r.n + 1: k.n = k.n + 1\n"
     " PRINT r.n; k.n; ASC(r.s)\nEND SUB",
     " 1  1  0\n 1  2  0"},
    {"shared_records",
     "TYPE T\n n AS LONG\nEND TYPE\nDIM SHARED g AS T\nDIM m AS T\n"
     "g.n = 5: m.n = 7: Bump: PRINT g.n; m.n\n"
     "SUB Bump\n SHARED m AS T\n g.n = g.n * 2: m.n = m.n + 1\nEND SUB",
     " 10  8"},
    {"lengths_from_constants",
     "CONST wide = 3\nTYPE Box\n s AS STRING * wide\nEND TYPE\nDECLARE SUB Show (b AS Box)\n"
     "DIM b AS Box, t AS STRING * wide\nb.s = \"abcdef\": t = b.s: Show b: PRINT t; LEN(t)\n"
     "SUB Show (b AS Box)\n PRINT b.s; LEN(b)\nEND SUB",
     "abc 3\nabc 3"},
    {"sorting_records_by_swapping_elements",
     "TYPE P\n nm AS STRING * 3\n n AS INTEGER\nEND TYPE\nDIM a(3) AS P\n"
     "FOR i = 0 TO 3: READ a(i).nm, a(i).n: NEXT\n"
     "FOR i = 0 TO 2: FOR j = i + 1 TO 3\n IF a(j).n < a(i).n THEN SWAP a(i), a(j)\nNEXT j, i\n"
     "FOR i = 0 TO 3: PRINT a(i).nm; a(i).n;: NEXT\nDATA dd, 4, bb, 2, aa, 1, cc, 3",
     "aa  1 bb  2 cc  3 dd  4"},
    {"redim_and_erase_of_record_arrays",
     "TYPE P\n s AS STRING * 2\n n AS LONG\nEND TYPE\nn = 2\nREDIM a(n) AS P\n"
     "a(2).n = 9: a(2).s = \"xy\": PRINT a(2).s; a(2).n; UBOUND(a)\n"
     "REDIM a(5) AS P: PRINT ASC(a(2).s); a(2).n; UBOUND(a)\n"
     "DIM b(1) AS P: b(1).n = 3: ERASE b: PRINT b(1).n",
     "xy 9  2\n 0  0  5\n 0"},
    {"input_and_read_into_elements",
     "TYPE P\n nm AS STRING * 4\n n AS SINGLE\nEND TYPE\nDIM p AS P\nREAD p.nm, p.n\n"
     "PRINT \"[\"; p.nm; \"]\"; p.n\nDATA abcdefg, 2.5",
     "[abcd] 2.5"},
    {"records_in_far_arrays",
     // REDIM makes a dynamic array, in a far block of its own.
     "TYPE P\n s AS STRING * 3\n n AS INTEGER\nEND TYPE\nREDIM a(2) AS P\nDIM q AS P\n"
     "a(1).s = \"abcd\": a(1).n = 4: q = a(1): a(2) = q: SWAP a(0), a(2)\n"
     "CALL UPCASE(a(0).s): LSET a(1) = q: Bump a(0)\n"
     "PRINT a(0).s; a(0).n; a(1).s; VARSEG(a(0)) <> VARSEG(q); LEN(a(0))\n"
     "SUB Bump (r AS P)\n r.n = r.n + 1\nEND SUB",
     "ABC 5 abc-1  5"},
    {"elements_named_like_keywords",
     "TYPE Stamp\n date AS STRING * 8\n key AS INTEGER\n len AS INTEGER\nEND TYPE\nDIM s AS Stamp\n"
     "s.date = \"01-02-03\": s.key = 7: s.len = LEN(s.date)\nPRINT s.date; s.key; s.len",
     "01-02-03 7  8"},
    {"a_period_in_an_ordinary_name_is_still_a_name",
     "TYPE T\n n AS INTEGER\nEND TYPE\nDIM r AS T\nmy.count = 3: r.n = 4: PRINT my.count + r.n", " 7"},
};

// The prefix goes in front of the class name, so these cases and the FixedStrings ones stay apart
// even if two share a name.
INSTANTIATE_TEST_SUITE_P(Records, Screens, ::testing::ValuesIn(record_cases), case_name);

// An assigned text is padded with blanks or cut to the length, and those blanks count in
// comparisons: "ab" in four places is not equal to "ab". A fixed string passed to a STRING
// parameter travels as a copy that is stored back at the end; Change alters i, yet the text
// returns to a(1), the element chosen at the call. MID$ never lengthens its target: "abcdef"
// becomes "aXYZef" with three characters of "XYZW", and then just one "!" fits at position 6.
const Case fixed_string_cases[] = {
    {"assignment_pads_and_truncates",
     "DIM s AS STRING * 4, t AS STRING * 4\ns = \"ab\": t = \"abcdefg\"\n"
     "PRINT \"[\"; s; \"][\"; t; \"]\"; LEN(s); LEN(s + \"x\")",
     "[ab  ][abcd] 4  5"},
    {"arrays_of_fixed_strings",
     "DIM a(2) AS STRING * 3\nFOR i = 0 TO 2: a(i) = STRING$(i + 2, 65 + i): NEXT\n"
     "PRINT a(0); \"|\"; a(1); \"|\"; a(2); \"|\"; VARPTR(a(2)) - VARPTR(a(0))",
     "AA |BBB|CCC| 6"},
    {"fixed_in_procedures_static_and_shared",
     "DIM SHARED g AS STRING * 3\ng = \"g\"\nShow: Show\n"
     "SUB Show\n STATIC k AS STRING * 2\n DIM l AS STRING * 2\n"
     " PRINT \"[\"; g; ASC(k); ASC(l); \"]\": k = \"k\": l = \"l\"\nEND SUB",
     // k keeps its text between calls, l starts again as zero bytes.
     "[g   0  0 ]\n[g   107  0 ]"},
    {"string_parameter_gets_a_copy_that_comes_back",
     "DIM s AS STRING * 6\ns = \"abc\"\nGrow s: PRINT \"[\"; s; \"]\"\nShrink s: PRINT \"[\"; s; \"]\"\n"
     "SUB Grow (t AS STRING)\n PRINT LEN(t);\n t = t + \"-more-than-six\"\nEND SUB\n"
     "SUB Shrink (t$)\n t$ = \"z\"\nEND SUB",
     " 6 [abc   ]\n[z     ]"},
    {"the_copy_goes_back_where_the_argument_was",
     "DIM SHARED i\nDIM a(2) AS STRING * 2\ni = 1: Change a(i)\nPRINT \"[\"; a(1); \"][\"; a(2); \"]\"\n"
     "SUB Change (t AS STRING)\n i = 2: t = \"ok\"\nEND SUB",
     "[ok][  ]"},
    {"a_library_routine_sees_a_variable_length_copy",
     "DIM s AS STRING * 5\ns = \"mixed\"\nCALL UPCASE(s)\nDIM r AS STRING * 3\nr = \"abc\"\n"
     "TYPE T\n f AS STRING * 4\nEND TYPE\nDIM x AS T\nx.f = \"ab\"\nCALL UPCASE(x.f)\n"
     "PRINT s; \"|\"; x.f; \"|\"",
     "MIXED|AB  |"},
    {"mid_assignment_in_place",
     "DIM s AS STRING * 6\ns = \"abcdef\"\nMID$(s, 2, 3) = \"XYZW\"\nMID$(s, 6) = \"!!\"\nPRINT s", "aXYZe!"},
    {"comparisons_and_functions_see_the_blanks",
     "DIM s AS STRING * 4\ns = \"ab\"\nPRINT s = \"ab\"; s = \"ab  \"; RTRIM$(s) = \"ab\"; INSTR(s, \" \")",
     " 0 -1 -1  3"},
};

INSTANTIATE_TEST_SUITE_P(FixedStrings, Screens, ::testing::ValuesIn(fixed_string_cases), case_name);

struct ErrorCase {
    const char* name;
    const char* source;
    // The whole report: file, line, column and message. Comparing all of it means a message that
    // moves to another token fails too.
    const char* report;
};

// Shared by the record refusals and, further on, by those of CALL INTERRUPT.
class Refused : public BasicRecords, public ::testing::WithParamInterface<ErrorCase> {};

// The status has to be syntax_error: the program is turned down as a whole, and the complete text
// of the report is compared.
TEST_P(Refused, BeforeTheRun) {
    const auto result = run(GetParam().source);
    EXPECT_EQ(result.status, RunStatus::syntax_error);
    EXPECT_EQ(result.describe(), GetParam().report);
}

#define T_U "TYPE T\n n AS INTEGER\nEND TYPE\nTYPE U\n n AS INTEGER\nEND TYPE\n"

const ErrorCase refused_cases[] = {
    {"record_in_arithmetic", T_U "DIM r AS T\nx = r + 1", "T.BAS:8:7: Type mismatch"},
    {"record_printed", T_U "DIM r AS T\nPRINT r", "T.BAS:8:7: Type mismatch"},
    {"record_of_another_type", T_U "DIM r AS T, u AS U\nr = u", "T.BAS:8:1: Type mismatch"},
    {"record_given_a_number", T_U "DIM r AS T\nr = 1", "T.BAS:8:1: Type mismatch"},
    {"record_parameter_of_another_type", T_U "DIM u AS U\nS u\nSUB S (r AS T)\nEND SUB",
     "T.BAS:8:1: Parameter type mismatch"},
    {"declare_names_another_type_than_the_header", T_U "DECLARE SUB S (r AS T)\nSUB S (r AS U)\nEND SUB",
     "T.BAS:8:5: Parameter type mismatch"},
    {"element_not_in_the_type", T_U "DIM r AS T\nr.m = 1", "T.BAS:8:1: Element not defined"},
    {"string_element_without_length", "TYPE T\n s AS STRING\nEND TYPE",
     "T.BAS:2:2: Expected: STRING * length (a TYPE holds fixed-length strings)"},
    {"type_without_end", "TYPE T\n n AS INTEGER\n", "T.BAS:1:6: TYPE without END TYPE"},
    {"type_defined_twice", T_U "TYPE T\n m AS LONG\nEND TYPE", "T.BAS:7:6: Duplicate definition"},
    {"element_named_twice", "TYPE T\n n AS INTEGER\n n AS LONG\nEND TYPE", "T.BAS:3:2: Duplicate definition"},
    {"unknown_type_name", "DIM r AS Nothing",
     "T.BAS:1:10: Expected: INTEGER, LONG, SINGLE, DOUBLE, STRING or a TYPE name"},
    {"fixed_length_zero", "DIM s AS STRING * 0", "T.BAS:1:19: Expected: a length from 1 to 32767"},
    {"fixed_length_parameter", "SUB S (t AS STRING * 4)\nEND SUB",
     "T.BAS:1:8: Fixed-length string parameters are not allowed: use AS STRING"},
    {"record_element_as_for_counter", T_U "DIM r AS T\nFOR r.n = 1 TO 2: NEXT",
     "T.BAS:8:5: Expected: variable"},
    {"type_used_before_its_block", "DIM r AS T\nTYPE T\n n AS INTEGER\nEND TYPE",
     "T.BAS:1:10: TYPE T is used before its TYPE block at line 2: move the block above its first use"},
    // QuickBASIC wants a TYPE's block before any DECLARE or SUB that names it
    // (its own DECLAREs say AS ANY there): refused, saying where the block is.
    {"declare_before_the_type", "DECLARE SUB S (r AS T)\nPRINT 1\nTYPE T\n n AS INTEGER\nEND TYPE",
     "T.BAS:1:21: TYPE T is named before its TYPE block at line 3: a TYPE block must come before the "
     "DECLARE, SUB or FUNCTION that names it (or the parameter says AS ANY)"},
    {"sub_before_the_type", "SUB S (a, r() AS T)\nEND SUB\nTYPE T\n n AS INTEGER\nEND TYPE",
     "T.BAS:1:18: TYPE T is named before its TYPE block at line 3: a TYPE block must come before the "
     "DECLARE, SUB or FUNCTION that names it (or the parameter says AS ANY)"},
    {"declare_of_a_type_in_no_block", "DECLARE FUNCTION F% (r AS Nothing)\nTYPE T\n n AS INTEGER\nEND TYPE",
     "T.BAS:1:27: Expected: INTEGER, LONG, SINGLE, DOUBLE, STRING or a TYPE name (the program has no TYPE "
     "NOTHING)"},
    {"type_inside_itself", "TYPE T\n n AS T\nEND TYPE", "T.BAS:2:7: TYPE T cannot hold itself"},
    {"sadd_of_a_fixed_string", "DIM s AS STRING * 3\nPRINT SADD(s)", "T.BAS:2:7: Type mismatch"},
};

INSTANTIATE_TEST_SUITE_P(Records, Refused, ::testing::ValuesIn(refused_cases),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) {
                             return std::string(i.param.name);
                         });

// A library routine is handed segment and offset, as for any other memory, so this works only
// while a record's fields lie together in the data segment at the address VARPTR gives.
TEST_F(BasicRecords, LibraryRoutinesSeeTheRecordsBytes) {
    // BLOCKMOVE copies one record's bytes onto another's as any memory.
    const auto result = run(POINT_PERSON
                            "DIM p AS Person, q AS Person\np.nm = \"Zed\": p.at.y = -5: p.d = 1 / 3#\n"
                            "CALL BLOCKMOVE(VARSEG(p), VARPTR(p), VARSEG(q), VARPTR(q), LEN(p), 0)\n"
                            "PRINT q.nm; q.at.y; q.d");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    // All three kinds of field arrive: text with its padding, a negative LONG and a DOUBLE. The #
    // in 1 / 3# makes the division double precision, hence the sixteen digits.
    EXPECT_EQ(screen(), "Zed  -5  .3333333333333333");
}

// ---- files of records -------------------------------------------------------

struct FileCase {
    const char* name;
    // Each program closes its file before it ends, or never writes to it, so the bytes compared
    // are the finished ones.
    const char* source;  // leaves OUT.DAT
    // A view with a length, because many of these files contain zero bytes, at which a plain C
    // string would appear to end.
    std::string_view bytes;
    // Left empty by the cases that print nothing; their screen must then be blank.
    const char* screen = "";
};

class RecordFiles : public BasicRecords, public ::testing::WithParamInterface<FileCase> {};

TEST_P(RecordFiles, HoldTheBytes) {
    const auto result = run(GetParam().source);
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    // Compared over the full length, so a file with surplus bytes at the end fails as well.
    EXPECT_EQ(host_content("OUT.DAT"), GetParam().bytes);
    EXPECT_EQ(screen(), GetParam().screen);
}

// R takes 2 + 3 = 5 bytes, the figure behind the LEN = 5, 4 and 8 in the cases that use it. The
// second variable, q, receives what GET reads, so a value left over in r can't pass for a
// successful read.
#define REC "TYPE R\n n AS INTEGER\n s AS STRING * 3\nEND TYPE\nDIM r AS R, q AS R\n"

using namespace std::string_view_literals;

// 258 is 1 * 256 + 2 and is stored as 02 01. The literals are split after such bytes because a hex
// escape would swallow a following "a" or "b" as another digit. In the binary case PUT at byte 3
// leaves two zero bytes before the record, and GET at byte 2 reads 00 42, which is &H4200 or
// 16896. With computed widths, w = 2 makes fields of 2 and 4 - 2 = 2 characters, so record 2 is
// "22" followed by " z".
const FileCase file_cases[] = {
    {"put_writes_the_records_bytes",
     REC "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = LEN(r)\n"
         "r.n = 258: r.s = \"ab\": PUT #1, 1, r\nr.n = -1: r.s = \"wxyz\": PUT #1, , r\nCLOSE",
     "\x02\x01"
     "ab \xff\xff"
     "wxy"sv},
    {"a_shorter_record_is_padded_with_zeros",
     REC "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 8\nr.n = 1: r.s = \"abc\": PUT #1, 1, r: CLOSE",
     "\x01\x00"
     "abc\x00\x00\x00"sv},
    {"get_reads_a_record_back",
     REC "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 5\n"
         "FOR i = 1 TO 3: r.n = i * 100: r.s = STR$(i): PUT #1, i, r: NEXT\n"
         "GET #1, 2, q: PRINT q.n; \"[\"; q.s; \"]\": GET #1, , q: PRINT q.n; LOC(1): CLOSE",
     "\x64\x00 1 \xc8\x00 2 \x2c\x01 3 "sv, " 200 [ 2 ]\n 300  3"},
    {"fixed_strings_move_without_a_length",
     "DIM s AS STRING * 4\nOPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 4\ns = \"hi\": PUT #1, 1, s\n"
     "s = \"\": GET #1, 1, s: PRINT \"[\"; s; \"]\": CLOSE",
     "hi  "sv, "[hi  ]"},
    {"binary_files_take_records_at_a_byte",
     REC "OPEN \"OUT.DAT\" FOR BINARY AS #1\nr.n = &H4142: r.s = \"xyz\": PUT #1, 3, r\n"
         "GET #1, 2, q: PRINT q.n: CLOSE",
     "\x00\x00\x42\x41xyz"sv, " 16896"},
    {"field_lset_rset_and_put",
     "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 9\nFIELD #1, 4 AS a$, 3 AS b$, 2 AS n$\n"
     "LSET a$ = \"ab\": RSET b$ = \"c\": LSET n$ = MKI$(-2): PUT #1, 1\n"
     "LSET a$ = \"toolong\": RSET b$ = \"wxyz\": PUT #1\n"
     "PRINT \"[\"; a$; \"][\"; b$; \"]\"; LEN(a$); CVI(n$): CLOSE",
     "ab    c\xfe\xff"
     "toolwxy\xfe\xff"sv,
     "[tool][wxy] 4 -2"},
    {"get_fills_the_field_variables",
     REC "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 5\n"
         "r.n = 7: r.s = \"one\": PUT #1, 1, r: r.n = 8: r.s = \"two\": PUT #1, 2, r\n"
         "FIELD #1, 2 AS n$, 3 AS s$\nGET #1, 2: PRINT CVI(n$); s$\nGET #1, 1: PRINT CVI(n$); s$: CLOSE",
     "\x07\x00one\x08\x00two"sv, " 8 two\n 7 one"},
    {"an_assigned_field_variable_leaves_the_buffer",
     "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 3\nFIELD #1, 3 AS f$\nLSET f$ = \"abc\"\n"
     "f$ = \"zz\": PUT #1, 1: PRINT f$: CLOSE",
     "abc"sv, "zz"},
    {"two_fields_of_one_file_share_its_record",
     "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 4\nFIELD #1, 4 AS all$\nLSET all$ = \"wxyz\"\n"
     "FIELD #1, 2 AS h$, 2 AS t$\nPRINT h$; \"|\"; t$\nRSET t$ = \"!\": PUT #1, 1: CLOSE",
     "wx !"sv, "wx|yz"},
    {"computed_field_widths",
     "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 9\nn = 3: FIELD #1, n AS a$, (n * 2) AS b$\n"
     "LSET a$ = \"abc\": RSET b$ = \"xy\": PUT #1, 1\nPRINT LEN(a$); LEN(b$); \"[\"; b$; \"]\": CLOSE",
     "abc    xy"sv, " 3  6 [    xy]"},
    {"computed_fields_run_again_with_new_widths",
     "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 4\n"
     "FOR w = 1 TO 3: FIELD #1, w AS a$, (4 - w) AS b$: LSET a$ = STRING$(4, 48 + w): RSET b$ = \"z\"\n"
     "PUT #1, w: PRINT a$; \"|\"; b$; \"|\";: NEXT: CLOSE",
     "1  z22 z333z"sv, "1|  z|22| z|333|z|"},
    // Each run of the statement keeps its block (records of one length, or
    // a block given back when a longer record needs a new one): 200 OPENs
    // of kilobyte records would fill the data segment otherwise.
    {"computed_field_buffers_are_reused",
     "FOR i = 1 TO 200: OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 1000 + (i MOD 2)\n"
     "n = 500: FIELD #1, n AS a$, n AS b$: CLOSE #1: NEXT: PRINT \"ok\"; LEN(b$)",
     ""sv, "ok 500"},
    {"lset_of_records_and_of_plain_strings",
     REC "TYPE W\n n AS INTEGER\n s AS STRING * 6\nEND TYPE\nDIM w AS W\n"
         "r.n = 5: r.s = \"abc\": LSET w = r: PRINT w.n; \"[\"; w.s; \"]\"\n"
         "w.s = \"123456\": LSET r = w: PRINT r.n; \"[\"; r.s; \"]\"\n"
         "x$ = \"12345\": LSET x$ = \"ab\": y$ = \"12345\": RSET y$ = \"ab\": PRINT x$; \"|\"; y$; \"|\"\n"
         "OPEN \"OUT.DAT\" FOR BINARY AS #1: PUT #1, 1, w: CLOSE",
     "\x05\x00"
     "123456"sv,
     " 5 [abc   ]\n 5 [123]\nab   |   ab|"},
};

// Sets Basic before the class name; the trapped errors further on use the same prefix, with their
// own class keeping the names apart.
INSTANTIATE_TEST_SUITE_P(Basic, RecordFiles, ::testing::ValuesIn(file_cases),
                         [](const ::testing::TestParamInfo<FileCase>& i) {
                             return std::string(i.param.name);
                         });

struct TrapCase {
    const char* name;
    // One or more statements that raise a single error; the test adds the lines that trap it.
    const char* source;  // the error is trapped and its number printed
    // The number ERR has in the handler.
    int err;
};

class RecordFileErrors : public BasicRecords, public ::testing::WithParamInterface<TrapCase> {};

// Puts each source between an ON ERROR line and a handler. The trap is set first so that an error
// in OPEN would be caught too, and END stands before h: so that a program without an error doesn't
// run into the handler.
TEST_P(RecordFileErrors, AreQuickBasicsNumbers) {
    const auto result =
        run(std::string("ON ERROR GOTO h\n") + GetParam().source + "\nEND\nh: PRINT ERR: RESUME NEXT");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    // One number and nothing else: a blank screen means no error was raised. The blank in front is
    // PRINT's place for the sign.
    EXPECT_EQ(screen(), " " + std::to_string(GetParam().err));
}

// 59 is Bad record length: R's 5 bytes don't fit a LEN of 4. 50 is FIELD overflow: 3 + 2 = 5
// exceeds 4, and the computed widths, n = 3 and n - 1 = 2, come to the same sum at run time. 54 is
// Bad file mode, for FIELD on a file not opened FOR RANDOM and for a binary PUT without a
// variable. A negative width is 5, Illegal function call.
const TrapCase trap_cases[] = {
    {"record_longer_than_len", REC "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 4\nPUT #1, 1, r", 59},
    {"get_of_a_record_longer_than_len", REC "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 4\nGET #1, 1, r", 59},
    {"fields_wider_than_the_record", "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 4\nFIELD #1, 3 AS a$, 2 AS b$",
     50},
    {"field_of_a_sequential_file", "OPEN \"OUT.DAT\" FOR OUTPUT AS #1\nFIELD #1, 3 AS a$", 54},
    {"computed_fields_wider_than_the_record",
     "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 4\nn = 3: FIELD #1, n AS a$, (n - 1) AS b$", 50},
    {"a_negative_computed_width", "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 4\nn = -1: FIELD #1, n AS a$", 5},
    {"computed_field_of_a_binary_file", "OPEN \"OUT.DAT\" FOR BINARY AS #1\nn = 2: FIELD #1, n AS a$", 54},
    {"put_without_a_variable_in_binary", "OPEN \"OUT.DAT\" FOR BINARY AS #1\nPUT #1, 1", 54},
};

INSTANTIATE_TEST_SUITE_P(Basic, RecordFileErrors, ::testing::ValuesIn(trap_cases),
                         [](const ::testing::TestParamInfo<TrapCase>& i) {
                             return std::string(i.param.name);
                         });

// ---- CALL INTERRUPT ---------------------------------------------------------------

TEST_F(BasicRecords, InterruptReachesTheBiosVideoAndKeyboardServices) {
    // The service number goes in the high byte of ax: &HF00 asks INT 10h for the video mode, and 0
    // asks INT 16h to wait for a key, which the script "q" supplies. One record serves as both
    // input and output, so the registers returned replace those sent. Dividing by 256 takes the
    // high byte and AND 255 the low one.
    const auto result =
        run("'$INCLUDE: 'qb.bi'\nDIM r AS RegType\n"
            "r.ax = &HF00: CALL INTERRUPT(&H10, r, r)\n"
            "PRINT r.ax AND 255; r.ax \\ 256; r.bx \\ 256\n"
            "r.ax = 0: INTERRUPT &H16, r, r\n"
            "PRINT CHR$(r.ax AND 255); r.ax \\ 256; r.flags AND 1",
            "q");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    // Mode 3 with 80 columns on page 0; the key q with its scan code 10h.
    EXPECT_EQ(screen(), " 3  80  0\nq 16  0");
}

TEST_F(BasicRecords, InterruptxMakesDosCallsWhoseFilesTheLibraryReads) {
    // Goes through DOS by hand: 3Ch creates the file, 40h writes, 3Eh closes, 3Dh opens. DOS wants
    // names that end in a zero byte, hence the CHR$(0). A segment of -1 asks INTERRUPTX to use the
    // current data segment. The handle from the second open goes to FREAD, so the library routine
    // and the interrupt must share one table of handles. Bit 0 of the flags is carry, DOS's sign
    // of failure.
    const auto result =
        run("'$INCLUDE: 'qb.bi'\nDIM r AS RegTypeX, o AS RegTypeX\n"
            "f$ = \"MADE.TXT\" + CHR$(0): t$ = \"by DOS\"\n"
            "r.ax = &H3C00: r.cx = 0: r.dx = SADD(f$): r.ds = VARSEG(f$): r.es = -1\n"
            "CALL INTERRUPTX(&H21, r, o): h% = o.ax: PRINT o.flags AND 1; o.ds = VARSEG(f$)\n"
            "r.ax = &H4000: r.bx = h%: r.cx = LEN(t$): r.dx = SADD(t$): r.ds = -1\n"
            "CALL INTERRUPTX(&H21, r, o): PRINT o.ax\n"
            "r.ax = &H3E00: r.bx = h%: CALL INTERRUPTX(&H21, r, o)\n"
            "r.ax = &H3D00: r.dx = SADD(f$): CALL INTERRUPTX(&H21, r, o): h% = o.ax\n"
            "b$ = SPACE$(6): CALL FREAD(h%, SADD(b$), 6, got%, st%): PRINT b$; got%\n"
            "r.ax = &H3E00: r.bx = h%: CALL INTERRUPTX(&H21, r, o)\n"
            "g$ = \"NONE.TXT\" + CHR$(0): r.ax = &H3D00: r.dx = SADD(g$): CALL INTERRUPTX(&H21, r, o)\n"
            "PRINT o.flags AND 1; o.ax");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    // Seen from the host's side the file has exactly the six characters, without the zero byte
    // that ended its name.
    EXPECT_EQ(host_content("MADE.TXT"), "by DOS");
    // Created (carry clear), 6 bytes written, read back by FREAD; a missing
    // file sets carry with DOS's error 2.
    EXPECT_EQ(screen(), " 0 -1\n 6\nby DOS 6\n 1  2");
    // Both successful opens were paired with a close, and the failed one must not leave a handle
    // behind.
    EXPECT_EQ(open_handles(), 0);
}

// REDIM puts the arrays in blocks outside the data segment, so an offset alone won't find an
// element. The interrupt and both file statements have to use the element's segment as well.
TEST_F(BasicRecords, RecordsOfFarArraysGoToFilesAndInterrupts) {
    // RegType is eight integers, so LEN = 16 holds one record exactly. The result goes into b(2),
    // out to the file and back into r(0), and the two comparisons print -1, BASIC's true.
    const auto result =
        run("'$INCLUDE: 'qb.bi'\nREDIM r(1) AS RegType, b(2) AS RegType\n"
            "r(1).ax = &HF00: CALL INTERRUPT(&H10, r(1), b(2)): PRINT b(2).ax \\ 256\n"
            "OPEN \"OUT.DAT\" FOR RANDOM AS #1 LEN = 16: PUT #1, 1, b(2)\n"
            "GET #1, 1, r(0): CLOSE: PRINT r(0).ax = b(2).ax; r(0).flags = b(2).flags");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(screen(), " 80\n-1 -1");
    // ax came back as 80 columns in the high byte and mode 3 in the low one, &H5003, and is stored
    // low byte first. Only these two bytes are compared because the test sets no expectation for
    // the other registers.
    EXPECT_EQ(host_content("OUT.DAT").substr(0, 2), "\x03\x50");
}

TEST_F(BasicRecords, AProgramsOwnInterruptSubWins) {
    // The program's R is a single integer, far smaller than a register record, so the call is
    // accepted only if it is matched against the program's own SUB and not the library's routine.
    const auto result =
        run("TYPE R\n n AS INTEGER\nEND TYPE\nDIM a AS R\nCALL INTERRUPT(1, a, a)\n"
            "SUB INTERRUPT (n, x AS R, y AS R)\n PRINT \"mine\"; n\nEND SUB");
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    // "mine" shows which routine ran, and the 1 shows that its first argument arrived.
    EXPECT_EQ(screen(), "mine 1");
}

const ErrorCase interrupt_refused[] = {
    {"registers_not_a_record", "DIM r(8) AS INTEGER\nCALL INTERRUPT(&H10, r(0), r(0))",
     "T.BAS:2:6: Parameter type mismatch: RegType records expected"},
    {"record_too_small_for_interruptx", "'$INCLUDE: 'qb.bi'\nDIM r AS RegType\nCALL INTERRUPTX(&H21, r, r)",
     "T.BAS:3:6: Parameter type mismatch: RegTypeX records expected"},
    {"three_arguments", "'$INCLUDE: 'qb.bi'\nDIM r AS RegType\nCALL INTERRUPT(&H10, r)",
     "T.BAS:3:6: Argument-count mismatch"},
};

// Runs these through the same body as the record refusals, so they too have to be turned down
// before the program starts.
INSTANTIATE_TEST_SUITE_P(Interrupt, Refused, ::testing::ValuesIn(interrupt_refused),
                         [](const ::testing::TestParamInfo<ErrorCase>& i) {
                             return std::string(i.param.name);
                         });

// 256 is the first number past the last vector. Unlike the refusals above, this one comes from the
// running program, so the report ends with the error number that a handler would find in ERR.
TEST_F(BasicRecords, AVectorOutside0To255IsAnIllegalFunctionCall) {
    const auto result = run("'$INCLUDE: 'qb.bi'\nDIM r AS RegType\nCALL INTERRUPT(256, r, r)");
    EXPECT_EQ(result.describe(), "T.BAS:3:6: Illegal function call (error 5)");
}

}  // namespace
