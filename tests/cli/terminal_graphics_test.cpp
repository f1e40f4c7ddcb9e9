// The terminal session in a graphics mode on a real pseudo-terminal: the
// session draws a picture into the pty as it would into a terminal; what it
// sent is then played into tmux, a terminal emulator of its own, whose
// screen shows the half blocks and their colours as a person would see them.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/terminal.hpp"
#include "machine/bios_data_area.hpp"
#include "tests/cli/command_line.hpp"

using namespace qbcall;
using cli::Picture;
using cli::Rgb;

namespace {

constexpr Rgb red{0xAA, 0, 0}, green{0, 0xAA, 0}, blue{0, 0, 0xAA};
constexpr const char* drawn_mark = "\x1b]2;QBCALL-DRAWN\x07";

// Mode 13h's shape: above the middle red on the left, blue on the right;
// below it green.
Picture quarters() {
    Picture p;
    p.width = 320;
    p.height = 200;
    p.display_width = 640;
    p.display_height = 400;
    p.pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            p.pixels[static_cast<std::size_t>(y * 320 + x)] = y >= 100 ? green : x < 160 ? red : blue;
    return p;
}

struct Environment {
    const char* colorterm;  // nullptr: unset
    const char* term;
    bool in_tmux;
};

// A terminal type of our own that says it has 24-bit colour (the RGB flag)
// and is xterm-256color otherwise, compiled into a directory of its own.
std::string rgb_terminfo() {
    static const std::string dir = [] {
        const std::string source = test::test_file("qbcall_terminal_graphics_test", "rgb.terminfo",
                                                   "qbcall-rgb|xterm-256color that says it has RGB,\n"
                                                   "\tRGB, use=xterm-256color,\n");
        const auto d = std::filesystem::path(source).parent_path() / "terminfo";
        test::shell("tic -x -o " + d.string() + " " + source + " 2>&1");
        return d.string();
    }();
    return dir;
}

// What a session on a pty sends until `child` has done its part with it,
// the machine in mode 13h and `picture` the card's picture. `answer` is
// typed into the terminal when the session asks for the device attributes;
// the parent reads nothing for `deaf_ms` at first; `report` carries what
// the child says back through a pipe, and `made_ms` how long making the
// session (which draws the first picture) held the child.
struct PtyRun {
    int columns = 80, rows = 25;
    int pixel_width = 0, pixel_height = 0;
    Environment env;
    std::string answer;
    int deaf_ms = 0;
    bool colour = true;  // false: as with NO_COLOR or --color=never
};

std::string session_output(const PtyRun& run, const std::function<Picture()>& picture,
                           const std::function<std::string(cli::TerminalSession&)>& child,
                           std::string* report = nullptr, long* made_ms = nullptr) {
    (void)rgb_terminfo();  // made before the fork
    int report_pipe[2];
    if (pipe(report_pipe) != 0) return "pipe failed";
    int master = -1;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(run.columns);
    size.ws_row = static_cast<unsigned short>(run.rows);
    size.ws_xpixel = static_cast<unsigned short>(run.pixel_width);
    size.ws_ypixel = static_cast<unsigned short>(run.pixel_height);
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return "forkpty failed";
    if (pid == 0) {
        close(report_pipe[0]);
        const Environment& env = run.env;
        setenv("TERM", env.term, 1);
        setenv("TERMINFO", rgb_terminfo().c_str(), 1);
        setenv("LANG", "C.UTF-8", 1);
        if (env.colorterm != nullptr)
            setenv("COLORTERM", env.colorterm, 1);
        else
            unsetenv("COLORTERM");
        unsetenv("STY");
        if (env.in_tmux)
            setenv("TMUX", "/tmp/tmux-test,1,0", 1);
        else
            unsetenv("TMUX");
        machine::Machine m;
        m.memory().write8(machine::bda::segment, machine::bda::video_mode, 0x13);
        cli::TerminalSession::Options options;
        options.picture = [&picture](const machine::Machine&) { return picture(); };
        options.colour = run.colour;
        std::string said;
        {
            const auto before = std::chrono::steady_clock::now();
            cli::TerminalSession session(m, options);
            const auto made = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - before);
            said = std::to_string(made.count()) + "\n" + child(session);
            session.finish_drawing();
            const std::string mark = drawn_mark;
            (void)!::write(STDOUT_FILENO, mark.data(), mark.size());
            (void)!::write(report_pipe[1], said.data(), said.size());
            close(report_pipe[1]);
            std::this_thread::sleep_for(std::chrono::seconds(30));
        }
        std::_Exit(0);
    }
    close(report_pipe[1]);
    if (run.deaf_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(run.deaf_ms));
    std::string out;
    bool answered = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (out.find(drawn_mark) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 200) <= 0) continue;
        char buffer[65536];
        const auto n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        if (!answered && !run.answer.empty() && out.find("\x1b[c") != std::string::npos) {
            answered = true;
            (void)!::write(master, run.answer.data(), run.answer.size());
        }
    }
    std::string said;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(report_pipe[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<std::size_t>(n));
    const auto line_end = said.find('\n');
    if (made_ms != nullptr)
        *made_ms = line_end == std::string::npos ? -1 : std::stol(said.substr(0, line_end));
    if (report != nullptr && line_end != std::string::npos) *report = said.substr(line_end + 1);
    close(report_pipe[0]);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    const auto at = out.find(drawn_mark);
    return at == std::string::npos ? std::string() : out.substr(0, at);
}

