// Files on the serial ports: OPEN "COMn:..." with its options, the reads and
// writes through the UART to a host line (files, a pseudo-terminal, TCP on
// the loopback between two programs), ON COM, the carrier, and a line that
// goes away while a program reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "cli/serial_lines.hpp"
#include "machine/machine.hpp"
#include "tests/basic/read_file.hpp"
#include "tests/basic/run_with_keys.hpp"
#include "tests/cli/test_lines.hpp"
#include "tests/scratch.hpp"

using namespace qbcall;
using testing_support::open_test_line;
using testing_support::read_file;

namespace {

namespace fs = std::filesystem;

// Creates the directory on each call, so a caller can write to the returned path at once. Names
// are fixed, so a later use of the same name finds the earlier file.
fs::path scratch(const std::string& name) {
    auto dir = test::scratch_root() / "com_files";
    fs::create_directories(dir);
    return dir / name;
}

// The screen, and the fault that ended the run if it did not end well.
std::string run_on(machine::Machine& m, std::string_view source) {
    const auto r = testing_support::run_with_keys(m, source);
    // A fault's description goes on a line after the screen text, so an exact comparison with the
    // expected screen also fails when the program ended badly.
    return r.screen() + (r.result.status == host::basic::RunStatus::ended ? "" : "\n" + r.result.describe());
}

// A program on COM1 fed by file IN, its output in file OUT.
std::string run_with_files(std::string_view source, const std::string& in, std::string& sent) {
    const fs::path in_file = scratch("in.bin"), out_file = scratch("out.bin");
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the line opens the file. Binary mode keeps CR, LF and the 1A byte as given.
    std::ofstream(in_file, std::ios::binary) << in;
    // Removes what an earlier test sent; otherwise a run that wrote nothing could pass on old
    // output.
    fs::remove(out_file);
    std::string out;
    {
        machine::Machine m;
        m.serial().attach(1, open_test_line("file:" + in_file.string() + "," + out_file.string()));
        out = run_on(m, source);
    }  // the line is closed: OUT is written
    // A missing output file counts as nothing sent.
    sent = read_file(out_file).value_or("");
    return out;
}

// LOC counts the bytes waiting and LOF the room left in the 512-byte buffer: the input is 10 + 22
// + 11 = 43 bytes, and 512 - 43 = 469. After both line reads 11 bytes remain, INPUT$(3) leaves 8,
// and the GET of 4 leaves "Rest", hence the final LOC of 4. For GET and PUT the number after the
// file is a byte count, so PUT with 3 sends just "put" of "put it".
TEST(BasicComFiles, ReadsAndWritesThroughTheLine) {
    std::string sent;
    const std::string out = run_with_files(
        "OPEN \"COM1:9600,N,8,1\" FOR RANDOM AS #1\n"
        "PRINT LOC(1); LOF(1); EOF(1)\n"
        "LINE INPUT #1, a$: PRINT \"[\"; a$; \"]\"\n"
        "INPUT #1, n, s$: PRINT n; \"[\"; s$; \"]\"\n"
        "PRINT \"[\"; INPUT$(3, #1); \"]\"; LOC(1)\n"
        "x$ = SPACE$(4): GET #1, 4, x$: PRINT \"[\"; x$; \"]\"\n"
        "PRINT #1, \"hello\"; 42\n"
        "WRITE #1, \"w\", 1.5\n"
        "y$ = \"put it\": PUT #1, 3, y$\n"
        "PRINT EOF(1); LOC(1)\n"
        "CLOSE #1\n",
        "line one\r\n 12 , \"quoted, text\"\r\nabcdefgRest", sent);
    EXPECT_EQ(out,
              " 43  469  0\n"
              "[line one]\n"
              " 12 [quoted, text]\n"
              "[abc] 8\n"
              "[defg]\n"
              " 0  4");
    EXPECT_EQ(sent, "hello 42 \r\n\"w\",1.5\r\nput");
}

TEST(BasicComFiles, OptionsSetTheLineAndBadOnesGiveQuickBasicsErrors) {
    struct Case {
        const char* name;
        const char* result;
    };
    // Omitted fields keep the defaults 300,E,7,1. An option that can't be parsed (RBX) gives error
    // 64, while a well-formed one with a value out of range (RB0, CS70000) gives error 5. 1.5 stop
    // bits read back as 2.
    const Case cases[] = {
        {"COM1:", "ok 300 E 7 1"},
        {"COM1:1200,O,7,2", "ok 1200 O 7 2"},
        {"COM1:19200,n,8,1,rs,cs0,ds0,cd0,lf,asc,rb2048,tb4096", "ok 19200 N 8 1"},
        {"COM1:,,,,OP0", "ok 300 E 7 1"},
        {"COM1:9600,M,5,1.5,BIN,PE", "ok 9600 M 5 2"},
        {"COM1:1234,N,8,1", "error 64"},
        {"COM1:9600,X,8,1", "error 64"},
        {"COM1:9600,N,9,1", "error 64"},
        {"COM1:9600,N,8,3", "error 64"},
        {"COM1:9600,N,8,1,XX", "error 64"},
        {"COM1:9600,N,8,1,RBX", "error 64"},
        {"COM1:9600,N,8,1,RB0", "error 5"},
        {"COM1:9600,N,8,1,CS70000", "error 5"},
        {"COM3:9600", "error 68"},
    };
    for (const auto& c : cases) {
        // A fresh machine for each case, so no settings carry over from the case before.
        machine::Machine m;
        // The input file must exist but needs no content, since these programs only open the port.
        std::ofstream(scratch("empty.bin")).flush();
        m.serial().attach(1, open_test_line("file:" + scratch("empty.bin").string() + ","));
        // A failed OPEN jumps to t, prints the code and resumes at x, where the program ends
        // normally; so the screen holds either "ok" or "error" with the number.
        const std::string out =
            run_on(m, std::string("ON ERROR GOTO t\nOPEN \"") + c.name +
                          "\" AS #1\nPRINT \"ok\";: END\nt: PRINT \"error\"; ERR: RESUME x\nx:\n");
        std::string got = out;
        // The settings are read back from the port only after a successful OPEN; an error text is
        // compared as it stands.
        if (out == "ok") {
            const machine::LineSettings s = m.serial().port(1)->settings();
            // Indexes the letters by the parity's enum value, so the string must keep the enum's
            // order; E, for example, is index 2.
            const char parity = "NOEMS"[static_cast<int>(s.parity)];
            got = "ok " + std::to_string(s.baud) + " " + parity + " " + std::to_string(s.data_bits) + " " +
                  std::to_string(s.stop_bits);
        }
        EXPECT_EQ(got, c.result) << c.name;
    }
}

// With ASC, byte 1A ends the input: EOF turns true after the second line, and a further read gives
// error 62 instead of returning "not read". The second line also shows that a bare line feed ends
// a line.
TEST(BasicComFiles, AscLineFeedsAndCarriageReturns) {
    std::string sent;
    const std::string out = run_with_files(
        "OPEN \"COM1:9600,N,8,1,ASC,LF\" FOR RANDOM AS #1\n"
        "LINE INPUT #1, a$: LINE INPUT #1, b$: PRINT a$; \"|\"; b$; \"|\"; EOF(1)\n"
        "ON ERROR GOTO t: LINE INPUT #1, c$: PRINT \"read past\": END\n"
        "t: PRINT \"error\"; ERR: RESUME n\n"
        "n: PRINT #1, \"one\": CLOSE #1\n",
        "first\r\nsecond\n\x1Anot read", sent);
    EXPECT_EQ(out, "first|second|-1\nerror 62");
    // LF adds a line feed after the carriage return, on top of the one PRINT sends, so two follow
    // "one". CLOSE under ASC then sends the 1A.
    EXPECT_EQ(sent, "one\r\n\n\x1A");
}

TEST(BasicComFiles, WithoutALineAPortIsUnavailableAndAReadOfNothingEnds) {
    machine::Machine bare;
    EXPECT_EQ(run_on(bare, "ON ERROR GOTO t\nOPEN \"COM2:9600,N,8,1\" AS #1\nEND\nt: PRINT ERR\n"), " 68");
    std::string sent;
    const std::string out =
        run_with_files("OPEN \"COM1:9600,N,8,1\" AS #1\nPRINT INPUT$(5, #1)\n", "abc", sent);
    // Five bytes are asked for and the file holds three, so the read can never finish; the run
    // must stop with this message instead of hanging.
    EXPECT_NE(out.find("The program would wait for ever"), std::string::npos) << out;
}

TEST(BasicComFiles, OnComTrapsWhatArrives) {
    std::string sent;
    // Each trap takes all LOC reports, which makes room for the next part of the input: 1300 = 512
    // + 512 + 276, so the third trap ends the loop. The count to 10000 bounds the wait if no trap
    // comes. Switching the trap off and on again inside the first handler must not lose or repeat
    // a part.
    const std::string out = run_with_files(
        "OPEN \"COM1:9600,N,8,1\" AS #1\n"
        "ON COM(1) GOSUB got\n"
        "COM(1) ON\n"
        "DO WHILE n < 3: i = i + 1: IF i > 10000 THEN PRINT \"no trap\": END\nLOOP\n"
        "COM(1) OFF: PRINT t$\nEND\n"
        "got: n = n + 1: k = LOC(1): s$ = INPUT$(k, #1): t$ = t$ + STR$(k)\n"
        "IF n = 1 THEN COM(1) STOP: COM(1) ON\n"
        "RETURN\n",
        std::string(1300, 'x'), sent);
    // The receive buffer holds 512 bytes; what did not fit waits on the line.
    EXPECT_EQ(out, " 512 512 276");
}

// Two programs on two machines, one answering on a TCP port of the
// loopback, the other calling it: a large transfer arrives whole, the
// answer comes back, and the answerer's OPEN waits for the carrier.
TEST(BasicComFiles, TwoProgramsTalkThroughTcp) {
    std::string announce;
    // Port 0 lets the system pick a free port; the announcement carries the real one after its
    // last colon.
    auto answering = open_test_line("listen:0", &announce);
    const std::string port = announce.substr(announce.rfind(':') + 1);
    machine::Machine a, b;
    a.serial().attach(1, std::move(answering));
    std::string a_out, b_out;
    std::thread answerer([&] {
        // Both sides weight each byte by its position p, as p MOD 7 + 1, so bytes out of order
        // change the sum as well as lost ones. At p = 1008 the byte is 1008 MOD 251 = 4 and the
        // weight 1, adding 4. CD10000 lets OPEN wait up to ten seconds for the caller.
        a_out = run_on(a,
                       "OPEN \"COM1:9600,N,8,1,CS0,DS0,CD10000\" AS #1 LEN = 1024\n"
                       "DO WHILE total& < 60000\n"
                       "  n = LOC(1)\n"
                       "  IF n > 0 THEN\n"
                       "    s$ = INPUT$(n, #1)\n"
                       "    FOR i = 1 TO n: sum& = (sum& + ASC(MID$(s$, i, 1)) * ((total& + i) MOD 7 + 1)) "
                       "MOD 1000003: NEXT\n"
                       "    total& = total& + n\n"
                       "  END IF\n"
                       "LOOP\n"
                       "PRINT #1, total&; sum&\n"
                       "PRINT total&; sum&\n");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the answerer waits for the call
    b.serial().attach(1, open_test_line("tcp:127.0.0.1:" + port));
    // The semicolon after s$ keeps line ends out of the stream, so 60 blocks of 1000 make exactly
    // the 60000 bytes the answerer counts to. INPUT then waits for its total and sum.
    b_out = run_on(b,
                   "OPEN \"COM1:9600,N,8,1\" AS #1\n"
                   "FOR k = 0 TO 59\n"
                   "  s$ = \"\": FOR i = 1 TO 1000: s$ = s$ + CHR$((k * 1000 + i) MOD 251): NEXT\n"
                   "  PRINT #1, s$;\n"
                   "  FOR i = 1 TO 1000: sum& = (sum& + ((k * 1000 + i) MOD 251) * ((k * 1000 + i) MOD 7 + "
                   "1)) MOD 1000003: NEXT\n"
                   "NEXT\n"
                   "INPUT #1, total&, theirs&\n"
                   "PRINT total&; theirs& = sum&\n");
    // The thread writes a_out and uses a by reference, so it must finish before the text is
    // checked or either goes away.
    answerer.join();
    EXPECT_EQ(b_out, " 60000 -1");
    // Only the total is checked here; the sum after it was already compared by the caller, whose
    // -1 is BASIC's true.
    EXPECT_EQ(a_out.substr(0, 7), " 60000 ") << a_out;
}

TEST(BasicComFiles, TheAnswererTimesOutWithoutACarrier) {
    machine::Machine m;
    m.serial().attach(1, open_test_line("listen:0"));
    // Nobody calls, so OPEN gives up after the 200 milliseconds of CD200 with error 24.
    EXPECT_EQ(run_on(m, "ON ERROR GOTO t\nOPEN \"COM1:9600,N,8,1,CS0,DS0,CD200\" AS #1\nEND\nt: PRINT ERR\n"),
              " 24");
}

// A program and the test through a pseudo-terminal: the test is the device
// at its other end, and then unplugs it while the program reads.
TEST(BasicComFiles, APseudoTerminalAndADeviceThatGoesAway) {
    std::string announce;
    auto pty = open_test_line("pty", &announce);
    // The announcement ends with the name of the terminal's other end, which is then opened as an
    // ordinary device line for the program.
    const std::string name = announce.substr(announce.rfind(' ') + 1);
    auto device_side = open_test_line(name);
    machine::Machine m;
    m.serial().attach(1, std::move(device_side));
    std::thread peer([&] {
        std::string got;
        // Bounds the wait for READY, so a program that fails early can't leave join waiting for
        // ever.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (got.find("READY\r\n") == std::string::npos && std::chrono::steady_clock::now() < give_up) {
            if (const auto c = pty->receive())
                got += static_cast<char>(*c);
            else
                pty->wait(100);
        }
        // Sending starts only after READY, when the program has its port open. The letters repeat
        // every 26 bytes, so the program can check each by its count.
        for (int i = 0; i < 20000; ++i) pty->send(static_cast<std::uint8_t>('a' + i % 26));
        // Gives the program time to read the rest before the hang-up, since all 20000 bytes are
        // expected.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pty.reset();  // the other end goes away
    });
    // The count goes up only after a successful read, so the read that fails with error 57 leaves
    // n& at 20000. Byte 27 is checked as 97 + 26 MOD 26, again "a".
    const std::string out = run_on(m,
                                   "OPEN \"COM1:9600,N,8,1,CS0,DS0\" AS #1\n"
                                   "PRINT #1, \"READY\"\n"
                                   "ON ERROR GOTO gone\n"
                                   "DO: s$ = INPUT$(1, #1): n& = n& + 1\n"
                                   "  IF s$ <> CHR$(97 + (n& - 1) MOD 26) THEN PRINT \"wrong at\"; n&: END\n"
                                   "LOOP\n"
                                   "gone: PRINT n&; ERR\n");
    peer.join();
    EXPECT_EQ(out, " 20000  57");
}

}  // namespace
