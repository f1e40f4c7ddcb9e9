// Text-mode programs written for QuickBASIC that stopped here on a form the
// language allows: each runs to its end and shows what QuickBASIC shows.
#include <gtest/gtest.h>

#include "host/basic/program.hpp"
#include "tests/basic/screen_text.hpp"
#include "tests/files/files_fixture.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

struct Case {
    const char* name;
    const char* source;
    const char* screen;
};

class TextPrograms : public qbcall::testing::FilesTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TextPrograms, RunAsInQuickBasic) {
    const auto result = host::basic::run_source(caller, GetParam().source, "T.BAS", {});
    ASSERT_EQ(result.status, RunStatus::ended) << result.describe();
    EXPECT_EQ(testing_support::screen_text(m), GetParam().screen);
}

const Case cases[] = {
    // AS ANY in a DECLARE accepts whatever type the SUB's own header gives.
    {"declare_as_any_takes_the_subs_type",
     "DECLARE SUB Show (x AS ANY, s AS ANY)\nCALL Show(3, \"a\")\n"
     "SUB Show (x AS INTEGER, s AS STRING)\nPRINT x; s\nEND SUB",
     " 3 a"},
    // CLOSE of a number that is not open closes nothing and goes on.
    {"close_of_a_number_not_open",
     "CLOSE #3\nOPEN \"A.TXT\" FOR OUTPUT AS #1\nCLOSE 1, 2\nCLOSE 1\nPRINT \"done\"", "done"},
    // RESTORE in a SUB names a label or line number of the module's DATA.
    {"restore_in_a_sub_names_a_module_label",
     "DECLARE SUB Again ()\nREAD a: CALL Again: READ b: PRINT a; b\nCALL Numbered: READ c: PRINT c\n"
     "Items:\nDATA 1, 2\n100 DATA 7\n"
     "SUB Again\nRESTORE Items\nEND SUB\nSUB Numbered\nRESTORE 100\nEND SUB",
     " 1  1\n 7"},
    // SCREEN with the mode left out keeps the mode and sets the pages.
    {"screen_without_a_mode_sets_the_pages",
     "SCREEN , , 1, 1\nPRINT \"page one\"\nSCREEN , , 0, 0\nPRINT \"page zero\"", "page zero"},
    // LEFT, RIGHT and MID without $ are names, as the key codes of many programs are.
    {"left_right_mid_are_names",
     "CONST LEFT = 75, RIGHT = 77\nmid = 3: up = LEFT + 1\nPRINT LEFT; RIGHT; mid; up; LEFT$(\"abc\", 1)",
     " 75  77  3  76 a"},
    // IF c THEN line: ELSE ...: the ':' before ELSE belongs to the IF.
    {"if_then_line_number_then_colon_else",
     "x = 1\nIF x = 2 THEN 20: ELSE PRINT \"else\"\nIF x = 1 THEN 20: ELSE PRINT \"no\"\n"
     "PRINT \"not here\"\n20 PRINT \"twenty\"",
     "else\ntwenty"},
    // STATIC a() AS t, then DIM a(1 TO n) in the procedure: one array kept between calls.
    {"static_array_declared_then_dimensioned",
     "TYPE Pt\n x AS INTEGER\nEND TYPE\nDECLARE SUB Fill (n AS INTEGER)\nCALL Fill(3)\n"
     "SUB Fill (n AS INTEGER)\nSTATIC a() AS Pt\nDIM a(1 TO n) AS Pt\nFOR i = 1 TO n: a(i).x = i * i: NEXT\n"
     "PRINT a(n).x; UBOUND(a)\nEND SUB",
     " 9  3"},
    // PRINT#1, WRITE#1, INPUT#1 and CLOSE#1, with no blank before the '#'.
    {"file_number_right_after_the_keyword",
     "OPEN \"B.TXT\" FOR OUTPUT AS #1\nPRINT#1, \"one\"; 2\nWRITE#1, \"three\", 4\nCLOSE#1\n"
     "OPEN \"B.TXT\" FOR INPUT AS #1\nLINE INPUT#1, a$\nINPUT#1, b$, c\nCLOSE#1\nPRINT a$; \"|\"; b$; c",
     "one 2 |three 4"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextPrograms, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