// Drawn once, as the session does when it starts.
std::string drawn_once(int columns, int rows, const Environment& env, const Picture& picture) {
    PtyRun run;
    run.columns = columns;
    run.rows = rows;
    run.env = env;
    return session_output(
        run, [&picture] { return picture; }, [](cli::TerminalSession&) { return std::string(); });
}

// One cell of a terminal's screen: its character and its colours as SGR
// gives them ("2;R;G;B", "5;N", or "" for the default).
struct ScreenCell {
    std::string text, fg, bg;
};

// A screen tmux captured with its colours (capture-pane -e), as cells.
std::vector<std::vector<ScreenCell>> parse_screen(const std::string& screen);

// tmux's screen after it has shown `bytes`, row by row.
std::vector<std::vector<ScreenCell>> shown_by_tmux(int columns, int rows, const std::string& bytes) {
    static int count = 0;
    const std::string file =
        test::test_file("qbcall_terminal_graphics_test", "bytes" + std::to_string(++count), bytes);
    const std::string server = "-L qbcall-graphics-" + std::to_string(getpid()) + " -f /dev/null ";
    const std::string tmux = "tmux " + server;
    // Echo off: the answer tmux gives to a device attributes request must
    // not show on the screen.
    test::shell(tmux + "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                " 'stty -echo; env LANG=C.UTF-8 cat " + file + "; tmux " + server +
                "wait-for -S shown; sleep 60' 2>&1");
    test::shell("timeout 30 " + tmux + "wait-for shown 2>&1");
    const std::string screen = test::shell(tmux + "capture-pane -p -e -N 2>&1").text;
    test::shell(tmux + "kill-server 2>&1");
    return parse_screen(screen);
}

