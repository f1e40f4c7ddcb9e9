// RUN (again, at a label, another file) and CHAIN on a temporary drive:
// what starts afresh, what passes on, and the errors of a missing or
// mismatched program.
#include <gtest/gtest.h>

#include "host/basic/program.hpp"
#include "host/basic/run/console.hpp"
#include "tests/basic/screen_text.hpp"
#include "tests/files/files_fixture.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

class BasicRunChain : public qbcall::testing::FilesTest {
protected:
    host::basic::RunResult result;
    std::string run(std::string_view source) {
        result = host::basic::run_source(caller, source, "T.BAS", {});
        return testing_support::screen_text(m);
    }
};

TEST_F(BasicRunChain, RunStartsAgainWithEveryVariableReset) {
    // The pass count lives outside the data segment, which RUN empties.
    EXPECT_EQ(
        run("DEF SEG = &H5000\nn = PEEK(0) + 1: POKE 0, n\nPRINT \"pass\"; n; x; s$\nx = 5: s$ = \"set\"\n"
            "DIM a(3): a(1) = 9: PRINT a(1)\nIF n < 3 THEN RUN\nPRINT \"done\""),
        "pass 1  0\n 9\npass 2  0\n 9\npass 3  0\n 9\ndone");
    EXPECT_EQ(result.status, RunStatus::ended) << result.describe();
}

TEST_F(BasicRunChain, RunAtALabelAndRunOfAFile) {
    host_file("NEXT.BAS", "PRINT \"next\"; x\nPRINT #1, \"gone\"\n");
    // RUN at a label resets the variables (n is 0 the second time) and DEF SEG too.
    EXPECT_EQ(run("DEF SEG = &H5000\nn = PEEK(1) + 1: POKE 1, n\nPRINT \"top\"\n"
                  "later: DEF SEG = &H5000: m = PEEK(1): PRINT \"later\"; m; n\n"
                  "IF m = 1 THEN POKE 1, 2: RUN later\n"
                  "IF m = 2 THEN OPEN \"F.TXT\" FOR OUTPUT AS #1: x = 4: RUN \"next\""),
              "top\nlater 1  1\nlater 2  0\nnext 0");
    // RUN closed the file: the next program's PRINT #1 has no file 1.
    EXPECT_EQ(result.status, RunStatus::runtime_error);
    EXPECT_EQ(result.describe(), "next.BAS:2:1: Bad file name or number (error 52)");
}

TEST_F(BasicRunChain, ChainErrorsAreQuickBasics) {
    host_file("NUMBER.BAS", "COMMON a%\nPRINT a%\n");
    host_file("BROKEN.BAS", "PRINT 1\nFOR i = 1 2\n");
    EXPECT_EQ(run("ON ERROR GOTO h\nCHAIN \"NONE\"\nEND\nh: PRINT ERR: RESUME NEXT"), " 53");
    EXPECT_EQ(run("CLS\nCOMMON s$\ns$ = \"text\"\nCHAIN \"NUMBER\""), "");
    EXPECT_EQ(result.status, RunStatus::runtime_error);
    EXPECT_EQ(result.code, 13);  // a string where the next program's COMMON has an INTEGER
    // The error of the next program's COMMON item the value does not fit.
    EXPECT_EQ(result.describe(), "NUMBER.BAS:1:8: Type mismatch (error 13)");
    run("CHAIN \"broken.bas\"");
    EXPECT_EQ(result.status, RunStatus::syntax_error);
    EXPECT_EQ(result.describe(), "broken.bas:2:11: Expected: TO");
    EXPECT_EQ(run("COMMON a(3): PRINT 1").empty(), true);
    EXPECT_EQ(result.status, RunStatus::syntax_error);
    EXPECT_EQ(result.describe(), "T.BAS:1:10: Expected: ) (COMMON names an array without its bounds)");
}

