// TRON and TROFF, the light pen, joystick and user event with nothing
// attached, ERDEV and ERDEV$, WIDTH #n and WIDTH "device", CALLS.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/serial_lines.hpp"
#include "machine/bios_data_area.hpp"
#include "machine/machine.hpp"
#include "tests/basic/run_with_keys.hpp"
#include "tests/scratch.hpp"

using namespace qbcall;

namespace {

namespace fs = std::filesystem;

// The folder is made on the first call and found again on later ones. It is not emptied between
// tests or runs, so a test that checks a file removes the old one first.
fs::path folder() {
    auto dir = test::scratch_root() / "device_statements";
    fs::create_directories(dir);
    return dir;
}

// Binary mode keeps CR LF as two characters, which the expected strings below spell out. A file
// that cannot be opened reads as an empty string.
std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

machine::MachineConfig on_folder() {
    machine::MachineConfig c;
    c.drives = {{'C', folder().string(), ""}};
    return c;
}

// A run that does not end normally has its error added on a new line after the screen, so one
// string comparison checks both. The machine belongs to the caller, who can attach lines before
// the run and read memory after it.
std::string run_on(machine::Machine& m, std::string_view source) {
    const auto r = testing_support::run_with_keys(m, source);
    return r.screen() + (r.result.status == host::basic::RunStatus::ended ? "" : "\n" + r.result.describe());
}

std::string run(std::string_view source) {
    machine::Machine m(on_folder());
    return run_on(m, source);
}

TEST(BasicDeviceStatements, TronShowsEachNumberedLineAsItStarts) {
    EXPECT_EQ(run("10 PRINT \"a\";\n"
                  "20 TRON\n"
                  "30 PRINT \"b\";\n"
                  "   PRINT \"-\";\n"
                  "40 FOR i = 1 TO 2: PRINT i;: NEXT\n"
                  "50 GOSUB 90\n"
                  "60 TROFF\n"
                  "70 PRINT \"c\"\n"
                  "80 END\n"
                  "90 RETURN\n"),
              "a[30]b-[40] 1  2 [50][90][60]c");
}

TEST(BasicDeviceStatements, PenJoystickAndUserEventsWithNothingAttached) {
    // The error handler is set only after the sum, so a failure in the first part would end the
    // run and show its message. The six calls with numbers out of range then give 5 each, and
    // RESUME NEXT goes on with the next statement on the same line.
    EXPECT_EQ(run("ON PEN GOSUB h: PEN ON\n"
                  "ON STRIG(0) GOSUB h: ON STRIG(6) GOSUB h: STRIG(0) ON: STRIG(6) STOP: STRIG ON\n"
                  "ON UEVENT GOSUB h: UEVENT ON\n"
                  "FOR i = 1 TO 50: NEXT\n"
                  "FOR n = 0 TO 9: t = t + ABS(PEN(n)): NEXT\n"
                  "FOR n = 0 TO 3: t = t + ABS(STICK(n)): NEXT\n"
                  "FOR n = 0 TO 7: t = t + ABS(STRIG(n)): NEXT\n"
                  "PRINT \"sum\"; t\n"
                  "PEN OFF: STRIG(0) OFF: UEVENT STOP: STRIG OFF\n"
                  "ON ERROR GOTO e\n"
                  "x = PEN(10): x = PEN(-1): x = STICK(4): x = STRIG(8): STRIG(1) ON: ON STRIG(3) GOSUB h\n"
                  "END\n"
                  "h: PRINT \"trapped\": RETURN\n"
                  "e: PRINT ERR;: RESUME NEXT\n"),
              "sum 0\n 5  5  5  5  5  5");
}

TEST(BasicDeviceStatements, ErdevTellsTheLastDeviceError) {
    // ERDEV is 0 and ERDEV$ empty until a device fails. Afterwards the name comes padded with
    // blanks to eight characters.
    EXPECT_EQ(run("PRINT ERDEV; \"[\"; ERDEV$; \"]\"\n"
                  "ON ERROR GOTO e\n"
                  "LPRINT \"no printer\"\n"
                  "PRINT HEX$(ERDEV); \"[\"; ERDEV$; \"]\"\n"
                  "END\n"
                  "e: PRINT ERR: RESUME NEXT\n"),
              " 0 []\n 24\nA002[LPT1    ]");
    machine::Machine m;
    std::string words;
    std::string error;
    // The line is attached to COM2 but nobody connects to it. CS0 and DS0 turn those two checks
    // off, so OPEN waits for the carrier, as CD100 asks, and gives up with error 24.
    m.serial().attach(2, cli::open_line(*cli::parse_line_request("listen:0", error), words));
    EXPECT_EQ(run_on(m,
                     "ON ERROR GOTO e\nOPEN \"COM2:9600,N,8,1,CS0,DS0,CD100\" AS #1\n"
                     "PRINT HEX$(ERDEV); \"[\"; ERDEV$; \"]\"\nEND\ne: PRINT ERR: RESUME NEXT\n"),
              " 24\n8002[COM2    ]");
}

TEST(BasicDeviceStatements, WidthOfAFileAndOfADevice) {
    // Files left by an earlier run could otherwise satisfy the checks at the end.
    fs::remove(folder() / "W.TXT");
    fs::remove(folder() / "SENT.TXT");
    std::ofstream(folder() / "NONE.TXT").flush();
    machine::Machine m(on_folder());
    std::string words, error;
    // The first path is the line's input, empty here, and the second receives what the program
    // sends.
    m.serial().attach(1, cli::open_line(*cli::parse_line_request("file:" + (folder() / "NONE.TXT").string() +
                                                                     "," + (folder() / "SENT.TXT").string(),
                                                                 error),
                                        words));
    const std::string out = run_on(m,
                                   "WIDTH \"SCRN:\", 40\n"
                                   "PRINT \"forty\"\n"
                                   "OPEN \"W.TXT\" FOR OUTPUT AS #1\n"
                                   "WIDTH #1, 5\n"
                                   "PRINT #1, \"abcdefgh\": PRINT #1, \"xy\";: PRINT #1, \"zuvw\"\n"
                                   "CLOSE #1\n"
                                   "WIDTH \"COM1:\", 3\n"
                                   "OPEN \"COM1:9600,N,8,1\" AS #2: PRINT #2, \"abcdef\": CLOSE #2\n"
                                   "ON ERROR GOTO e\n"
                                   "OPEN \"W.TXT\" FOR APPEND AS #1: WIDTH #1, 0: WIDTH #1, 256: CLOSE #1\n"
                                   "WIDTH \"XYZ:\", 10: WIDTH \"COM5:\", 10: WIDTH #9, 10\n"
                                   "END\n"
                                   "e: PRINT ERR;: RESUME NEXT\n");
    m.serial().attach(1, nullptr);  // the line is closed: what it was sent is written
    // Widths 0 and 256 give 5, the two unknown devices 64, and file #9, which is not open, 52.
    EXPECT_EQ(out, "forty\n 5  5  64  64  52");
    // The column carries over from one PRINT # to the next: "xy" leaves three places of five, so
    // "zuv" fills the line and "w" starts another.
    EXPECT_EQ(read_file(folder() / "W.TXT"), "abcde\r\nfgh\r\nxyzuv\r\nw\r\n");
    EXPECT_EQ(read_file(folder() / "SENT.TXT"), "abc\r\ndef\r\n");
    EXPECT_EQ(m.memory().read16(machine::bda::segment, machine::bda::columns), 40);
}

TEST(BasicDeviceStatements, IoctlFindsNoDeviceWithControlStrings) {
    // Files 1 and 2 are open but take no control strings, so the first four statements give 5.
    // File 3 is not open and gives 52 twice.
    EXPECT_EQ(run("ON ERROR GOTO e\n"
                  "OPEN \"NUL\" FOR OUTPUT AS #1: OPEN \"SCRN:\" FOR OUTPUT AS #2\n"
                  "IOCTL #1, \"PS\": IOCTL 2, \"\": x$ = IOCTL$(#1): x$ = IOCTL$(2)\n"
                  "IOCTL #3, \"x\": x$ = IOCTL$(3): IOCTL #1, STRING$(256, \"a\")\n"
                  "END\n"
                  "e: PRINT ERR;: RESUME NEXT\n"),
              " 5  5  5  5  52  52  5");
}

TEST(BasicDeviceStatements, CallsIsCallForTheLibrarysRoutines) {
    // Foreground 14 on background 1 is 1 * 16 + 14 = 30, by either statement.
    EXPECT_EQ(run("DECLARE SUB CALCATTR (f%, b%, a%)\nCALLS CALCATTR(14, 1, a%)\nCALL CALCATTR(14, 1, b%)\n"
                  "PRINT a%; b%\n"),
              " 30  30");
    // Nothing was printed, so the text begins with the line break that run_on puts before an
    // error. Column 7 is the routine's name after "CALLS ".
    EXPECT_EQ(run("CALLS Own(1)\nSUB Own (n)\nEND SUB\n"),
              "\nT.BAS:1:7: CALLS is for routines in other languages: use CALL for a BASIC procedure");
    EXPECT_EQ(run("CALLS ABSOLUTE(0)\n"),
              "\nT.BAS:1:7: CALL ABSOLUTE is not supported: machine code cannot run here");
}

}  // namespace