std::vector<std::vector<ScreenCell>> parse_screen(const std::string& screen) {
    // Each line: SGR sequences and characters.
    std::vector<std::vector<ScreenCell>> out;
    std::vector<ScreenCell> line;
    std::string fg, bg;
    for (std::size_t i = 0; i < screen.size();) {
        const unsigned char c = static_cast<unsigned char>(screen[i]);
        if (c == '\n') {
            out.push_back(line);
            line.clear();
            ++i;
        } else if (c == 0x1b && i + 1 < screen.size() && screen[i + 1] == '[') {
            const auto end = screen.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
            if (end == std::string::npos) break;
            if (screen[end] == 'm') {
                std::vector<std::string> params;
                std::string p;
                for (std::size_t k = i + 2; k <= end; ++k) {
                    if (screen[k] == ';' || k == end) {
                        params.push_back(p);
                        p.clear();
                    } else {
                        p += screen[k];
                    }
                }
                for (std::size_t k = 0; k < params.size(); ++k) {
                    const std::string& v = params[k];
                    if (v.empty() || v == "0") {
                        fg.clear();
                        bg.clear();
                    } else if (v == "39") {
                        fg.clear();
                    } else if (v == "49") {
                        bg.clear();
                    } else if ((v == "38" || v == "48") && k + 1 < params.size()) {
                        const std::size_t n = params[k + 1] == "2" ? 4 : 2;
                        std::string colour;
                        for (std::size_t j = 1; j <= n && k + j < params.size(); ++j)
                            colour += (j > 1 ? ";" : "") + params[k + j];
                        (v == "38" ? fg : bg) = colour;
                        k += n;
                    }
                }
            }
            i = end + 1;
        } else {
            std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            line.push_back({screen.substr(i, len), fg, bg});
            i += len;
        }
    }
    return out;
}

const std::string half_block = "\u2580";

struct DepthCase {
    const char* name;
    Environment env;
    std::string red, green, blue;  // as SGR names them
};

class TerminalGraphics : public ::testing::TestWithParam<DepthCase> {};