// Arrays, records and STRING * n pass by position like numbers: an array
// with its bounds and elements, a record as its bytes whatever its TYPE is
// called in the next program.
TEST_F(BasicRunChain, ChainPassesArraysRecordsAndFixedStrings) {
    host_file("NEXT.BAS",
              "TYPE Member\n label AS STRING * 8\n years AS INTEGER\nEND TYPE\n"
              "COMMON SHARED n() AS INTEGER, t$(), m AS Member, c AS STRING * 4\n"
              "COMMON q() AS Member, g#()\n"
              "PRINT LBOUND(n); UBOUND(n); n(2); n(5)\n"
              "PRINT t$(0, 0); UBOUND(t$, 2); t$(1, 2)\n"
              "PRINT m.label; m.years; \"[\"; c; \"]\"\n"
              "PRINT q(1).label; q(1).years; g#(3); UBOUND(g#)\n"
              "Show\nSUB Show: PRINT \"shared\"; n(5); t$(1, 2): END SUB\n");
    EXPECT_EQ(run("TYPE Person\n nm AS STRING * 8\n age AS INTEGER\nEND TYPE\n"
                  "COMMON SHARED a() AS INTEGER, b$(), who AS Person, code AS STRING * 4\n"
                  "COMMON p() AS Person, grid#()\n"
                  "DIM a(2 TO 5) AS INTEGER, b$(1, 2), p(1) AS Person, grid#(3)\n"
                  "a(2) = 20: a(5) = -5: b$(0, 0) = \"zero\": b$(1, 2) = \"last\"\n"
                  "who.nm = \"Ann\": who.age = 41: code = \"QB45x\"\n"
                  "p(1).nm = \"Bob\": p(1).age = 7: grid#(3) = 1.25\nCHAIN \"NEXT\""),
              " 2  5  20 -5\nzero 2 last\nAnn      41 [QB45]\nBob      7  1.25  3\nshared-5 last");
    EXPECT_EQ(result.status, RunStatus::ended) << result.describe();
}

TEST_F(BasicRunChain, AFileKeptOpenLeavesItsFieldBufferBehind) {
    // The first program's FIELD buffer lay where the next one keeps a# and
    // b#: a GET without a variable there must not write over them.
    host_file("NEXT.BAS", "a# = 1.5: b# = 2.5\nGET #1, 1\nPRINT a#; b#; LOC(1)\n");
    EXPECT_EQ(
        run("OPEN \"R.DAT\" FOR RANDOM AS #1 LEN = 8\nFIELD #1, 8 AS r$\nLSET r$ = \"abcdefgh\"\nPUT #1, 1\n"
            "CHAIN \"NEXT\""),
        " 1.5  2.5  1");
    EXPECT_EQ(result.status, RunStatus::ended) << result.describe();
}

TEST_F(BasicRunChain, CommonArraysAndRecordsMustAgreeInShape) {
    struct Row {
        const char* what;
        const char* sender;    // runs CHAIN "NEXT"
        const char* receiver;  // NEXT.BAS
        int error;             // the run's error in NEXT.BAS, 0 for none
        const char* screen;    // what NEXT.BAS shows when it runs to its end
    };
    const Row rows[] = {
        {"array for a scalar", "COMMON a%()\nDIM a%(3)", "COMMON a%\nPRINT a%", 13, ""},
        {"scalar for an array", "COMMON a%", "COMMON a%()\nPRINT 1", 13, ""},
        {"element types", "COMMON a%()\nDIM a%(3)", "COMMON a&()\nPRINT 1", 13, ""},
        {"fixed-string lengths", "COMMON s AS STRING * 4", "COMMON s AS STRING * 5\nPRINT 1", 13, ""},
        {"fixed for variable string", "COMMON s AS STRING * 4", "COMMON s$\nPRINT 1", 13, ""},
        {"record layouts", "TYPE R\n a AS INTEGER\nEND TYPE\nCOMMON r AS R",
         "TYPE R\n a AS LONG\nEND TYPE\nCOMMON r AS R\nPRINT 1", 13, ""},
        {"static array of another size", "COMMON a%()\nDIM a%(4)", "DIM a%(3)\nCOMMON a%()\nPRINT 1", 13, ""},
        {"static array of the same size", "COMMON a%()\nDIM a%(1 TO 4): a%(4) = 9",
         "DIM a%(3)\nCOMMON a%()\nPRINT a%(3)", 0, " 9"},
        {"an array never dimensioned", "COMMON a%()", "COMMON a%()\nDIM a%(2): a%(2) = 3: PRINT a%(2)", 0,
         " 3"},
        {"a passed array DIMmed again", "COMMON a%()\nDIM a%(2)", "COMMON a%()\nDIM a%(2)\nPRINT 1", 10, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        host_file("NEXT.BAS", row.receiver);
        const std::string screen = run(std::string("CLS\n") + row.sender + "\nCHAIN \"NEXT\"");
        if (row.error != 0) {
            EXPECT_EQ(result.status, RunStatus::runtime_error) << result.describe();
            EXPECT_EQ(result.code, row.error);
        } else {
            EXPECT_EQ(result.status, RunStatus::ended) << result.describe();
            EXPECT_EQ(screen, row.screen);
        }
    }
}

}  // namespace
