// SHELL: the machine's command interpreter run from a program, the programs
// it runs on the drives and what the caller keeps meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/machine.hpp"
#include "tests/basic/run_with_keys.hpp"
#include "tests/scratch.hpp"

using namespace qbcall;

namespace {

namespace fs = std::filesystem;

// Each test gets a directory named after it, with drive C one level below in drive, so that a test
// can also place files beside the drive, outside its root. Tests put programs and data there with
// file, execute BASIC source with run and read back what was written with content. base must stay
// declared before dir, which is initialised from it.
class BasicShell : public ::testing::Test {
protected:
    fs::path base = test::scratch_root() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::path dir = base / "drive";
    void SetUp() override { fs::create_directories(dir); }
    // Binary mode keeps the \r\n of the test data as written on every host.
    void file(const fs::path& rel, std::string_view content) {
        std::ofstream(dir / rel, std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string, so a missing file and an empty one
    // look the same to the caller.
    std::string content(const fs::path& rel) {
        std::ifstream in(dir / rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The screen, and the fault that ended the run if it did not end well.
    std::string run(std::string_view source, std::string_view keys = {}) {
        // Every call builds a new machine, so variables, environment and clock start afresh; only
        // the files in dir carry over from one run to the next.
        machine::MachineConfig c;
        c.drives = {{'C', dir.string(), ""}};
        machine::Machine m(c);
        const auto r = testing_support::run_with_keys(m, source, keys);
        // A run that ends normally adds nothing, so comparing the whole string also checks that no
        // fault ended the program.
        return r.screen() +
               (r.result.status == host::basic::RunStatus::ended ? "" : "\n" + r.result.describe());
    }
};

TEST_F(BasicShell, CommandsWithRedirectionAreSeenByTheProgram) {
    file("A.TXT", "alpha\r\n");
    file("B.TXT", "beta\r\n");
    file("C.DAT", "not listed\r\n");
    const std::string out =
        run("SHELL \"dir *.txt /b > list.tmp\"\n"
            "SHELL \"DIR *.TXT > LIST2.TMP\"\n"
            "SHELL \"echo one line>>log.txt\"\n"
            "SHELL \"ECHO two lines >> LOG.TXT\"\n"
            "OPEN \"LIST2.TMP\" FOR INPUT AS #1\n"
            "DO UNTIL EOF(1): LINE INPUT #1, l$\n"
            "  IF INSTR(l$, \"TXT\") THEN n = n + 1\n"
            "LOOP: CLOSE #1\n"
            "PRINT \"listed\"; n\n"
            "SHELL \"type log.txt\"\n"
            "f$ = \"B.TXT\": SHELL \"TYPE \" + f$\n"
            "PRINT \"back\"\n");
    // The listing was made before LOG.TXT existed, so it counts A.TXT and B.TXT only; moving the
    // DIR below the ECHO lines would give 3.
    EXPECT_EQ(out,
              "listed 2\n"
              "one line\n"
              "two lines\n"
              "beta\n"
              "back");
    // The blank before >> belongs to the echoed text, so the second line ends in a space and the
    // first does not. The screen rows above do not show that difference.
    EXPECT_EQ(content("LOG.TXT"), "one line\r\ntwo lines \r\n");
    EXPECT_NE(content("LIST2.TMP").find(" Directory of C:\\"), std::string::npos);
}

TEST_F(BasicShell, AProgramRunsWithItsOwnVariablesAndTheCallerKeepsItsOwn) {
    file("CHILD.BAS",
         "DIM a(3)\n"
         "a(1) = 111: x = 42: s$ = \"child's \" + COMMAND$\n"
         "OPEN \"CHILD.OUT\" FOR OUTPUT AS #1: PRINT #1, s$; x: CLOSE #1\n"
         "PRINT \"in child:\"; x; s$\n"
         "ENVIRON \"FROM=child\"\n");
    // The caller holds LOG.TXT open as #1 while the child opens and closes its own #1. The later
    // PRINT #1 works only if file numbers are kept apart per program.
    const std::string out =
        run("DIM a(3): a(1) = 7\n"
            "x = 5: s$ = \"caller's\": t$ = STRING$(30, \"t\")\n"
            "OPEN \"LOG.TXT\" FOR OUTPUT AS #1\n"
            "PRINT #1, \"before\"\n"
            "SHELL \"child.bas one two\"\n"
            "SHELL \"CHILD\"\n"
            "PRINT #1, \"after\": CLOSE #1\n"
            "PRINT x; s$; a(1); LEN(t$); \"[\"; ENVIRON$(\"FROM\"); \"]\"\n");
    // COMMAND$ arrives in capitals, and is empty for the second call. The empty brackets show that
    // the child's ENVIRON change ends with the child.
    EXPECT_EQ(out,
              "in child: 42 child's ONE TWO\n"
              "in child: 42 child's\n"
              " 5 caller's 7  30 []");
    EXPECT_EQ(content("LOG.TXT"), "before\r\nafter\r\n");
    // OUTPUT empties the file on the second call, so only that run's line is left. Of the two
    // spaces before 42, one ends the string and one is the number's sign position.
    EXPECT_EQ(content("CHILD.OUT"), "child's  42 \r\n");
}

TEST_F(BasicShell, AFaultOfTheProgramRunIsShownAndTheCallerGoesOn) {
    file("BAD.BAS", "PRINT \"start\"\nx = 1 / 0\n");
    file("WORSE.BAS", "PRINT \"unclosed\n IF THEN\n");
    const std::string out = run("x = 3\nSHELL \"BAD\"\nSHELL \"WORSE\"\nPRINT \"still\"; x\n");
    // BAD shows start before it fails, while WORSE shows nothing of its first line: a syntax error
    // stops a program before any of it runs. Column 5 is THEN, where the condition should begin.
    EXPECT_EQ(out,
              "start\n"
              "C:\\BAD.BAS:2:1: Division by zero (error 11)\n"
              "C:\\WORSE.BAS:2:5: Expected: expression\n"
              "still 3")
        << out;
}

TEST_F(BasicShell, WhatIsNoCommandAndNoBasicProgram) {
    file("TOOL.EXE", "MZ");
    file("TOOL2.COM", std::string(10, '\x90'));
    const std::string out =
        run("SHELL \"NOSUCH\"\n"
            "SHELL \"TOOL\"\n"
            "SHELL \"TOOL2.COM /x\"\n"
            "SHELL \"ls -l\"\n"
            "SHELL \"/bin/sh -c true\"\n"
            "SHELL \"\"\n"
            "PRINT \"end\"\n");
    // TOOL.EXE and TOOL2.COM are on the drive, yet they get the same message as NOSUCH, which is
    // not.
    EXPECT_EQ(out,
              "Bad command or file name\n"
              "Bad command or file name\n"
              "Bad command or file name\n"
              "Bad command or file name\n"
              "Bad command or file name\n"
              "end");
}

TEST_F(BasicShell, NoHostFileOrProgramIsReached) {
    std::ofstream(base / "SECRET.TXT") << "outside the drive\r\n";
    const std::string out =
        run("SHELL \"TYPE ..\\SECRET.TXT\"\n"
            "SHELL \"TYPE C:\\..\\SECRET.TXT\"\n"
            "SHELL \"TYPE /etc/passwd\"\n"
            "SHELL \"COPY ..\\SECRET.TXT C:\\GOT.TXT\"\n"
            "SHELL \"DIR ..\\*.* > C:\\UP.TXT\"\n"
            "SHELL \"ECHO x > ..\\WRITTEN.TXT\"\n"
            "SHELL \"CD ..\"\n"
            "SHELL \"echo `touch made` $(touch made2) ; touch made3 > OUT.TXT\"\n"
            "PRINT \"done\"\n");
    // The replies to the single commands are not pinned, only that neither outside file's text
    // appears and that the program reaches its last line.
    EXPECT_EQ(out.find("outside the drive"), std::string::npos) << out;
    EXPECT_EQ(out.find("root:"), std::string::npos) << out;
    EXPECT_NE(out.find("done"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir / "GOT.TXT"));
    EXPECT_FALSE(fs::exists(base / "WRITTEN.TXT"));
    // A host shell would create the names as typed, in its working directory, so both cases of
    // each name are looked for there as well as on the drive.
    for (const char* made : {"made", "made2", "made3", "MADE", "MADE2", "MADE3"}) {
        EXPECT_FALSE(fs::exists(dir / made)) << made;
        EXPECT_FALSE(fs::exists(fs::current_path() / made)) << made;
    }
    // This also holds if UP.TXT was never written, since content then gives an empty string.
    EXPECT_EQ(content("UP.TXT").find("SECRET"), std::string::npos);
}

TEST_F(BasicShell, AloneItGivesThePromptUntilExit) {
    file("HI.BAS", "PRINT \"hi from basic\"\n");
    // One key script feeds the whole session: each line is typed at a prompt, and EXIT hands
    // control back to the statement after SHELL.
    const std::string out = run("PRINT \"first\"\nSHELL\nPRINT \"after\"\n",
                                "ECHO typed{Enter}HI{Enter}SET X=1{Enter}EXIT{Enter}");
    EXPECT_EQ(out,
              "first\n"
              "\n"
              "C:\\>ECHO typed\n"
              "typed\n"
              "\n"
              "C:\\>HI\n"
              "hi from basic\n"
              "\n"
              "C:\\>SET X=1\n"
              "\n"
              "C:\\>EXIT\n"
              "after");
}

TEST_F(BasicShell, DateAndTimeSetTheMachinesClock) {
    EXPECT_EQ(run("SHELL \"DATE 03-15-1999\"\nSHELL \"TIME 13:45:10\"\n"
                  "PRINT DATE$; \" \"; LEFT$(TIME$, 5); INT(TIMER) \\ 60\n"),
              "03-15-1999 13:45 825");
}

TEST_F(BasicShell, ComspecNamesTheInterpreter) {
    // The machine has no drive D, so the COMSPEC path need not exist for SHELL to work when it
    // ends in COMMAND.COM. What SET changes inside the SHELL does not reach the caller.
    EXPECT_EQ(run("ENVIRON \"COMSPEC=D:\\DOS\\COMMAND.COM\"\nSHELL \"ECHO ok\"\n"
                  "SHELL \"SET NEW=value\"\nPRINT \"[\"; ENVIRON$(\"NEW\"); \"]\"\n"),
              "ok\n[]");
    // Another interpreter's name raises error 53 in the caller, which can trap it; RESUME NEXT
    // then goes on to END.
    EXPECT_EQ(run("ON ERROR GOTO t\nENVIRON \"COMSPEC=C:\\4DOS.COM\"\nSHELL \"ECHO no\"\nEND\n"
                  "t: PRINT \"error\"; ERR: RESUME NEXT\n"),
              "error 53");
}

TEST_F(BasicShell, NestingEndsInOutOfMemoryNotInACrash) {
    // Each copy starts another before it can finish, so only the memory limit stops the descent.
    file("SELF.BAS", "n = n + 1: SHELL \"SELF\"\n");
    const std::string out = run("SHELL \"SELF\"\nPRINT \"returned\"\n");
    // The depth reached is left open; what counts is that the innermost failure is reported and
    // that control comes back through every level to the first program.
    EXPECT_NE(out.find("Out of memory (error 7)"), std::string::npos) << out;
    EXPECT_NE(out.find("returned"), std::string::npos) << out;
}

}  // namespace
