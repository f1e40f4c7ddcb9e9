// The devices a program opens by name (SCRN:, CONS:, KYBD:, LPT1: to LPT3:)
// and LPRINT: where their text goes, what the keyboard device reads, and
// the errors of a port without a printer and of devices not offered.
#include <gtest/gtest.h>

#include "frame/library.hpp"
#include "host/basic/program.hpp"
#include "host/basic/run/console.hpp"
#include "host/key_script.hpp"
#include "routines/registry.hpp"
#include "tests/basic/screen_text.hpp"

using namespace qbcall;
using host::basic::RunStatus;

namespace {

// Each test gets a new machine, but all runs within one test share it: the screen, the printer and
// the collected text carry over. Programs run in a loop therefore start with CLS.
class BasicDevices : public ::testing::Test {
protected:
    // The order of these members matters: the library is built on the machine and the caller on
    // the library, and they are destroyed in reverse.
    machine::Machine m;
    frame::Library lib{m, routines::registry()};
    host::Caller caller{lib};
    std::string printed;

    // Until this is called, LPT1 has no printer and LPRINT fails with error 24. The text of later
    // runs is added to the same string, so a test that compares run by run clears it first.
    void attach_printer() {
        m.print_screen().attach_printer([this](std::string_view text) {
            printed += text;
            return true;
        });
    }
    // The keys replace those of the run before. The program must end normally, so one that expects
    // an error has to trap it; a failed check is reported and the screen is still returned.
    std::string run(std::string_view source, std::string_view keys = "") {
        m.keyboard().set_source(std::make_unique<machine::ScriptedKeys>(host::parse_key_script(keys)));
        const auto result = host::basic::run_source(caller, source, "T.BAS", {});
        EXPECT_EQ(result.status, RunStatus::ended) << result.describe();
        return testing_support::screen_text(m);
    }
};

TEST_F(BasicDevices, LprintWritesToTheAttachedPrinter) {
    attach_printer();
    // The comma moves to the next print zone, at column 15. "no end" leaves its line open, and the
    // file on the same port, named in lower case, continues it.
    EXPECT_EQ(run("LPRINT \"a\"; 1, \"b\"\nLPRINT USING \"###.##\"; 3.14159\nLPRINT \"no end\";\n"
                  "OPEN \"lpt1:\" FOR OUTPUT AS #2: PRINT #2, \" more\": CLOSE #2\nPRINT \"done\""),
              "done");
    EXPECT_EQ(printed, "a 1           b\n  3.14\nno end more\n");
}

TEST_F(BasicDevices, LposIsWhereTheHeadIsOnItsLine) {
    // Every byte counts a place (an escape sequence too), a backspace goes
    // back one, CR starts the line again; a file on LPT1: moves the same head.
    attach_printer();
    // After "abc" the head is at 4. "de" takes it to 6 and the backspace to 5, the line end to 1,
    // Escape and "E" to 3, and "xy" through the file to 5. LPOS(2) is another port, still at 1,
    // and port 4 gives error 5.
    EXPECT_EQ(
        run("LPRINT \"abc\";: a = LPOS(0)\nLPRINT \"de\"; CHR$(8);: b = LPOS(1)\nLPRINT: c = LPOS(1)\n"
            "LPRINT CHR$(27); \"E\";: d = LPOS(1)\n"
            "OPEN \"LPT1:\" FOR OUTPUT AS #1: PRINT #1, \"xy\";: e = LPOS(1): CLOSE #1\n"
            "PRINT a; b; c; d; e; LPOS(2)\nON ERROR GOTO h: PRINT LPOS(4)\nEND\nh: PRINT ERR: RESUME NEXT"),
        " 4  5  1  3  5  1\n 5");
}

TEST_F(BasicDevices, PrinterLinesWrapAtTheirWidth) {
    struct Case {
        const char* statements;
        std::string printed;
    };
    // 85 characters at the default width of 80 split into 80 and 5. Width 255 means no wrapping at
    // all, so 300 characters stay on one line instead of breaking after 255.
    const Case cases[] = {
        {"LPRINT STRING$(85, \"x\")", std::string(80, 'x') + "\n" + std::string(5, 'x') + "\n"},
        {"LPRINT STRING$(80, \"x\")", std::string(80, 'x') + "\n"},  // the line end needs no room
        {"WIDTH LPRINT 10: LPRINT \"abcdefghijklmno\"", "abcdefghij\nklmno\n"},
        {"WIDTH \"lpt1:\", 4: OPEN \"LPT1:\" FOR OUTPUT AS #1: PRINT #1, \"abcdef\"", "abcd\nef\n"},
        {"w$ = \"LPT1:\": WIDTH w$, 3: LPRINT \"abcd\"", "abc\nd\n"},
        {"WIDTH LPRINT 255: LPRINT STRING$(300, \"y\")", std::string(300, 'y') + "\n"},
    };
    attach_printer();
    for (const auto& c : cases) {
        printed.clear();
        run(c.statements);
        EXPECT_EQ(printed, c.printed) << c.statements;
    }
    struct Bad {
        const char* statements;
        int err;
    };
    const Bad bad[] = {{"WIDTH LPRINT 0", 5},
                       {"WIDTH LPRINT 256", 5},
                       {"WIDTH \"LPT4:\", 80", 64},
                       {"WIDTH \"COM5:\", 80", 64},
                       {"WIDTH \"KYBD:\", 80", 64}};
    for (const auto& b : bad) {
        const std::string source = std::string("CLS\nON ERROR GOTO h\n") + b.statements +
                                   "\nPRINT \"none\"\nEND\nh: PRINT ERR: RESUME NEXT";
        const std::string screen = run(source);
        // The handler's RESUME NEXT goes on to print "none" below the error, so only the first row
        // is compared. The blank before the number is the place PRINT keeps for a sign.
        EXPECT_EQ(screen.substr(0, screen.find('\n')), " " + std::to_string(b.err)) << b.statements;
    }
}

TEST_F(BasicDevices, ScreenAndConsoleDevicesPrintAsPrintDoes) {
    EXPECT_EQ(run("OPEN \"SCRN:\" FOR OUTPUT AS #1\nPRINT #1, \"one\"; 2\nCOLOR 14\nPRINT #1, \"three\"\n"
                  "OPEN \"CONS:\" FOR APPEND AS #2: WRITE #2, \"four\", 5\nCLOSE\nPRINT \"six\""),
              "one 2\nthree\n\"four\",5\nsix");
    // A text row takes 80 cells of two bytes, so 160 is the start of the second row and the byte
    // after it is the attribute of its first cell.
    EXPECT_EQ(m.memory().read8(0xB800, 160 + 1), 14);  // "three" in the colour of COLOR
}

TEST_F(BasicDevices, TheKeyboardDeviceReadsKeysWithoutShowingThem) {
    // INPUT # drops the blanks around its fields, giving 42 and "text". F1 arrives as two
    // characters, the first of them CHR$(0), so "z" and F1 together satisfy INPUT$(3) and the
    // second character has code 0.
    EXPECT_EQ(run("OPEN \"KYBD:\" FOR INPUT AS #1\nLINE INPUT #1, l$\nINPUT #1, n, s$\nx$ = INPUT$(3, #1)\n"
                  "PRINT \"[\"; l$; \"]\"; n; \"[\"; s$; \"]\"; LEN(x$); ASC(MID$(x$, 2, 1)); EOF(1)",
                  "a line{Enter}  42, text {Enter}z{F1}"),
              "[a line] 42 [text] 3  0  0");
}

TEST_F(BasicDevices, ErrorsOfPortsAndDevices) {
    struct Case {
        const char* statements;
        int err;
    };
    const Case cases[] = {
        {"LPRINT \"x\"", 24},  // no printer on LPT1
        {"OPEN \"LPT2:\" FOR OUTPUT AS #1: PRINT #1, \"x\"", 24},
        {"OPEN \"COM1:\" FOR OUTPUT AS #1", 68},
        {"OPEN \"com1:9600,N,8,1,CS,DS,CD\" FOR RANDOM AS #1", 68},
        {"OPEN \"COM4:1200\" AS #1", 68},
        {"OPEN \"KYBD:\" FOR OUTPUT AS #1", 54},
        {"OPEN \"SCRN:\" FOR INPUT AS #1", 54},
        {"OPEN \"LPT1:\" FOR RANDOM AS #1", 54},
    };
    for (const auto& c : cases) {
        const std::string source = std::string("CLS\nON ERROR GOTO h\n") + c.statements +
                                   "\nPRINT \"none\"\nEND\nh: PRINT ERR: RESUME NEXT";
        // Three characters hold the sign's blank and a two-digit error number.
        EXPECT_EQ(run(source).substr(0, 3), " " + std::to_string(c.err)) << c.statements;
    }
    attach_printer();
    // The printer is on LPT1 only. A single 24 means that OPEN succeeds and PRINT # fails; a
    // failed OPEN would have left #1 closed and added a 52.
    EXPECT_EQ(run("CLS\nON ERROR GOTO h\nOPEN \"LPT3:\" FOR OUTPUT AS #1: PRINT #1, \"x\"\nEND\nh: PRINT "
                  "ERR: RESUME NEXT"),
              " 24");
    EXPECT_EQ(printed, "");
}

TEST_F(BasicDevices, SerialDevicesWithoutALineAreUnavailable) {
    // The default machine has COM1 and COM2 fitted, not COM3.
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"COM2:2400,N,8,1",
         "T.BAS:1:1: Device unavailable: COM2: (no line is attached to it: qbcall run --serial COM2=...) "
         "(error 68)"},
        {"COM3:", "T.BAS:1:1: Device unavailable: COM3: (this machine has no such serial port) (error 68)"},
    };
    for (const auto& c : cases) {
        // The program is run directly because it ends in an untrapped error, which the fixture's
        // run would report as a failure.
        const auto result = host::basic::run_source(
            caller, std::string("OPEN \"") + c.name + "\" FOR RANDOM AS #1", "T.BAS", {});
        EXPECT_EQ(result.describe(), c.message);
    }
}

// LPRINT's printer file has a slot of its own, which no file number names:
// #0 is "Bad file name or number" for every statement after an LPRINT too.
TEST_F(BasicDevices, TheFileNumberZeroIsNeverThePrinter) {
    attach_printer();
    // Each of the five uses of #0 gives 52. That "two" still prints shows that CLOSE #0 left the
    // printer's file alone.
    EXPECT_EQ(
        run("CLS\nON ERROR GOTO h\nLPRINT \"one\"\nPRINT #0, \"a\": WRITE #0, 1: PRINT #0, USING \"#\"; 2\n"
            "CLOSE #0: x = LOF(0)\nLPRINT \"two\"\nEND\nh: PRINT ERR;: RESUME NEXT"),
        " 52  52  52  52  52");
    EXPECT_EQ(printed, "one\ntwo\n");
}

}  // namespace
