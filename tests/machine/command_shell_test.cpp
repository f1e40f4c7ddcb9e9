// The command interpreter: its internal commands, redirection and pipes,
// programs it finds on the drives, and that it never leaves them.
#include "machine/dos/command_shell.hpp"

#include <sys/time.h>

#include <ctime>
#include <regex>

#include "machine/bios_keyboard.hpp"
#include "machine/dos/environment.hpp"
#include "tests/machine/dos_fixture.hpp"

using namespace qbcall;
using namespace qbcall::testing;

namespace {

// Runs command lines on the DosTest machine, whose drive C is the host directory root. The hooks
// only record what the shell asks of its host, so no BASIC program runs and no clock is changed.
// Results are checked through redirected output, the host's files and these records.
class CommandShellTest : public DosTest {
protected:
    void SetUp() override {
        // The environment is in place before the shell exists; the SET test expects exactly these
        // default variables, and the program search uses PATH.
        machine::dos::write_environment(m.memory(), machine::dos::default_environment(), "C:\\PROG.BAS");
        // Records the program's full path and its arguments, joined by a bar. Returning true
        // reports the program as run.
        hooks.run_basic = [this](const std::string& program, const std::string& tail) {
            ran.push_back(program + "|" + tail);
            return true;
        };
        hooks.set_clock = [this](std::time_t t) { clock_set = t; };
        shell = std::make_unique<machine::dos::CommandShell>(m, hooks);
    }

    // Runs a line with its standard output in a file, and gives what it wrote.
    std::string output_of(const std::string& line) {
        // The old file goes first, so a line that writes nothing cannot pass with the previous
        // output. The redirection is added without a blank because ECHO would write that blank
        // too, and the path is absolute so that it still works after a CD.
        fs::remove(root / "OUT.TXT");
        shell->run(line + ">C:\\OUT.TXT");
        return host_content("OUT.TXT");
    }

    // The host file with a modification time of the given local time.
    void dated_file(const fs::path& rel, std::string_view content, int y, int mo, int d, int h, int mi) {
        // The content is written before the times are set, since writing would change the
        // modification time again.
        host_file(rel, content);
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        // A negative value lets mktime work out whether daylight saving applies on that date, so
        // the local time comes out as given.
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        const timeval times[2] = {{t, 0}, {t, 0}};
        ::utimes((root / rel).c_str(), times);
    }