TEST_P(TerminalGraphics, PictureIsShownAsHalfBlocks) {
    const auto& c = GetParam();
    const std::string bytes = drawn_once(80, 25, c.env, quarters());
    ASSERT_FALSE(bytes.empty()) << "the session drew nothing";
    // Inside tmux the session never asks for sixel.
    EXPECT_EQ(bytes.find("\x1b[c") != std::string::npos, !c.env.in_tmux);
    const auto screen = shown_by_tmux(80, 25, bytes);
    ASSERT_GE(screen.size(), 25u);
    for (const auto& row : screen) ASSERT_GE(row.size(), 80u);
    // A cell of one colour is a blank in it.
    EXPECT_EQ(screen[0][0].text, " ");
    EXPECT_EQ(screen[0][0].bg, c.red);
    EXPECT_EQ(screen[11][79].bg, c.blue);
    EXPECT_EQ(screen[24][40].bg, c.green);
    // The middle row: the upper half block, the upper pixel's colour over
    // the lower one's, across the whole width.
    for (int column = 0; column < 80; ++column) {
        const auto& cell = screen[12][static_cast<std::size_t>(column)];
        SCOPED_TRACE(column);
        EXPECT_EQ(cell.text, half_block);
        EXPECT_EQ(cell.fg, column < 40 ? c.red : c.blue);
        EXPECT_EQ(cell.bg, c.green);
    }
    // Not a cell is written in another colour.
    std::map<std::string, int> backgrounds;
    for (const auto& row : screen)
        for (const auto& cell : row) ++backgrounds[cell.bg];
    EXPECT_EQ(backgrounds.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, TerminalGraphics,
    ::testing::Values(
        DepthCase{"colorterm_truecolor",
                  {"truecolor", "xterm-256color", true},
                  "2;170;0;0",
                  "2;0;170;0",
                  "2;0;0;170"},
        DepthCase{"terminfo_rgb", {nullptr, "qbcall-rgb", false}, "2;170;0;0", "2;0;170;0", "2;0;0;170"},
        DepthCase{"palette_256", {nullptr, "xterm-256color", true}, "5;124", "5;34", "5;19"},
        DepthCase{"palette_256_outside_tmux", {nullptr, "xterm-256color", false}, "5;124", "5;34", "5;19"}),
    [](const ::testing::TestParamInfo<DepthCase>& p) { return std::string(p.param.name); });

TEST(TerminalGraphicsFront, PictureIsCentredInALargerTerminal) {
    const std::string bytes = drawn_once(120, 30, {"24bit", "xterm-256color", true}, quarters());
    const auto screen = shown_by_tmux(120, 30, bytes);
    ASSERT_GE(screen.size(), 30u);
    ASSERT_GE(screen[0].size(), 108u);  // tmux leaves out the cells never written at the end
    // 96 columns wide (the 640x400 shape in 60 pixels down), from column 12;
    // around it the session's black (the palette's 16).
    EXPECT_EQ(screen[0][11].bg, "5;16");
    EXPECT_EQ(screen[0][12].bg, "2;170;0;0");
    EXPECT_EQ(screen[0][107].bg, "2;0;0;170");
    EXPECT_TRUE(screen[0].size() == 108 || screen[0][108].bg == "5;16");
    EXPECT_EQ(screen[29][60].bg, "2;0;170;0");
}

// Without colour, on a terminal that has 24-bit colour and sixel: the
// picture in the terminal's own two tones, no colour in any cell, no sixel
// asked for; red (dark) lights fewer pixels than green.
TEST(TerminalGraphicsFront, WithoutColourThePictureIsInTheTerminalsTwoTones) {
    PtyRun run;
    run.env = {"truecolor", "xterm-256color", false};
    run.colour = false;
    run.answer = "\x1b[?62;4;22c";
    run.pixel_width = 800;
    run.pixel_height = 500;
    const std::string bytes = session_output(
        run, [] { return quarters(); }, [](cli::TerminalSession&) { return std::string(); });
    ASSERT_FALSE(bytes.empty()) << "the session drew nothing";
    EXPECT_EQ(bytes.find("\x1b[c"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1bP"), std::string::npos);
    const auto screen = shown_by_tmux(80, 25, bytes);
    ASSERT_GE(screen.size(), 25u);
    std::map<std::string, int> glyphs;
    int lit_red = 0, lit_green = 0;
    for (std::size_t r = 0; r < 25; ++r)
        for (const auto& cell : screen[r]) {
            EXPECT_EQ(cell.fg, "");
            EXPECT_EQ(cell.bg, "");
            ++glyphs[cell.text];
        }
    auto lit = [](const ScreenCell& c) {
        return c.text == "\u2588" ? 2 : c.text == "\u2580" || c.text == "\u2584" ? 1 : 0;
    };
    for (std::size_t c = 0; c < 40 && c < screen[2].size(); ++c) lit_red += lit(screen[2][c]);
    for (std::size_t c = 0; c < 40 && c < screen[20].size(); ++c) lit_green += lit(screen[20][c]);
    EXPECT_GT(lit_red, 0);
    EXPECT_LT(lit_red, lit_green);
    for (const auto& [text, count] : glyphs)
        EXPECT_TRUE(text == " " || text == "\u2580" || text == "\u2584" || text == "\u2588") << text;
}

// A terminal that answers the device attributes request with 4 and knows
// its cells' size in pixels is sent a sixel image, centred, at the size the
// monitor shows the picture.
TEST(TerminalGraphicsFront, SixelWhereTheTerminalHasIt) {
    PtyRun run;
    run.pixel_width = 800;  // cells of 10x20 pixels
    run.pixel_height = 500;
    run.env = {nullptr, "xterm-256color", false};
    run.answer = "\x1b[?62;4;22c";
    std::string said;
    const std::string bytes = session_output(
        run, [] { return quarters(); },
        [](cli::TerminalSession& session) {
            for (int i = 0; i < 100 && !session.sixel(); ++i) session.read_input(50);
            return std::string(session.sixel() ? "sixel" : "no sixel");
        },
        &said);
    EXPECT_EQ(said, "sixel");
    // 640x400 in 800x480 (the last line left free): from cell 9 of row 3.
    const auto at = bytes.find("\x1b[3;9H\x1bP0;1;0q\"1;1;640;400");
    ASSERT_NE(at, std::string::npos) << bytes.substr(0, 200);
    // Its palette: the three colours.
    EXPECT_NE(bytes.find("#0;2;0;0;66#1;2;0;66;0#2;2;66;0;0", at), std::string::npos);
    EXPECT_NE(bytes.find("\x1b\\", at), std::string::npos);
}

// A program animating at 70 frames a second on a terminal that reads
// nothing for two seconds, the whole of the animation: the program is not
// held up, the frames made while the terminal is busy are skipped, and the
// newest is drawn. Each frame is some 230 KB of changed cells, far more
// than the pty holds, so a view that wrote from the program's thread would
// stop in the first call that draws (making the session draws the first
// frame) until the terminal reads again: the test times each of those
// calls, not the run as a whole, so that a loaded machine, which slows
// every call a little, cannot be taken for a view that holds the program.
TEST(TerminalGraphicsFront, SlowTerminalSkipsFramesAndNeverHoldsUpTheProgram) {
    constexpr int frames = 140;
    constexpr int deaf_ms = 2000;
    auto frame_number = std::make_shared<int>(0);
    // 192x120 shown as 640x400 fills 192x60 cells one to one; every cell
    // changes colour from one frame to the next.
    auto picture = [frame_number] {
        Picture p;
        p.width = 192;
        p.height = 120;
        p.display_width = 640;
        p.display_height = 400;
        p.pixels.resize(192 * 120);
        const auto i = static_cast<std::uint8_t>(*frame_number);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 192; ++x)
                p.pixels[static_cast<std::size_t>(y * 192 + x)] =
                    (x + y / 2) % 2 == 0 ? Rgb{i, 100, 0} : Rgb{0, 100, i};
        return p;
    };
    PtyRun run;
    run.columns = 200;
    run.rows = 60;
    run.env = {"truecolor", "xterm-256color", true};
    run.deaf_ms = deaf_ms;
    std::string said;
    long made_ms = -1;
    const std::string bytes = session_output(
        run, picture,
        [frame_number](cli::TerminalSession& session) {
            using clock = std::chrono::steady_clock;
            const auto start = clock::now();
            clock::duration longest{}, total{};
            for (int i = 1; i < frames; ++i) {
                *frame_number = i;
                std::this_thread::sleep_until(start + i * std::chrono::microseconds(1'000'000 / 70));
                const auto before = clock::now();
                session.draw();
                const auto held = clock::now() - before;
                longest = std::max(longest, held);
                total += held;
            }
            using std::chrono::duration_cast, std::chrono::milliseconds;
            return std::to_string(duration_cast<milliseconds>(longest).count()) + " " +
                   std::to_string(duration_cast<milliseconds>(total).count());
        },
        &said, &made_ms);
    ASSERT_FALSE(said.empty());
    long longest_ms = -1, total_ms = -1;
    ASSERT_EQ(std::sscanf(said.c_str(), "%ld %ld", &longest_ms, &total_ms), 2) << said;
    // A view that waited for the terminal would hold one of these calls for
    // about the whole deaf time; each takes a few milliseconds of the
    // program's own (the picture resampled and compared) otherwise.
    EXPECT_LT(made_ms, deaf_ms / 2) << "making the session waited for the terminal";
    EXPECT_LT(longest_ms, deaf_ms / 2) << "a draw waited for the terminal";
    EXPECT_LT(total_ms, deaf_ms) << "the draws together held the program";
    std::size_t shown = 0;
    for (std::size_t at = bytes.find("\x1b[1;5H"); at != std::string::npos;
         at = bytes.find("\x1b[1;5H", at + 1))
        ++shown;
    EXPECT_GE(shown, 2u);
    EXPECT_LT(shown, static_cast<std::size_t>(frames)) << "frames are skipped while the terminal is busy";
    // The last picture sent is the newest one.
    const auto last = bytes.rfind("\x1b[1;5H");
    EXPECT_NE(bytes.find("48;2;139;100;0m", last), std::string::npos);
}

// The whole way: a program sets mode 13h through the BIOS and writes the
// picture into video memory; the command, in a tmux window, shows the
// card's picture as half blocks in the default palette's colours.
TEST(TerminalGraphicsFront, ProgramInMode13hIsShownLive) {
    std::ifstream bi(std::string(QBCALL_SOURCE_DIR) + "/examples/qb.bi", std::ios::binary);
    const std::string qb_bi((std::istreambuf_iterator<char>(bi)), std::istreambuf_iterator<char>());
    test::test_file("qbcall_terminal_graphics_test", "QB.BI", qb_bi);
    const std::string program = test::test_file(
        "qbcall_terminal_graphics_test", "MODE13.BAS",
        "'$INCLUDE: 'qb.bi'\nDIM r AS RegType\nr.ax = &H13: CALL INTERRUPT(&H10, r, r)\nDEF SEG = &HA000\n"
        "FOR y = 0 TO 199: FOR x = 0 TO 319\n"
        "  IF y >= 100 THEN c = 2 ELSE IF x < 160 THEN c = 4 ELSE c = 1\n"
        "  POKE y * 320& + x, c\nNEXT: NEXT\n"
        "DO: LOOP UNTIL INKEY$ = \"q\"\n");
    const std::string dir = std::filesystem::path(program).parent_path().string();
    const std::string server = "-L qbcall-graphics-live-" + std::to_string(getpid()) + " -f /dev/null ";
    const std::string tmux = "tmux " + server;
    test::shell(tmux + "new-session -d -x 80 -y 25 'cd " + dir + " && env LANG=C.UTF-8 COLORTERM=truecolor " +
                QBCALL_CLI_PATH + " run MODE13.BAS; echo EXIT=$?; sleep 60' 2>&1");
    std::vector<std::vector<ScreenCell>> screen;
    for (int i = 0; i < 1200; ++i) {
        screen = parse_screen(test::shell(tmux + "capture-pane -p -e -N 2>&1").text);
        if (screen.size() >= 25 && screen[24].size() >= 80 && screen[24][79].bg == "2;0;170;0") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Ctrl+Shift+F12 (xterm's sequence) writes the picture beside the
    // program, at the size the monitor shows it.
    const auto shot = std::filesystem::path(dir) / "qbcall-1.png";
    std::filesystem::remove(shot);
    test::shell(tmux + "send-keys -l \"$(printf '\\033[24;6~')\" 2>&1");
    for (int i = 0; i < 200 && !std::filesystem::exists(shot); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // written whole
    test::shell(tmux + "send-keys q 2>&1");
    std::string after;
    for (int i = 0; i < 200 && after.find("EXIT=") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        after = test::shell(tmux + "capture-pane -p 2>&1").text;
    }
    test::shell(tmux + "kill-server 2>&1");
    ASSERT_GE(screen.size(), 25u);
    ASSERT_GE(screen[12].size(), 80u);
    EXPECT_EQ(screen[0][0].bg, "2;170;0;0");
    EXPECT_EQ(screen[0][79].bg, "2;0;0;170");
    EXPECT_EQ(screen[12][0].text, half_block);
    EXPECT_EQ(screen[12][0].fg, "2;170;0;0");
    EXPECT_EQ(screen[12][0].bg, "2;0;170;0");
    EXPECT_EQ(screen[24][79].bg, "2;0;170;0");
    EXPECT_NE(after.find("EXIT=0"), std::string::npos) << after;
    std::string error;
    const auto picture = cli::read_png(shot.string(), error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width, 640);
    EXPECT_EQ(picture->height, 400);
    EXPECT_EQ(picture->at(0, 0), red);
    EXPECT_EQ(picture->at(639, 0), blue);
    EXPECT_EQ(picture->at(0, 399), green);
}

}  // namespace
