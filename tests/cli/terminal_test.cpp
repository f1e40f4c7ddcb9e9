// The interactive front end on a real pseudo-terminal: tmux runs the
// command in a window of a chosen size, types keys into it and reads the
// screen back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/command_line.hpp"

namespace {

// Keeps just the text, so a failed command shows up as unexpected output in the checks.
std::string shell_output(const std::string& command) {
    return qbcall::test::shell(command).text;
}

// Makes one shell word of s. Nothing is special inside single quotes, so a quote in s has to close
// the string, add an escaped quote and open it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// One tmux server of our own with one window.
class Tmux {
public:
    // The process id and the counter give each object its own socket name, so tests running side
    // by side do not share a server. The session starts detached and needs no terminal of its own.
    // tmux hands the command to a shell, which is why it may contain semicolons; LANG is then set
    // for the first command in it.
    Tmux(int width, int height, const std::string& command) {
        static int count = 0;
        socket_ = "qbcall-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
        run("new-session -d -x " + std::to_string(width) + " -y " + std::to_string(height) + " " +
            quoted("env LANG=C.UTF-8 " + command));
    }
    // Ends whatever still runs in the window too, such as the sleep from run_in_window.
    ~Tmux() { run("kill-server"); }
    // A copy would hold the same socket name, and its destructor would kill the server still in
    // use.
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    std::string run(const std::string& args) const {
        // -f /dev/null keeps the user's tmux configuration out of the test, and 2>&1 puts tmux's
        // own error messages into the returned text.
        return shell_output("tmux -L " + socket_ + " -f /dev/null " + args + " 2>&1");
    }
    std::string screen() const { return run("capture-pane -p"); }
    // The index is the window row counted from 0. Empty rows are kept, and a newline at the very
    // end adds no extra entry: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::string s = screen();
        std::size_t at = 0;
        while (at < s.size()) {
            const auto end = s.find('\n', at);
            out.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return out;
    }
    // Expands a tmux format such as #{cursor_x}. The newline at the end is removed so that
    // wait_until can compare for equality.
    std::string query(const std::string& format) const {
        auto s = run("display -p " + quoted(format));
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // The text reaches the shell unquoted, so "F11 F12" is two keys. A caller who wants blanks or
    // special characters kept must quote them.
    void keys(const std::string& keys) const { run("send-keys " + keys); }
    void resize(int width, int height) const {
        run("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
    }
    // Waits until the screen shows `text`, or gives up after a minute: a
    // machine busy with other builds can take seconds to start a run.
    bool wait_for(const std::string& text) const {
        // Looks before it sleeps, so text already on the screen returns at once, even if it was
        // there before the last key. Text broken over two rows is not found, as the capture has a
        // newline between them.
        for (int i = 0; i < 1200; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Like wait_for, but the expanded format has to equal value exactly.
    bool wait_until(const std::string& format, const std::string& value) const {
        for (int i = 0; i < 1200; ++i) {
            if (query(format) == value) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::string socket_;
};

std::string program_file(const std::string& name, const std::string& text) {
    return qbcall::test::test_file("qbcall_terminal_test", name, text);
}

const std::string cli = QBCALL_CLI_PATH;

// A screen with marks at its corners; it waits for q.
const std::string corners = program_file("corners.bas",
                                         "CLS\nPRINT \"TOP-LEFT\"\nLOCATE 25, 72: PRINT \"BOT-RIGHT\";\n"
                                         "LOCATE 12, 30: PRINT \"middle\";\n"
                                         "DO: k$ = INKEY$: LOOP UNTIL k$ = \"q\"\n");

// The exit status is printed where wait_for can see it. The sleep keeps the window open
// afterwards; without it the session would end with the command and there would be no screen left
// to read.
std::string run_in_window(const std::string& program) {
    return cli + " run " + program + "; echo EXIT=$?; sleep 60";
}

// A screen that fits is centred: in 100x30, left is (100 - 80) / 2 = 10 and top is (30 - 25) / 2 =
// 2. One that does not fit starts at 0, 0, and a null message stands for a screen that fits.
struct SizeCase {
    const char* name;
    int width, height;
    int top, left;        // where the PC screen's first cell lands
    const char* message;  // the last line, when the screen does not fit
};

class TerminalSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TerminalSizes, ScreenIsDrawnWholeOrCutWithAMessage) {
    const auto& c = GetParam();
    Tmux tmux(c.width, c.height, run_in_window(corners));
    // "middle" is the program's last output, so the whole screen is drawn.
    ASSERT_TRUE(tmux.wait_for("middle")) << tmux.screen();
    const auto lines = tmux.lines();
    // Guards the row indexes used below.
    ASSERT_GE(lines.size(), static_cast<std::size_t>(c.height));
    EXPECT_EQ(lines[static_cast<std::size_t>(c.top)].find("TOP-LEFT"), static_cast<std::size_t>(c.left));
    // LOCATE counts from 1, so LOCATE 12, 30 lies 11 rows and 29 columns from the screen's first
    // cell.
    EXPECT_EQ(lines[static_cast<std::size_t>(c.top + 11)].find("middle"),
              static_cast<std::size_t>(c.left + 29));
    if (c.message == nullptr) {
        EXPECT_EQ(lines[static_cast<std::size_t>(c.top + 24)].find("BOT-RIGHT"),
                  static_cast<std::size_t>(c.left + 71));
        EXPECT_EQ(tmux.screen().find("Terminal"), std::string::npos);
    } else {
        // The message takes the last window row, so that row of the PC screen is lost as well: a
        // window of 24 rows shows 23 and reports rows 24-25 as cut.
        EXPECT_EQ(lines[static_cast<std::size_t>(c.height - 1)], c.message);
        EXPECT_EQ(tmux.screen().find("BOT-RIGHT"), std::string::npos);
    }
    // Row 1 stays on the screen: nothing scrolls it off.
    tmux.keys("x");
    // The program ignores x, so there is no change to wait for; the pause gives a wrong scroll
    // time to appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(tmux.lines()[static_cast<std::size_t>(c.top)].find("TOP-LEFT"),
              static_cast<std::size_t>(c.left));
    tmux.keys("q");
    EXPECT_TRUE(tmux.wait_for("EXIT=0")) << tmux.screen();
}

INSTANTIATE_TEST_SUITE_P(
    Front, TerminalSizes,
    ::testing::Values(SizeCase{"exact_80x25", 80, 25, 0, 0, nullptr},
                      SizeCase{"centred_in_100x30", 100, 30, 2, 10, nullptr},
                      SizeCase{"one_row_short_80x24", 80, 24, 0, 0,
                               "Terminal 80x24 < screen 80x25: cut rows 24-25"},
                      SizeCase{"small_60x20", 60, 20, 0, 0,
                               "Terminal 60x20 < screen 80x25: cut columns 61-80, rows 20-25"}),
    [](const ::testing::TestParamInfo<SizeCase>& p) { return std::string(p.param.name); });

TEST(TerminalFront, ResizeRepaintsAtOnce) {
    Tmux tmux(60, 20, run_in_window(corners));
    ASSERT_TRUE(tmux.wait_for("Terminal 60x20"));
    tmux.resize(100, 30);
    // The program is only waiting for a key: the repaint comes from the resize.
    ASSERT_TRUE(tmux.wait_for("BOT-RIGHT")) << tmux.screen();
    // The same offsets as in the 100x30 case above.
    EXPECT_EQ(tmux.lines()[2].find("TOP-LEFT"), 10u);
    EXPECT_EQ(tmux.screen().find("Terminal"), std::string::npos);
    tmux.resize(70, 25);
    ASSERT_TRUE(tmux.wait_for("Terminal 70x25 < screen 80x25: cut columns 71-80")) << tmux.screen();
}

TEST(TerminalFront, CursorFollowsTheBiosCursorAndHides) {
    const auto prog = program_file("cursor.bas",
                                   "CLS\nLOCATE 7, 21: PRINT \"at\";\n"
                                   "DO: k$ = INKEY$: LOOP UNTIL k$ <> \"\"\n"
                                   "DEF SEG = &H40: POKE &H61, &H20\n"  // start line bit 5: cursor off
                                   "DO: k$ = INKEY$: LOOP UNTIL k$ = \"q\"\n");
    Tmux tmux(100, 27, run_in_window(prog));
    ASSERT_TRUE(tmux.wait_for("at"));
    // The screen sits at column 10, row 1; the cursor after "at" is at 7,23.
    EXPECT_TRUE(tmux.wait_until("#{cursor_x},#{cursor_y} #{cursor_flag}", "32,7 1"))
        << tmux.query("#{cursor_x},#{cursor_y} #{cursor_flag}");
    // Any key ends the first loop, and the program then does the POKE that hides the cursor.
    tmux.keys("x");
    EXPECT_TRUE(tmux.wait_until("#{cursor_flag}", "0"));
    tmux.keys("q");
    EXPECT_TRUE(tmux.wait_for("EXIT=0"));
}

TEST(TerminalFront, KeysArriveWithScanCodesAndShifts) {
    const auto prog =
        program_file("keys.bas",
                     "DEF SEG = &H40\nPRINT \"ready\"\nDO\n  k$ = INKEY$\n  IF k$ <> \"\" THEN\n"
                     "    IF LEN(k$) = 2 THEN PRINT \"x\"; ASC(MID$(k$, 2, 1)); ELSE PRINT \"c\"; ASC(k$);\n"
                     "    PRINT PEEK(&H17) AND 15\n  END IF\nLOOP UNTIL k$ = \"q\"\n");
    Tmux tmux(80, 25, run_in_window(prog));
    ASSERT_TRUE(tmux.wait_for("ready"));
    // In tmux's key names M- is Alt, C- Ctrl and S- Shift; BTab is Shift+Tab, IC Ins and DC Del.
    tmux.keys("F11 F12 M-x BTab C-Left C-Right S-Up S-F1 C-F5 M-F10 IC DC C-Home C-PgDn");
    // -l sends the text as characters and not as key names.
    tmux.keys("-l 'Köln'");
    // 110 is the n of Köln, the last key sent, so all earlier rows have been printed by then.
    ASSERT_TRUE(tmux.wait_for("c 110  0")) << tmux.screen();
    // An x row holds the scan code of a two-character INKEY$, a c row the character code. The last
    // number is the low four shift bits: 2 left Shift, 4 Ctrl, 8 Alt. Alt+x is scan code 0x2D = 45
    // with 8. With "ready" this makes 19 rows, so nothing scrolls off the 25.
    const std::vector<std::string> want = {
        "x 133  0", "x 134  0", "x 45  8", "x 15  2",  "x 115  4", "x 116  4",
        "x 72  2",  "x 84  2",  "x 98  4", "x 113  8", "x 82  0",  "x 83  0",
        "x 119  4", "x 118  4", "c 75  2", "c 148  0", "c 108  0", "c 110  0",
    };
    const auto lines = tmux.lines();
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i]);
        // Row 0 is "ready", hence i + 1.
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines[i + 1], want[i]);
    }
    tmux.keys("q");
    EXPECT_TRUE(tmux.wait_for("EXIT=0")) << tmux.screen();
}

TEST(TerminalFront, CodePage437IsShownAsUtf8) {
    const auto prog =
        program_file("glyphs.bas",
                     "PRINT CHR$(201); CHR$(205); CHR$(187); \" K\"; CHR$(148); \"ln \"; CHR$(1); CHR$(3)\n"
                     "DO: LOOP UNTIL INKEY$ = \"q\"\n");
    Tmux tmux(80, 25, run_in_window(prog));
    // Codes 1 and 3 must show as their code page 437 glyphs, not act as control characters on the
    // terminal.
    EXPECT_TRUE(tmux.wait_for("╔═╗ Köln ☺♥")) << tmux.screen();
    tmux.keys("q");
}

// Ctrl-Z gives the terminal back to the shell, fg takes it again; Ctrl-C
// ends the run with status 130. The shell's terminal modes are the same
// before and after.
TEST(TerminalFront, SuspendResumeAndInterrupt) {
    const auto prog = program_file(
        "wait.bas", "PRINT \"ready\"\nDO\n  k$ = INKEY$\n  IF k$ <> \"\" THEN PRINT \"got \"; k$\nLOOP\n");
    // Ctrl-Z and fg need the job control of an interactive shell. env -i and --norc give it a
    // fixed environment and prompt, and LANG is set again because env -i clears it.
    Tmux tmux(80, 25, "env -i PATH=/usr/bin:/bin TERM=screen LANG=C.UTF-8 PS1='$ ' bash --norc -i");
    const auto modes = program_file("modes_before", "");
    // stty -g saves the modes before the program can change them; they are compared at the end.
    tmux.keys(quoted("stty -g > " + modes + "; " + cli + " run " + prog) + " Enter");
    ASSERT_TRUE(tmux.wait_for("ready")) << tmux.screen();
    ASSERT_TRUE(tmux.wait_until("#{alternate_on}", "1"));
    tmux.keys("a");
    ASSERT_TRUE(tmux.wait_for("got a"));
    tmux.keys("C-z");
    ASSERT_TRUE(tmux.wait_for("Stopped")) << tmux.screen();
    EXPECT_EQ(tmux.query("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.screen().find("got a"), std::string::npos);  // the shell's screen, not ours
    tmux.keys("fg Enter");
    // The program prints "got a" once, when the key arrives, so seeing it again means the screen
    // was repainted after fg.
    ASSERT_TRUE(tmux.wait_for("got a")) << tmux.screen();
    EXPECT_EQ(tmux.query("#{alternate_on}"), "1");
    tmux.keys("b");  // no Enter needed: the terminal is ours again
    ASSERT_TRUE(tmux.wait_for("got b")) << tmux.screen();
    tmux.keys("C-c");
    // The next line is meant for the shell, so wait until the program has left the alternate
    // screen.
    ASSERT_TRUE(tmux.wait_until("#{alternate_on}", "0"));
    // $? comes first, before another command replaces it. 130 is 128 plus SIGINT's number 2, and
    // the typed line itself contains "status=$?", so its echo cannot satisfy the wait for
    // "status=130".
    tmux.keys(quoted("echo status=$?; [ \"$(stty -g)\" = \"$(cat " + modes + ")\" ] && echo modes-kept") +
              " Enter");
    EXPECT_TRUE(tmux.wait_for("status=130")) << tmux.screen();
    EXPECT_TRUE(tmux.wait_for("modes-kept")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("qbcall run: interrupted"), std::string::npos);
}

}  // namespace