    machine::dos::CommandShell::Hooks hooks;
    std::unique_ptr<machine::dos::CommandShell> shell;
    std::vector<std::string> ran;
    std::optional<std::time_t> clock_set;
};

TEST_F(CommandShellTest, DirListsInDosFormat) {
    dated_file("LIST/README.TXT", std::string(1234, 'x'), 2026, 12, 24, 9, 5);
    dated_file("LIST/DATA.DAT", "", 1999, 1, 2, 12, 0);
    dated_file("LIST/GAME.BAS", std::string(70000, 'y'), 1991, 4, 9, 0, 30);
    fs::create_directory(root / "LIST" / "SUB");
    const std::string listing = output_of("DIR LIST ");
    std::vector<std::string> lines;
    // Splits at CR LF. A last line without one is taken up to the end, and a closing CR LF adds no
    // empty line.
    for (std::size_t at = 0; at < listing.size();) {
        auto nl = listing.find("\r\n", at);
        if (nl == std::string::npos) nl = listing.size();
        lines.push_back(listing.substr(at, nl - at));
        at = nl + 2;
    }
    // Four heading lines, six entries, the totals and the free space.
    ASSERT_EQ(lines.size(), 12u) << listing;
    const std::vector<std::string> head = {"", " Volume in drive C has no label", " Directory of C:\\LIST",
                                           ""};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), head);
    // The order is the directory's, which the host gives; the lines are fixed.
    std::vector<std::string> entries(lines.begin() + 4, lines.begin() + 10);
    std::sort(entries.begin(), entries.end());
    // The name field is 13 columns wide, so "." is followed by 12 blanks and ".." by 11, which is
    // why one is cut off below. Sorting puts "." first because a blank sorts before a full stop.
    const std::string dots = std::string(12, ' ') + "<DIR>     ";
    const std::vector<std::string> expected = {
        "." + dots,
        ".." + dots.substr(1),
        "DATA     DAT         0 01-02-99  12:00p",
        "GAME     BAS     70000 04-09-91  12:30a",
        "README   TXT      1234 12-24-26   9:05a",
        "SUB          <DIR>     ",
    };
    // Only the expected length is compared, because the three directories carry dates that depend
    // on when the test runs.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(entries[i].substr(0, expected[i].size()), expected[i]) << listing;
    EXPECT_TRUE(std::regex_match(
        entries[5], std::regex("SUB          <DIR>     [0-9]{2}-[0-9]{2}-[0-9]{2}  [ 0-9]{2}:[0-9]{2}[ap]")))
        << entries[5];
    // The count takes in ".", ".." and SUB; the bytes are 1234 + 0 + 70000.
    EXPECT_EQ(lines[10], "        6 file(s)      71234 bytes");
    EXPECT_TRUE(std::regex_match(lines[11], std::regex(" {1,27}[0-9]+ bytes free"))) << lines[11];

    shell->run("CD LIST");
    EXPECT_NE(output_of("DIR *.BAS").find("        1 file(s)      70000 bytes"), std::string::npos);
    EXPECT_NE(output_of("DIR GAME").find("GAME     BAS"), std::string::npos);  // no extension: GAME.*
    EXPECT_NE(output_of("dir sub").find(" Directory of C:\\LIST\\SUB"), std::string::npos);
    EXPECT_NE(output_of("DIR NOTHING.*").find("File not found"), std::string::npos);
    // In the wide form directories stand in brackets and a name is padded to 16 columns: GAME.BAS
    // and 8 blanks.
    const std::string wide = output_of("DIR /W");
    EXPECT_NE(wide.find("[SUB]"), std::string::npos) << wide;
    EXPECT_NE(wide.find("GAME.BAS        "), std::string::npos) << wide;
}

TEST_F(CommandShellTest, EchoTypeAndRedirection) {
    EXPECT_EQ(output_of("ECHO Hello, world"), "Hello, world\r\n");
    EXPECT_EQ(output_of("ECHO."), "\r\n");
    EXPECT_EQ(output_of("echo"), "ECHO is on\r\n");
    shell->run("ECHO one > LOG.TXT");  // the blank before > is written too
    shell->run("ECHO two >> LOG.TXT");
    shell->run("ECHO three>>LOG.TXT");
    EXPECT_EQ(host_content("LOG.TXT"), "one \r\ntwo \r\nthree\r\n");
    host_file("Z.TXT", std::string("shown\r\n\x1Anot shown", 17));
    // TYPE stops at the Ctrl-Z (1Ah) in the file, so the text behind it is not written.
    EXPECT_EQ(output_of("TYPE Z.TXT"), "shown\r\n");
    EXPECT_EQ(output_of("TYPE NONE.TXT"), "File not found - NONE.TXT\r\n");
    // Output to a device: NUL swallows it, and no file named NUL appears.
    shell->run("ECHO gone > NUL");
    EXPECT_FALSE(fs::exists(root / "NUL"));
    EXPECT_EQ(output_of("VER"), "\r\nDOS Version 5.00\r\n\r\n");
}

