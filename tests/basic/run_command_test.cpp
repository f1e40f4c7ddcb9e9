// The qbcall run command as a user meets it: exit status, final screen and
// messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/command_line.hpp"
#include "tests/scratch.hpp"

namespace {

using qbcall::test::qbcall;

// The stream is a temporary, closed at the end of its statement, so the whole program is on disk
// before the command opens it. The file name matters: the tests look for it in the error messages.
std::string write_program(const std::string& name, const std::string& text) {
    const auto path = qbcall::test::scratch_root() / name;
    std::ofstream(path) << text;
    return path.string();
}

TEST(BasicRunCommand, BatchRunShowsTheFinalScreenAsText) {
    const auto out = qbcall("run --text --keys \"Ann{Enter}\" " +
                            write_program("qbrun1.bas", "INPUT \"Who\"; n$\nPRINT \"Hi \"; n$\n"));
    EXPECT_EQ(out.status, 0);
    // Only the text before the first blank line is compared; what the command prints after that is
    // not pinned here.
    EXPECT_EQ(out.text.substr(0, out.text.find("\n\n")), "Who? Ann\nHi Ann");
}

TEST(BasicRunCommand, ErrorsGiveMessagesAndStatus) {
    // Column 11 is the 2: after FOR i = 1 the start value is complete and TO must follow.
    const auto syntax = qbcall("run --text " + write_program("qbrun2.bas", "PRINT 1\nFOR i = 1 2\n"));
    EXPECT_EQ(syntax.status, 1);
    EXPECT_NE(syntax.text.find("qbrun2.bas:2:11: Expected: TO"), std::string::npos) << syntax.text;
    const auto runtime = qbcall("run --text " + write_program("qbrun3.bas", "PRINT \"x\"\nPRINT 1 \\ 0\n"));
    EXPECT_EQ(runtime.status, 1);
    EXPECT_NE(runtime.text.find("qbrun3.bas:2:1: Division by zero (error 11)"), std::string::npos);
    // The screen leads the output, so the x printed before the fault comes ahead of the message.
    EXPECT_EQ(runtime.text.substr(0, 2), "x\n");
    const auto waiting = qbcall("run --text --keys \"\" " + write_program("qbrun4.bas", "INPUT a$\n"));
    EXPECT_EQ(waiting.status, 1);
    EXPECT_NE(waiting.text.find("scripted keys are used up"), std::string::npos) << waiting.text;
    // Polling on after the script is used up ends the run normally, saying so.
    const auto polling =
        qbcall("run --text --keys \"ab\" " +
               write_program("qbrun6.bas", "DO\n  k$ = INKEY$: IF k$ <> \"\" THEN PRINT k$;\nLOOP\n"));
    // INKEY$ does not wait as INPUT does, so running out of keys gives status 0 here and 1 above.
    EXPECT_EQ(polling.status, 0) << polling.text;
    EXPECT_EQ(polling.text.substr(0, 3), "ab\n") << polling.text;
    EXPECT_NE(polling.text.find("qbrun6.bas:2:"), std::string::npos) << polling.text;
    EXPECT_NE(polling.text.find("the key script is used up"), std::string::npos) << polling.text;
    const auto missing = qbcall("run --text /nonexistent/none.bas");
    EXPECT_EQ(missing.status, 2);
    // The program itself is valid, so status 2 comes from the unknown key name.
    const auto bad_keys = qbcall("run --keys \"{Nope}\" " + write_program("qbrun5.bas", "PRINT 1\n"));
    EXPECT_EQ(bad_keys.status, 2);
}

}  // namespace
