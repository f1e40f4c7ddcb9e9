// RUN (again, at a label, another file) and CHAIN on a temporary drive:
// what starts afresh, what passes on, and the errors of a missing or
// mismatched program.
#include <gtest/gtest.h>

#include "host/basic/console.hpp"
#include "host/basic/program.hpp"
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
    EXPECT_EQ(run("DEF SEG = &H5000\nn = PEEK(0) + 1: POKE 0, n\nPRINT \"pass\"; n; x; s$\nx = 5: s$ = \"set\"\n"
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
    run("CHAIN \"broken.bas\"");
    EXPECT_EQ(result.status, RunStatus::syntax_error);
    EXPECT_EQ(result.describe(), "broken.bas:2:11: Expected: TO");
    EXPECT_EQ(run("COMMON a(): PRINT 1").empty(), true);
    EXPECT_EQ(result.status, RunStatus::syntax_error);
}

}  // namespace