TEST_F(CommandShellTest, CopyDeleteRenameAndDirectories) {
    host_file("A.TXT", "alpha\r\n");
    host_file("B.TXT", "beta\r\n");
    EXPECT_EQ(output_of("COPY A.TXT C.TXT"), "A.TXT\r\n        1 file(s) copied\r\n");
    EXPECT_EQ(host_content("C.TXT"), "alpha\r\n");
    // Joined sources count as one file, since one is made, and here their names are not listed.
    EXPECT_EQ(output_of("COPY A.TXT+B.TXT AB.TXT"), "        1 file(s) copied\r\n");
    EXPECT_EQ(host_content("AB.TXT"), "alpha\r\nbeta\r\n");
    EXPECT_NE(output_of("COPY A.TXT A.TXT").find("File cannot be copied onto itself"), std::string::npos);

    shell->run("MD BACKUP");
    EXPECT_TRUE(fs::is_directory(root / "BACKUP"));
    // The ? stands for one character, so AB.TXT and the OUT.TXT that receives this output do not
    // match.
    EXPECT_EQ(output_of("COPY ?.TXT BACKUP"), "A.TXT\r\nB.TXT\r\nC.TXT\r\n        3 file(s) copied\r\n");
    EXPECT_EQ(host_content("BACKUP/B.TXT"), "beta\r\n");

    // COPY CON takes standard input to Ctrl-Z.
    host_file("TYPED.IN", "first line\r\nsecond\r\n\x1A");
    shell->run("COPY CON TYPED.TXT < TYPED.IN > NUL");
    EXPECT_EQ(host_content("TYPED.TXT"), "first line\r\nsecond\r\n");

    // The * in the new name keeps each file's own base name: A.TXT becomes A.BAK.
    shell->run("REN BACKUP\\*.TXT *.BAK");
    EXPECT_TRUE(fs::exists(root / "BACKUP" / "A.BAK"));
    EXPECT_FALSE(fs::exists(root / "BACKUP" / "A.TXT"));
    EXPECT_NE(output_of("REN NONE.TXT X.TXT").find("Duplicate file name or file not found"),
              std::string::npos);

    shell->run("DEL C.TXT");
    EXPECT_FALSE(fs::exists(root / "C.TXT"));
    EXPECT_EQ(output_of("DEL C.TXT"), "File not found\r\n");
    // *.* asks first; "n" keeps them.
    host_file("NO.IN", "n\r\n");
    shell->run("DEL BACKUP\\*.* < NO.IN > NUL");
    EXPECT_TRUE(fs::exists(root / "BACKUP" / "A.BAK"));
    host_file("YES.IN", "y\r\n");
    // A directory name alone means everything in it, so this asks for confirmation as well and
    // takes its y from the file.
    shell->run("ERASE BACKUP < YES.IN > NUL");
    EXPECT_TRUE(fs::is_empty(root / "BACKUP"));

    shell->run("CD BACKUP");
    EXPECT_EQ(output_of("CD"), "C:\\BACKUP\r\n");
    shell->run("CD..");
    EXPECT_EQ(output_of("CD"), "C:\\\r\n");
    EXPECT_EQ(output_of("CD NOWHERE"), "Invalid directory\r\n");
    host_file("FULL/X", "");
    // The file X keeps FULL from being empty, so it cannot be removed. BACKUP can be, further
    // down, because it was emptied and is no longer the current directory.
    EXPECT_EQ(output_of("RD FULL"), "Invalid path, not directory,\r\nor directory not empty\r\n");
    shell->run("RMDIR BACKUP");
    EXPECT_FALSE(fs::exists(root / "BACKUP"));
}

