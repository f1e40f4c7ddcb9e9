// The run command's conventions: exit statuses, the program from standard
// input, piped keys, colour, the time limit and files that are not programs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/cli/command_line.hpp"

namespace {

using qbcall::test::qbcall;
using qbcall::test::shell;
// Starts the built command in a shell and judges it from outside, by its exit status and the text
// it prints. program_file writes a BASIC source to disk and returns the path that goes into the
// command line. The qbcall helper takes the arguments and, where a test pipes something in, a
// second shell command that feeds standard input; shell takes a whole command line, for tests that
// must set the environment or supply a terminal. The statuses expected are 0 for a normal end, 1
// for a fault in the program or its input, 2 for a bad request or unusable file and 124 for the
// time limit.
const std::string cli = QBCALL_CLI_PATH;

// The result is pasted unquoted into shell command lines. A loop may reuse one name, as with
// other.bin below, because its run has ended before the next text is written.
std::string program_file(const std::string& name, const std::string& text) {
    return qbcall::test::test_file("qbcall_run_options", name, text);
}

// Returns the text up to, but not including, the n-th newline: for "a\nb\nc" and n = 2 the
// newlines are found at 1 and 3, so the result is "a\nb". A text with fewer newlines comes back
// whole, since substr takes npos as "to the end".
std::string first_lines(const std::string& text, int n) {
    std::size_t at = 0;
    // The test for npos has to stop the loop: npos + 1 wraps to 0, and the search would begin
    // again at the front.
    for (int i = 0; i < n && at != std::string::npos; ++i) at = text.find('\n', at + 1);
    return text.substr(0, at);
}

TEST(RunOptions, ExitStatuses) {
    const auto ok = program_file("ok.bas", "PRINT 1\n");
    struct Case {
        const char* what;
        // Read by a shell, so an argument with special characters carries its own quotes.
        std::string args;
        int status;
        // Looked for anywhere in the output, so a case pins the telling words and not the whole
        // message.
        const char* says;
    };
    // Program files are written while this table is built, before the first run. In syn.bas the
    // second 1-based number is the column: in "FOR i = 1 2" the 2 stands at column 11, where TO
    // was expected. The version rows stop at "0." so that a later minor number does not break
    // them.
    const std::vector<Case> cases = {
        {"ended", "run --text " + ok, 0, " 1"},
        {"syntax error", "run --text " + program_file("syn.bas", "PRINT 1\nFOR i = 1 2\n"), 1,
         "syn.bas:2:11: Expected: TO"},
        {"run-time error", "run --text " + program_file("rt.bas", "PRINT 1 \\ 0\n"), 1, "Division by zero"},
        {"keys used up", "run --text --keys \"\" " + program_file("wait.bas", "INPUT a$\n"), 1, "used up"},
        {"unknown option", "run --frobnicate " + ok, 2, "--frobnicate"},
        {"arguments after the program",
         "run --text " + program_file("cmd.bas", "PRINT COMMAND$\n") + " -- a -x b", 0, "A -X B"},
        {"bad --env", "run --env NOEQUALS " + ok, 2, "--env wants NAME=VALUE, not NOEQUALS"},
        {"command line too long", "run " + ok + " " + std::string(130, 'x'), 2, "DOS passes at most 126"},
        {"no program", "run", 2, "program is required"},
        {"bad colour mode", "run --color=sometimes " + ok, 2, "--color"},
        {"bad timeout", "run --timeout=-1 " + ok, 2, "--timeout"},
        {"missing file", "run /nonexistent/none.bas", 2, "cannot read /nonexistent/none.bas: No such file"},
        {"a directory", "run /tmp", 2, "/tmp is a directory"},
        {"bad key script", "run --keys \"{Nope}\" " + ok, 2, "unknown key name in key script: {Nope}"},
        {"version", "--version", 0, "qbcall 0."},
        {"short version", "-V", 0, "qbcall 0."},
        {"help", "run --help", 0, "130 interrupted"},
        {"help subcommand", "help", 0, "Usage: qbcall [OPTIONS] [SUBCOMMAND]"},
        {"usage names the command, not its path", "run --help", 0, "Usage: qbcall run [OPTIONS] program"},
        {"a parse error names the command", "-Z", 2, "qbcall: The following argument was not expected: -Z"},
        {"a parse error names the subcommand", "run --frobnicate " + ok, 2, "qbcall run: The following"},
        {"no program, named", "run", 2, "qbcall run: program is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = qbcall(c.args);
        // EXPECT and not ASSERT, so one failing case does not keep the rest of the table from
        // running.
        EXPECT_EQ(out.status, c.status) << out.text;
        EXPECT_NE(out.text.find(c.says), std::string::npos) << out.text;
    }
}

TEST(RunOptions, TheEnvironmentIsDosLikeWithTheGivenVariables) {
    const auto prog = program_file(
        "env.bas",
        "FOR i = 1 TO 5: PRINT ENVIRON$(i): NEXT\nPRINT \"[\"; ENVIRON$(\"QBCALL_SECRET\"); \"]\"\n");
    // The host variable has to be set in front of the command, so the line is written out for
    // shell. Single quotes keep the shell from touching the backslashes.
    const auto out = shell("QBCALL_SECRET=hunter2 " + cli +
                           " run --text --env 'tmp=C:\\TEMP' --env 'PATH=D:\\' " + prog + " 2>&1 </dev/null");
    EXPECT_EQ(out.status, 0) << out.text;
    // Five ENVIRON$ lines, then the bracketed one. The fifth is empty because just four variables
    // exist: the two built-in ones, then those from --env in the order given, with tmp turned into
    // TMP. The empty brackets show that the host's own variable did not get through.
    EXPECT_EQ(first_lines(out.text, 6),
              "COMSPEC=C:\\COMMAND.COM\nPROMPT=$P$G\nTMP=C:\\TEMP\nPATH=D:\\\n\n[]");
}

TEST(RunOptions, BinarySaveFormatIsNamed) {
    // The length is given because the bytes include NUL: built from the bare literal, the string
    // would end after its first byte.
    const auto binary = program_file("binary.bas", std::string("\xFC\x00\x01\x00\x0C\x00", 6) + "PRINT");
    const auto out = qbcall("run --text " + binary);
    EXPECT_EQ(out.status, 2);
    EXPECT_NE(out.text.find("binary.bas is in QuickBASIC's binary save format"), std::string::npos)
        << out.text;
    EXPECT_NE(out.text.find("save it as text"), std::string::npos);
    // Other binary files are not taken for it: only the signature byte says so.
    const std::string binaries[] = {std::string("PRINT\0\1", 7), std::string("\177ELF\2\1\0\0", 8)};
    // Neither sample starts with FCh, but both hold a NUL: one opens with a readable keyword, the
    // other with an ELF header.
    for (const auto& bytes : binaries) {
        const auto other = qbcall("run --text " + program_file("other.bin", bytes));
        EXPECT_EQ(other.status, 2) << other.text;
        EXPECT_NE(other.text.find("other.bin is a binary file (it holds NUL bytes)"), std::string::npos)
            << other.text;
        EXPECT_EQ(other.text.find("binary save format"), std::string::npos) << other.text;
    }
}

TEST(RunOptions, ProgramFromStandardInput) {
    // The second argument is the command whose output becomes standard input; "-" tells run to
    // read the program there.
    const auto out = qbcall("run --text -", "echo 'PRINT \"from\"; 6 * 7'");
    EXPECT_EQ(out.status, 0) << out.text;
    EXPECT_EQ(first_lines(out.text, 1), "from 42");
    const auto bad = qbcall("run --text -", "echo 'PRINT ('");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.text.find("<stdin>:1:"), 0u) << bad.text;
}

TEST(RunOptions, PipedInputIsTyped) {
    const auto ask =
        program_file("ask.bas", "INPUT \"Who\"; n$\nLINE INPUT t$\nPRINT n$; LEN(n$); \"/\"; t$\n");
    // CR LF is one Enter; UTF-8 arrives in code page 437, one character each.
    const auto piped = qbcall("run --text " + ask, "printf 'K\\303\\266ln\\r\\nx y\\n'");
    // The printf octal pair \303\266 is one letter in UTF-8, so LEN must give 4 and not 5. Were CR
    // and LF two Enters, the LF would answer LINE INPUT and t$ would be empty.
    EXPECT_EQ(piped.status, 0) << piped.text;
    // The first two lines are the typed answers echoed after their prompts; the third is the
    // program's own PRINT, with a space on either side of the number.
    EXPECT_EQ(first_lines(piped.text, 3), "Who? Köln\nx y\nKöln 4 /x y");
    // The pipe ends before the program's last wait: the run stops with the message.
    const auto short_input = qbcall("run --text " + ask, "printf 'Bob\\n'");
    // One line answers INPUT, and LINE INPUT then finds nothing left.
    EXPECT_EQ(short_input.status, 1);
    EXPECT_NE(short_input.text.find("Who? Bob"), std::string::npos);
    EXPECT_NE(short_input.text.find("used up"), std::string::npos) << short_input.text;
    // --keys wins over the pipe.
    const auto keys = qbcall("run --text --keys \"Ann{Enter}b{Enter}\" " + ask, "printf 'Bob\\n'");
    // Ann has three letters and b answers the second question; Bob, from the pipe, must not be
    // taken.
    EXPECT_NE(keys.text.find("Ann 3 /b"), std::string::npos) << keys.text;
}

// A colour sequence (foreground or background, 8, 16 or 256 colours), as
// opposed to the terminal's other sequences.
bool has_colour(const std::string& text) {
    // Matches a sequence that holds one colour and nothing else: ESC[93m and ESC[48;5;19m count,
    // while ESC[0m, a combined ESC[1;33m and the 24-bit form 38;2;R;G;B do not.
    static const std::regex colour("\x1b\\[(3[0-7]|4[0-7]|9[0-7]|10[0-7]|[34]8;5;[0-9]+)m");
    return std::regex_search(text, colour);
}

TEST(RunOptions, ColourByTheConventions) {
    const auto prog = program_file("colour.bas", "COLOR 14, 1\nPRINT \"x\"\n");
    // script gives the command a terminal; "live" runs draw the screen on it.
    const auto on_tty = [](const std::string& command) {
        // With -e script hands back the command's exit status, which the loop below checks; -c
        // names the command and /dev/null takes the typescript. The command ends up inside single
        // quotes, so it may hold double quotes but no single ones.
        return "script -qec '" + command + "' /dev/null </dev/null";
    };
    struct Case {
        const char* what;
        std::string command;
        bool colour;
        bool live;
    };
    // NO_COLOR is removed first, so the caller's own setting cannot change a result. Cases that
    // want it append NO_COLOR=1, which env reads as one more assignment.
    const std::string env = "env -u NO_COLOR TERM=xterm-256color ";
    const std::string run = cli + " run ";
    // Colour and live view are separate answers: NO_COLOR takes the colour from the live view but
    // leaves the view. On a terminal, giving --keys turns the live view off, as the pairs of rows
    // with and without it show.
    const std::vector<Case> cases = {
        {"a pipe", env + run + prog, false, false},
        {"a pipe, asked for", env + run + "--color=always " + prog, true, false},
        {"asked for, on a terminal without colours", "env TERM=dumb " + run + "--color=always " + prog, true,
         false},
        {"a terminal", on_tty(env + run + "--keys \"\" " + prog), true, false},
        {"a terminal, never", on_tty(env + run + "--color=never --keys \"\" " + prog), false, false},
        {"a terminal, NO_COLOR", on_tty(env + "NO_COLOR=1 " + run + "--keys \"\" " + prog), false, false},
        {"TERM=dumb", on_tty("env -u NO_COLOR TERM=dumb " + run + "--keys \"\" " + prog), false, false},
        {"the live view", on_tty(env + run + prog), true, true},
        {"the live view, NO_COLOR", on_tty(env + "NO_COLOR=1 " + run + prog), false, true},
        {"the live view, never", on_tty(env + run + "--color=never " + prog), false, true},
        // A terminal that cannot place the cursor gets no live view at all.
        {"no live view on TERM=dumb", on_tty("env -u NO_COLOR TERM=dumb " + run + prog), false, false},
        {"the demonstration, a pipe", env + cli, false, false},
        {"the demonstration, a terminal", on_tty(env + cli), true, false},
        {"the demonstration, NO_COLOR", on_tty(env + "NO_COLOR=1 " + cli), false, false},
        {"the demonstration, TERM=dumb", on_tty("env -u NO_COLOR TERM=dumb " + cli), false, false},
        {"the demonstration, asked for", "env TERM=dumb " + cli + " --color=always", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = shell(c.command + " 2>&1");
        EXPECT_EQ(out.status, 0) << out.text;
        // Compared with the expected flag, not just asserted, so colour that appears where it
        // should not fails too.
        EXPECT_EQ(has_colour(out.text), c.colour) << out.text;
        // The live view is drawn on the alternate screen.
        EXPECT_EQ(out.text.find("\x1b[?1049h") != std::string::npos, c.live) << out.text;
        EXPECT_NE(out.text.find('x'), std::string::npos);
    }
}

TEST(RunOptions, TimeoutEndsAnEndlessBatchRun) {
    // The loop reads no keys and has no exit, so nothing but the time limit can end it.
    const auto loop = program_file("loop.bas", "PRINT \"start\"\nDO\nLOOP\n");
    const auto out = qbcall("run --text --timeout 0.3 " + loop);
    // The status that the timeout command of coreutils also uses for a run it had to stop.
    EXPECT_EQ(out.status, 124);
    EXPECT_NE(out.text.find("loop.bas still running after 0.3 seconds (--timeout); stopped"),
              std::string::npos)
        << out.text;
    const auto one = qbcall("run --text --timeout 1 " + loop);
    // A limit of exactly 1 is worded in the singular, unlike the 0.3 seconds above.
    EXPECT_NE(one.text.find("still running after 1 second (--timeout)"), std::string::npos) << one.text;
    // A program that ends in time is not touched.
    EXPECT_EQ(qbcall("run --text --timeout 30 " + program_file("quick.bas", "PRINT 1\n")).status, 0);
}

}  // namespace
