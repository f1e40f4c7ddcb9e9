/*
 * Runs the built command through a shell and looks for telling pieces in what it prints, errors
 * included.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs the built qbcall with arguments and returns what it printed.
std::string run_qbcall(const std::string& args, int* status = nullptr) {
    const std::string command = std::string(QBCALL_CLI_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = pclose(pipe);
    // This is the raw status from pclose, not the exit code, so it is good only for a comparison
    // with zero.
    if (status != nullptr) *status = rc;
    return out;
}

}  // namespace

TEST(QbcallCommand, RoutinesListsTheRegistry) {
    const std::string out = run_qbcall("routines");
    // The spaces are part of the match, so a change to the column widths of the listing fails
    // here.
    EXPECT_NE(out.find("MAKEWINDOW     10  WINDOW    window"), std::string::npos);
    EXPECT_NE(out.find("CLREOL          0  CLREOL    window"), std::string::npos);
    EXPECT_NE(out.find("QPRINT          3  QPRINT    screen    built"), std::string::npos);
    EXPECT_NE(out.find("128 routines"), std::string::npos);
}

TEST(QbcallCommand, DemonstrationAsPlainText) {
    const std::string out = run_qbcall("--text");
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // output begins.
    EXPECT_EQ(out.rfind("                qbcall - routines that QuickBASIC programs CALL\n", 0), 0u);
    EXPECT_NE(out.find("QPRINT writes characters only"), std::string::npos);
    // ESC [ opens terminal control sequences, and plain text must have none.
    EXPECT_EQ(out.find("\x1b["), std::string::npos);
}

TEST(QbcallCommand, BadOptionsAreNamed) {
    int status = 0;
    const std::string out = run_qbcall("--no-such-option", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("--no-such-option"), std::string::npos);
}