TEST_F(CommandShellTest, EnvironmentPromptAndClock) {
    EXPECT_EQ(output_of("SET"), "COMSPEC=C:\\COMMAND.COM\r\nPATH=C:\\\r\nPROMPT=$P$G\r\n");
    // The variable's name is stored in capitals while the value keeps its case. PATH, below, puts
    // its value in capitals too.
    shell->run("SET Greeting=hello there");
    EXPECT_NE(output_of("SET").find("GREETING=hello there\r\n"), std::string::npos);
    // Setting an empty value removes the variable altogether.
    shell->run("SET GREETING=");
    EXPECT_EQ(output_of("SET").find("GREETING"), std::string::npos);
    shell->run("PATH c:\\bin;c:\\");
    EXPECT_EQ(output_of("PATH"), "PATH=C:\\BIN;C:\\\r\n");
    shell->run("PATH ;");
    EXPECT_EQ(output_of("PATH"), "No Path\r\n");

    // DATE and TIME show the machine's clock, and a new value goes to the host's hook.
    const std::string d = output_of("DATE < NUL");
    EXPECT_TRUE(
        std::regex_search(d, std::regex("^Current date is (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                        "[0-9]{2}-[0-9]{2}-[0-9]{4}\r\nEnter new date \\(mm-dd-yy\\): ")))
        << d;
    // NUL ends the input at once, so the prompt for a new date gets no answer and the hook is not
    // called.
    EXPECT_FALSE(clock_set);
    shell->run("DATE 12-31-1999");
    ASSERT_TRUE(clock_set);
    std::tm tm{};
    localtime_r(&*clock_set, &tm);
    // The tm structure counts years from 1900 and months from 0, so 99 and 11 are December 1999.
    EXPECT_EQ(tm.tm_year, 99);
    EXPECT_EQ(tm.tm_mon, 11);
    EXPECT_EQ(tm.tm_mday, 31);
    // Cleared so that the next check can only pass on a new call of the hook.
    clock_set.reset();
    host_file("BAD.IN", "13-45-99\r\n2-29-2024\r\n");
    // Month 13 is refused and the question repeated; the second line, a leap day with a four-digit
    // year, is accepted.
    EXPECT_NE(output_of("DATE < BAD.IN").find("Invalid date"), std::string::npos);
    ASSERT_TRUE(clock_set);  // the second answer was good
    shell->run("TIME 1:30p");
    localtime_r(&*clock_set, &tm);
    EXPECT_EQ(tm.tm_hour, 13);
    EXPECT_EQ(tm.tm_min, 30);
    EXPECT_TRUE(std::regex_search(output_of("TIME < NUL"),
                                  std::regex("^Current time is [ 0-9]{2}:[0-9]{2}:[0-9]{2}\\.00[ap]\r\n")));

    const std::string v = output_of("VOL");
    EXPECT_TRUE(
        std::regex_match(v, std::regex("\r\n Volume in drive C has no label\r\n Volume Serial Number is "
                                       "[0-9A-F]{4}-[0-9A-F]{4}\r\n")))
        << v;
    EXPECT_EQ(output_of("VOL Q:"), "Invalid drive specification\r\n");
    EXPECT_EQ(output_of("Q:"), "Invalid drive specification\r\n");
}

TEST_F(CommandShellTest, ProgramsOnTheDrivesAndBatchFiles) {
    host_file("TOOL.COM", "\xCD\x20");
    host_file("SETUP.EXE", "MZ");
    host_file("GAME.BAS", "PRINT 1");
    host_file("BIN/CALC.BAS", "PRINT 2");
    // TOOL.COM and SETUP.EXE exist but get the same answer as a name that is not there; of these
    // files only the BASIC programs are run.
    EXPECT_EQ(output_of("TOOL"), "Bad command or file name\r\n");
    EXPECT_EQ(output_of("SETUP.EXE /q"), "Bad command or file name\r\n");
    EXPECT_EQ(output_of("NOSUCH"), "Bad command or file name\r\n");
    // Found without its extension in the current directory. The arguments reach the hook without
    // the blank before them.
    EXPECT_EQ(output_of("GAME level 2"), "");
    shell->run("SET PATH=C:\\BIN");
    // Not in the current directory, so it is found through PATH, and the hook gets the full path
    // in capitals. Without arguments nothing follows the bar.
    shell->run("calc.bas");
    EXPECT_EQ(ran, (std::vector<std::string>{"C:\\GAME.BAS|level 2", "C:\\BIN\\CALC.BAS|"}));

    host_file(
        "GO.BAT",
        "@ECHO OFF\r\nREM a comment\r\nECHO arg %1 and %2 of %0\r\nGOTO skip\r\nECHO not this\r\n:skip\r\n"
        "ECHO path is %PATH% 100%%\r\nGAME %1\r\n");
    // REM and the line jumped over by GOTO print nothing, %0 is the name as typed, %PATH% is
    // replaced by its value and %% gives one percent sign.
    EXPECT_EQ(output_of("GO alpha beta"), "arg alpha and beta of GO\r\npath is C:\\BIN 100%\r\n");
    EXPECT_EQ(ran.back(), "C:\\GAME.BAS|alpha");

    // Without a host that runs BASIC, a program is as unknown as any other.
    machine::dos::CommandShell bare(m, {});
    // This shell is run directly and not through output_of, so the old output must be removed
    // here.
    fs::remove(root / "OUT.TXT");
    bare.run("GAME > OUT.TXT");
    EXPECT_EQ(host_content("OUT.TXT"), "Bad command or file name\r\n");
}

TEST_F(CommandShellTest, PipesGoThroughATemporaryFileThatIsRemoved) {
    host_file("WORDS.TXT", "zebra\r\napple\r\n");
    shell->run("TYPE WORDS.TXT | COPY CON PIPED.TXT > NUL");
    EXPECT_EQ(host_content("PIPED.TXT"), "zebra\r\napple\r\n");
    shell->run("DIR | COPY CON LIST.TXT > NUL");
    EXPECT_NE(host_content("LIST.TXT").find("WORDS    TXT"), std::string::npos);
    for (const auto& e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find("$$$"), std::string::npos) << e.path();
    // The left side's text goes into the pipe, so only the message of the failing right side is
    // seen.
    EXPECT_EQ(output_of("ECHO x | NOSUCH"), "Bad command or file name\r\n");
}

TEST_F(CommandShellTest, NothingLeavesTheDrives) {
    host_file("SUB/IN.TXT", "inside");
    std::ofstream(outside.path / "SECRET.TXT") << "outside";
    // Climbs more levels than the drive has, then names the directory outside by its host name.
    const std::string escape = "..\\..\\..\\..\\" + outside.path.filename().string();
    // One line for each kind of access: reading, copying out and in, deleting, changing to,
    // listing, creating, renaming and redirecting.
    for (const std::string& line : std::vector<std::string>{
             "TYPE " + escape + "\\SECRET.TXT", "TYPE /etc/passwd", "COPY " + escape + "\\SECRET.TXT GOT.TXT",
             "COPY SUB\\IN.TXT " + escape + "\\PUT.TXT", "DEL " + escape + "\\SECRET.TXT", "CD " + escape,
             "DIR " + escape, "MD " + escape + "\\NEW", "REN " + escape + "\\SECRET.TXT X.TXT",
             std::string("ECHO x > ") + escape + "\\PUT.TXT"}) {
        const std::string got = output_of(line);
        EXPECT_EQ(got.find("outside"), std::string::npos) << line;
        // A host password file would normally show an entry beginning with this.
        EXPECT_EQ(got.find("root:"), std::string::npos) << line;
    }
    EXPECT_EQ(output_of("CD"), "C:\\\r\n");
    EXPECT_FALSE(fs::exists(root / "GOT.TXT") && host_content("GOT.TXT") == "outside");
    // SECRET.TXT must still be the only entry: neither PUT.TXT nor NEW was created, and nothing
    // was deleted. Its text is compared below.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path), {}), 1);
    std::ifstream secret(outside.path / "SECRET.TXT");
    std::string kept;
    std::getline(secret, kept);
    EXPECT_EQ(kept, "outside");
}

TEST_F(CommandShellTest, ThePromptRunsUntilExit) {
    // The carriage returns stand for Enter. COMMAND /C runs one command and comes back to the same
    // prompt, so the final EXIT is what makes interact return.
    std::vector<machine::Key> keys;
    for (const char c : std::string("ECHO hi\rCOMMAND /C ECHO inner\rEXIT\r"))
        keys.push_back({static_cast<std::uint8_t>(c), 0});
    m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(keys));
    shell->interact();
    // Back from EXIT with every key used; the screen shows the prompt and the echo.
    std::string screen;
    // Characters are at even offsets and attributes at odd ones. Cells never written hold 0 and
    // are taken as blanks, so the searches below can count on blanks.
    for (std::uint16_t i = 0; i < 80 * 25; ++i) {
        const auto c = m.memory().read8(machine::colour_segment, static_cast<std::uint16_t>(2 * i));
        screen += c == 0 ? ' ' : static_cast<char>(c);
    }
    EXPECT_NE(screen.find("C:\\>ECHO hi"), std::string::npos);
    // Three blanks on each side single out the line that ECHO printed; in the typed command only
    // one blank stands before hi.
    EXPECT_NE(screen.find("   hi   "), std::string::npos) << screen;
    EXPECT_NE(screen.find("inner"), std::string::npos);
    EXPECT_NE(screen.find("C:\\>EXIT"), std::string::npos);
}

}  // namespace
