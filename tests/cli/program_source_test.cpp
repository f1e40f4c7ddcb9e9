// Programs as people have them: UTF-8 or code page 437, including the
// project's own files from anywhere and folders named with --include, and
// faults shown with their line and a caret under the column.
#include "cli/program_source.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/caller.hpp"
#include "routines/registry.hpp"
#include "tests/cli/command_line.hpp"

using namespace qbcall;
namespace fs = std::filesystem;

namespace {

using qbcall::test::qbcall;

// Writes a file under this test's scratch folder (NAME may hold folders).
std::string program_file(const std::string& name, const std::string& text) {
    // Binary mode keeps CR LF and code page 437 bytes as the test gives them. Files stay after the
    // call, so a test can add to a folder step by step.
    const auto path = qbcall::test::scratch_root() / "qbcall_program_source" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// What the command prints for a program's fault (the host's report of it).
std::string report(const std::string& source, const std::map<std::string, std::string>& includes = {}) {
    // Runs the source in this process, without the command. The library is built on the machine
    // and the caller on the library, so the order of these three matters.
    machine::Machine m;
    frame::Library lib(m, routines::registry());
    host::Caller caller(lib);
    const auto r = host::basic::run_source(caller, source, "T.BAS", [&](const std::string& name) {
        const auto it = includes.find(name);
        return it == includes.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
    return cli::located_report(r.describe(), r.source_line, r.line, r.column);
}

struct Shown {
    const char* what;
    std::string source;
    std::string printed;
};

TEST(FaultReports, ShowTheLineAndACaretUnderTheColumn) {
    // The bad * is in column 208: 5 characters, 200 blanks, then + and a blank before it. The
    // report cuts the line to 160 characters from offset 127, so the * stands 80 into the cut, and
    // the leading dots make that 83 blanks before the caret.
    const std::string long_line = "x = 1" + std::string(200, ' ') + "+ * 2" + std::string(200, ' ') + "' end";
    // A syntax error points at where parsing stopped, which may be one past the line's end; a
    // run-time error at the start of its statement. The caret follows the line as shown: a tab is
    // widened to 8 columns, so column 10 has 16 blanks before it, and characters count, not their
    // UTF-8 bytes.
    const std::vector<Shown> cases = {
        {"syntax error", "PRINT 1\nFOR i = 1 2\n",
         "T.BAS:2:11: Expected: TO\n"
         "    2 | FOR i = 1 2\n"
         "      |           ^\n"},
        {"run-time error", "x% = 32767\nx% = x% + 1\n",
         "T.BAS:2:1: Overflow (error 6)\n"
         "    2 | x% = x% + 1\n"
         "      | ^\n"},
        {"run-time error in a SUB", "S\nSUB S\n  PRINT 1: PRINT 5 \\ 0\nEND SUB\n",
         "T.BAS:3:12: Division by zero (error 11)\n"
         "    3 |   PRINT 1: PRINT 5 \\ 0\n"
         "      |            ^\n"},
        {"at the end of the line", "PRINT (1\r\nPRINT 2\r\n",
         "T.BAS:1:10: Expected: )\n"
         "    1 | PRINT (1\n"
         "      |         ^\n"},
        {"after a tab", "IF 1 THEN\n\tPRINT (1\nEND IF\n",
         "T.BAS:2:10: Expected: )\n"
         "    2 |         PRINT (1\n"
         "      |                 ^\n"},
        {"code page 437 shown as it shows", "a$ = \"\xC9\xCD\xBB\x01\" +\n",
         "T.BAS:1:14: Expected: expression\n"
         "    1 | a$ = \"╔═╗☺\" +\n"
         "      |              ^\n"},
        {"the subprogram named", "x = 1\nCALL NOSUCH(x)\n",
         "T.BAS:2:6: Subprogram not defined: NOSUCH\n"
         "    2 | CALL NOSUCH(x)\n"
         "      |      ^\n"},
        {"a long line around the column", long_line,
         "T.BAS:1:208: Syntax error\n"
         "    1 | ..." +
             long_line.substr(127, 160) +
             "...\n"
             "      | " +
             std::string(83, ' ') + "^\n"},
        {"in an included file", "PRINT 1\n'$INCLUDE: 'BAD.BI'\n",
         "BAD.BI:2:4: Expected: variable\n"
         "    2 | FOR\n"
         "      |    ^\n"},
        {"at a missing include", "PRINT 1\n  '$INCLUDE: 'NONE.BI'\n",
         "T.BAS:2:3: File not found: NONE.BI\n"
         "    2 |   '$INCLUDE: 'NONE.BI'\n"
         "      |   ^\n"},
    };
    // Every case is offered BAD.BI but only one includes it. NONE.BI is left out of the map, so
    // its case reports the line of the include itself.
    for (const auto& c : cases)
        EXPECT_EQ(report(c.source, {{"BAD.BI", "DECLARE SUB X (a%)\nFOR\n"}}), c.printed) << c.what;
}

TEST(FaultReports, WithoutTheLineOnlyTheReport) {
    EXPECT_EQ(cli::located_report("X.BAS:0:0: Internal error", std::nullopt, 0, 0),
              "X.BAS:0:0: Internal error\n");
    // An empty line is still a line and is shown with its caret, unlike the nullopt above.
    EXPECT_EQ(cli::located_report("X.BAS:3:1: Break", "", 3, 1), "X.BAS:3:1: Break\n    3 | \n      | ^\n");
}

TEST(ProjectFolder, FoundFromWhereTheCommandIs) {
    // Run from the build tree, the source tree's examples.
    EXPECT_EQ(cli::project_include_folder(QBCALL_CLI_PATH), fs::path(QBCALL_SOURCE_DIR) / "examples");
    // Installed: the data folder beside bin, when it holds both files.
    const fs::path prefix = fs::path(program_file("prefix/bin/qbcall", "")).parent_path().parent_path();
    // The folder is looked for in three states: neither file there, one of the two, then both. An
    // empty path means none was found, so half an installation does not count.
    EXPECT_EQ(cli::project_include_folder(prefix / "bin" / "qbcall"), fs::path());
    program_file("prefix/share/qbcall/qblib.bi", "");
    EXPECT_EQ(cli::project_include_folder(prefix / "bin" / "qbcall"), fs::path());
    program_file("prefix/share/qbcall/qb.bi", "");
    // The result comes back resolved, so the expected path is resolved too; otherwise a link in
    // the scratch path would make them differ.
    EXPECT_EQ(cli::project_include_folder(prefix / "bin" / "qbcall"),
              fs::weakly_canonical(prefix / "share" / "qbcall"));
}

// ---- the command ------------------------------------------------------------------

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(ProgramSource, Utf8WithOrWithoutTheMarkAndCodePage437AreRunAlike) {
    // The text is 8 characters but 15 bytes in UTF-8, so a LEN of 8 shows it was converted before
    // the run. The second character is 94h in code page 437, which is 148.
    const std::string program =
        "a$ = \"K\xC3\xB6ln \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\"\nPRINT a$; LEN(a$); ASC(MID$(a$, 2))\n";
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A lone 94h cannot begin a UTF-8 character, so the third file is not valid UTF-8. Its lines
    // also end in CR LF.
    const Case cases[] = {
        {"utf8.bas", program},
        {"marked.bas", "\xEF\xBB\xBF" + program},
        {"cp437.bas", "a$ = \"K\x94ln \xC9\xCD\xBB\"\r\nPRINT a$; LEN(a$); ASC(MID$(a$, 2))\r\n"},
    };
    for (const auto& c : cases) {
        const auto out = qbcall("run --text " + program_file(c.what, c.bytes));
        EXPECT_EQ(out.status, 0) << c.what << ": " << out.text;
        EXPECT_EQ(first_line(out.text), "Köln ╔═╗ 8  148") << c.what;
    }
}

TEST(ProgramSource, ACharacterOutsideCodePage437IsAProgramError) {
    const auto out = qbcall("run --text " + program_file("euro.bas", "PRINT 1\nPRINT \"5 \xE2\x82\xAC\"\n"));
    EXPECT_EQ(out.status, 1) << out.text;
    EXPECT_EQ(out.text,
              "euro.bas:2:10: Character U+20AC (€) is not in code page 437\n"
              "    2 | PRINT \"5 ?\"\n"
              "      |          ^\n");
    // In an included file, that file's line and column.
    program_file("euro/euro.bi", "' prices\nCONST price$ = \"\xE2\x82\xAC 5\"\n");
    const auto prog = program_file("euro/euro_inc.bas", "'$INCLUDE: 'euro.bi'\n");
    // With the folder as drive C, the include is reported by its DOS name, C:\EURO.BI, and not by
    // its host path.
    const auto inc = qbcall("run --text --drive C=" + fs::path(prog).parent_path().string() + " " + prog);
    EXPECT_EQ(inc.status, 1) << inc.text;
    EXPECT_EQ(first_line(inc.text), "C:\\EURO.BI:2:17: Character U+20AC (€) is not in code page 437")
        << inc.text;
}

TEST(ProgramSource, ErrorsShowTheLineAndTheCaret) {
    const auto syntax = qbcall("run --text " + program_file("syn.bas", "PRINT 1\nFOR i = 1 2\n"));
    EXPECT_EQ(syntax.status, 1);
    EXPECT_NE(syntax.text.find("syn.bas:2:11: Expected: TO\n    2 | FOR i = 1 2\n      |           ^\n"),
              std::string::npos)
        << syntax.text;
    const auto runtime = qbcall("run --text " + program_file("rt.bas", "PRINT 1\nPRINT 2 \\ 0\n"));
    EXPECT_EQ(runtime.status, 1);
    EXPECT_NE(runtime.text.find("rt.bas:2:1: Division by zero (error 11)\n    2 | PRINT 2 \\ 0\n      | ^\n"),
              std::string::npos)
        << runtime.text;
}

// A folder outside the source tree and outside the drive: the project's
// own include files are still found, and --include folders after the
// program's folder and the current directory.
TEST(ProgramSource, IncludesFromTheProjectAndFromIncludeFolders) {
    // Both folders hold a names.bi, in different case, so the run shows that case is ignored and
    // the first --include wins. more.bi is only in the second, which must then be searched too.
    const auto inc = fs::path(program_file("elsewhere/inc/Names.BI", "CONST who$ = \"inc\"\n")).parent_path();
    program_file("elsewhere/inc2/names.bi", "CONST who$ = \"inc2\"\n");
    program_file("elsewhere/inc2/more.bi", "CONST more$ = \"more\"\n");
    const auto drive = fs::path(program_file("elsewhere/drive/x", "")).parent_path();
    const auto prog = program_file("elsewhere/drive/prog.bas",
                                   "'$INCLUDE: 'QBLIB.BI'\n'$INCLUDE: 'qb.bi'\n'$INCLUDE: 'names.bi'\n"
                                   "'$INCLUDE: 'more.bi'\n"
                                   "DIM r AS RegType\na$ = who$ + more$\nCALL UPCASE(a$)\nPRINT a$\n");
    const std::string args = "run --text --drive C=" + drive.string() + " --include " + inc.string() +
                             " --include " + (inc.parent_path() / "inc2").string() + " " + prog;
    const auto out = qbcall(args);
    EXPECT_EQ(out.status, 0) << out.text;
    EXPECT_EQ(first_line(out.text), "INCMORE");
    // Beside the program comes before --include.
    program_file("elsewhere/drive/NAMES.BI", "CONST who$ = \"own\"\n");
    // The same command again, with the new file as the only change: who$ now comes from the
    // program's folder, more$ still from inc2.
    EXPECT_EQ(first_line(qbcall(args).text), "OWNMORE");
    // Not found: where it looked.
    const auto missing = qbcall("run --text --drive C=" + drive.string() + " --include " + inc.string() +
                                " " + program_file("elsewhere/drive/none.bas", "'$INCLUDE: 'none.bi'\n"));
    EXPECT_EQ(missing.status, 1);
    // The drive's folder is named as the program sees it, C:\, and the include folder by its host
    // path.
    EXPECT_EQ(first_line(missing.text),
              "none.bas:1:1: File not found: none.bi (looked in C:\\, " + inc.string() + ")");
    // --include must name a folder.
    const auto bad = qbcall("run --include " + prog + " " + prog);
    // Status 2 is for a mistake in the command line, where a fault in the program gives 1.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.text.find("--include " + prog + " is not a directory"), std::string::npos) << bad.text;
    EXPECT_NE(qbcall("run --help").text.find("--include DIR"), std::string::npos);
}

}  // namespace
