// However a batch run ends (its own end, a run-time error, the end of the
// key script, --timeout, Ctrl-C, SIGTERM), the final screen is shown and
// the picture, the sound and the printed pages are written whole; and an
// output never destroys what was there before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/screenshot.hpp"
#include "tests/cli/command_line.hpp"
#include "tests/scratch.hpp"

namespace {

namespace fs = std::filesystem;
using qbcall::test::shell;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

bool have_font() {
    std::string error;
    return qbcall::cli::ConsoleFont::load_default(error).has_value();
}

class Outputs : public ::testing::Test {
protected:
    fs::path dir =
        qbcall::test::scratch_root() /
        ("endings_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // The files beside the outputs that a run left behind (there should be
    // none: a temporary output goes whether the run ends well or not).
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().front() == '.') out.push_back(e.path().filename().string());
        return out;
    }
    std::string quoted(const std::string& name) { return "'" + (dir / name).string() + "'"; }
};

// Runs the command in `dir` with stdout and stderr into files, standing in
// the background; `signal` (0: none) is sent once the program has made the
// file READY, which it makes after its outputs are under way, on the line
// of its ending: a signal that comes before the program is past the file
// still stops it on that line.
struct Child {
    int status = -1;
    std::string out;
    std::string err;
};

Child run_in(const fs::path& dir, const std::vector<std::string>& args, int signal) {
    const fs::path ready = dir / "READY";
    fs::remove(ready);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::chdir(dir.c_str());
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(QBCALL_CLI_PATH));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(QBCALL_CLI_PATH, argv.data());
        ::_exit(127);
    }
    Child c;
    if (signal != 0) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(ready) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(pid, signal);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    c.out = slurp(dir / "stdout.txt");
    c.err = slurp(dir / "stderr.txt");
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return c;
}

struct Ending {
    const char* name;
    const char* last_line;  // after the outputs are under way, on the line that makes READY
    std::vector<std::string> options;
    int signal;
    int status;
    const char* message;  // in what the run says on stderr
};

class EveryEnding : public Outputs, public ::testing::WithParamInterface<Ending> {};

TEST_P(EveryEnding, KeepsEveryOutput) {
    const Ending& e = GetParam();
    write("prog.bas", std::string("CLS\nPRINT \"final screen\"\nLPRINT \"printed page\"\nSOUND 440, 9\n"
                                  "OPEN \"READY\" FOR OUTPUT AS #1: CLOSE #1: ") +
                          e.last_line + "\n");
    write("printer.txt", "kept\n");
    const bool png = have_font();
    std::vector<std::string> args = {"run", "--text", "--speaker", "sound.wav", "--printer", "printer.txt"};
    if (png) args.insert(args.end(), {"--png", "screen.png"});
    args.insert(args.end(), e.options.begin(), e.options.end());
    args.push_back("prog.bas");
    const Child c = run_in(dir, args, e.signal);

    EXPECT_EQ(c.status, e.status) << c.err;
    EXPECT_NE(c.err.find(e.message), std::string::npos) << c.err;
    EXPECT_NE(c.out.find("final screen"), std::string::npos) << "the final screen was not shown";
    // The sound: a whole WAV, its header counting what follows, with at
    // least the half second that played.
    const std::string wav = slurp(dir / "sound.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    EXPECT_GT(static_cast<double>(wav.size() - 44) / 2 / 44100, 9 * 0.0549);
    // The page is added to what the file held.
    EXPECT_EQ(slurp(dir / "printer.txt"), "kept\nprinted page\n");
    if (png) {
        std::string error;
        const auto picture = qbcall::cli::read_png((dir / "screen.png").string(), error);
        ASSERT_TRUE(picture) << error;
        EXPECT_EQ(picture->width, 720);
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

const Ending endings[] = {
    {"its_end", "END", {}, 0, 0, ""},
    {"a_run_time_error", "x = 1 / 0", {}, 0, 1, "prog.bas:5:"},
    {"the_key_script", "DO: k$ = INKEY$: LOOP", {"--keys", "x"}, 0, 0, "The run ends"},
    {"the_time_limit",
     "DO: LOOP",
     {"--timeout", "1"},
     0,
     124,
     "prog.bas still running after 1 second (--timeout); stopped at prog.bas:5:"},
    {"ctrl_c", "DO: LOOP", {}, SIGINT, 130, "interrupted; stopped at prog.bas:5:"},
    {"sigterm", "DO: LOOP", {}, SIGTERM, 143, "terminated (SIGTERM); stopped at prog.bas:5:"},
};

INSTANTIATE_TEST_SUITE_P(Run, EveryEnding, ::testing::ValuesIn(endings),
                         [](const ::testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

TEST_F(Outputs, BadTimeoutsAreOneLine) {
    write("p.bas", "PRINT 1\n");
    for (const std::string value : {"0", "-1", "abc", "nan", "inf", "1e300", ""}) {
        const auto out = qbcall::test::qbcall("run --text --timeout '" + value + "' " + quoted("p.bas"));
        EXPECT_EQ(out.status, 2) << value;
        const std::string expected =
            value == "1e300" ? "qbcall run: --timeout: expected at most 1000000000 seconds, got 1e300\n"
                             : "qbcall run: --timeout: expected seconds > 0, got " + value + "\n";
        EXPECT_EQ(out.text, expected) << value;
    }
}

TEST_F(Outputs, TheTimeLimitCoversReadingAndCompiling) {
    // Reading: a program on a standard input that never ends.
    // (The writer holds the pipe open and is ended when the run is over.)
    const std::string fifo = quoted("fifo");
    const std::string feed = "mkfifo " + fifo + "; sleep 30 > " + fifo + " 2>/dev/null & s=$!; ";
    const std::string reap = " < " + fifo + " 2>&1; st=$?; kill $s; exit $st";
    const auto reading = shell(feed + std::string(QBCALL_CLI_PATH) + " run --timeout 0.2 -" + reap);
    EXPECT_EQ(reading.status, 124) << reading.text;
    EXPECT_NE(reading.text.find("<stdin> still reading after 0.2 seconds (--timeout); stopped"),
              std::string::npos)
        << reading.text;
    // A signal before the program runs ends it at once, writing nothing.
    fs::remove(dir / "fifo");
    const std::string short_feed = "mkfifo " + fifo + "; sleep 5 > " + fifo + " 2>/dev/null & ";
    const auto signalled =
        shell(short_feed + "(sleep 0.2; kill -INT $$) & " + "exec " + std::string(QBCALL_CLI_PATH) +
              " run --speaker " + quoted("s.wav") + " - < " + fifo + " 2>&1");
    EXPECT_EQ(signalled.status, 130) << signalled.text;
    EXPECT_NE(signalled.text.find("qbcall run: interrupted"), std::string::npos) << signalled.text;
    EXPECT_FALSE(fs::exists(dir / "s.wav"));
    // Compiling: a program big enough to take longer than the limit.
    std::string big;
    for (int i = 0; i < 300000; ++i) big += "a = a + 1: b$ = \"x\" + b$\n";
    write("big.bas", big);
    write("kept.wav", "old sound");
    const auto compiling = qbcall::test::qbcall("run --text --timeout 0.01 --speaker " + quoted("kept.wav") +
                                                " " + quoted("big.bas"));
    EXPECT_EQ(compiling.status, 124) << compiling.text;
    EXPECT_NE(compiling.text.find("after 0.01 seconds (--timeout); stopped"), std::string::npos)
        << compiling.text;
    EXPECT_EQ(slurp(dir / "kept.wav"), "old sound");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(Outputs, NothingIsOpenedBeforeTheProgramCompiles) {
    write("bad.bas", "PRINT (\n");
    write("old.wav", "old sound");
    write("old.txt", "old pages");
    const auto out = qbcall::test::qbcall("run --text --speaker " + quoted("old.wav") + " --printer " +
                                          quoted("old.txt") + " " + quoted("bad.bas"));
    EXPECT_EQ(out.status, 1) << out.text;
    EXPECT_EQ(slurp(dir / "old.wav"), "old sound");
    EXPECT_EQ(slurp(dir / "old.txt"), "old pages");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Links, folders and devices are refused by every output before the run,
// and what they name is left alone.
TEST_F(Outputs, LinksDirectoriesAndDevicesAreRefused) {
    write("p.bas", "PRINT 1\nLPRINT 2\nBEEP\n");
    write("precious", "precious");
    fs::create_symlink(dir / "precious", dir / "link");
    fs::create_directory(dir / "folder");
    std::vector<std::string> options = {"--speaker", "--printer"};
    if (have_font()) options.push_back("--png");
    const struct {
        std::string target;
        const char* says;
    } targets[] = {
        {(dir / "link").string(), "is a symbolic link"},
        {(dir / "folder").string(), "is a directory"},
        {"/dev/null", "is a device or other special file"},
        {(dir / "missing" / "x").string(), "does not exist"},
    };
    for (const auto& option : options) {
        for (const auto& t : targets) {
            const auto out =
                qbcall::test::qbcall("run --text " + option + " '" + t.target + "' " + quoted("p.bas"));
            EXPECT_EQ(out.status, 2) << option << " " << t.target << ": " << out.text;
            EXPECT_NE(out.text.find("qbcall run: " + option + ": "), std::string::npos) << out.text;
            EXPECT_NE(out.text.find(t.says), std::string::npos) << out.text;
            EXPECT_EQ(out.text.find(" 1"), std::string::npos) << "the program ran: " << out.text;
        }
    }
    EXPECT_EQ(slurp(dir / "precious"), "precious");
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(Outputs, AReplacedFileKeepsItsPermissions) {
    write("p.bas", "BEEP\n");
    write("s.wav", "old");
    fs::permissions(dir / "s.wav", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto out = qbcall::test::qbcall("run --text --speaker " + quoted("s.wav") + " " + quoted("p.bas"));
    ASSERT_EQ(out.status, 0) << out.text;
    EXPECT_GT(fs::file_size(dir / "s.wav"), 44u);
    EXPECT_EQ(fs::status(dir / "s.wav").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// On a full file system every output fails with the reason and leaves the
// file that was there as it was. A small tmpfs in a mount namespace of its
// own, where the test may make one (root, or user namespaces).
TEST_F(Outputs, AFullDiskLeavesEveryExistingFileAsItWas) {
    if (shell("unshare -rm true 2>/dev/null || unshare -m true 2>/dev/null").status != 0)
        GTEST_SKIP() << "no mount namespace for a small tmpfs here";
    write("p.bas", "CLS: PRINT \"new\"\nSOUND 440, 36\n");
    write("lp.bas", "FOR i = 1 TO 2000: LPRINT \"a line of the printer, long enough\": NEXT\n");
    const std::string q = QBCALL_CLI_PATH;
    const bool png = have_font();
    // The disk holds the old files and one that fills the rest.
    write("full.sh",
          "set -e; d=" + quoted("disk") +
              "; mkdir -p \"$d\"; mount -t tmpfs -o size=256k tmpfs \"$d\"\n"
              "printf 'old picture' > \"$d/s.png\"; printf 'old sound' > \"$d/s.wav\"\n"
              "printf 'old pages' > \"$d/p.txt\"\n"
              "dd if=/dev/zero of=\"$d/fill\" bs=4k 2>/dev/null || true\n"
              "set +e\n" +
              q + " run --text " + (png ? "--png \"$d/s.png\" " : "") + "--speaker \"$d/s.wav\" " +
              quoted("p.bas") + " > /dev/null 2> " + quoted("err1") + "; echo \"status $?\" >> " +
              quoted("err1") + "\n" + q + " run --text --printer \"$d/p.txt\" " + quoted("lp.bas") +
              " > /dev/null 2> " + quoted("err2") + "; echo \"status $?\" >> " + quoted("err2") +
              "\n"
              "cat \"$d/s.png\"; echo; cat \"$d/s.wav\"; echo; cat \"$d/p.txt\"; echo; ls -A \"$d\"\n");
    const auto out = shell("unshare -m sh " + quoted("full.sh") + " 2>&1 || unshare -rm sh " +
                           quoted("full.sh") + " 2>&1");
    EXPECT_EQ(out.text, "old picture\nold sound\nold pages\nfill\np.txt\ns.png\ns.wav\n");
    const std::string first = slurp(dir / "err1");
    const std::string second = slurp(dir / "err2");
    EXPECT_NE(first.find("No space left on device"), std::string::npos) << first;
    EXPECT_NE(first.find("--speaker: "), std::string::npos) << first;
    if (png) {
        EXPECT_NE(first.find("--png: "), std::string::npos) << first;
    }
    EXPECT_NE(first.find("status 2"), std::string::npos) << first;
    // The printer that cannot print fails the program's LPRINT.
    EXPECT_EQ(second.find("status 0"), std::string::npos) << second;
}

}  // namespace

namespace {

// The host running out of memory is the host's failure, wherever it
// happens: here while the program runs (RUN compiles the next program),
// under ON ERROR, which must not see it.
TEST_F(Outputs, OutOfMemoryWhileRunningIsAHostFailure) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves terabytes of address space: no run
    // gets going under a limit of 100 MB.
    GTEST_SKIP() << "the address sanitizer cannot run under ulimit -v";
#endif
    std::string huge;
    huge.reserve(16'000'000);
    for (int i = 0; i < 600000; ++i) huge += "a = a + 1: b$ = \"x\" + b$\n";
    write("HUGE.BAS", huge);
    write("r.bas", "ON ERROR GOTO h\nPRINT \"started\"\nRUN \"HUGE.BAS\"\nEND\nh: PRINT \"trapped\": END\n");
    write("s.wav", "old sound");
    const auto out = shell("cd " + quoted("") + " && (ulimit -v 100000; " + std::string(QBCALL_CLI_PATH) +
                           " run --text --speaker s.wav r.bas) 2>&1");
    EXPECT_EQ(out.status, 2) << out.text;
    EXPECT_NE(out.text.find("qbcall: out of memory\n"), std::string::npos) << out.text;
    EXPECT_EQ(out.text.find("trapped"), std::string::npos) << out.text;
    EXPECT_EQ(out.text.find("error 51"), std::string::npos) << out.text;
    EXPECT_EQ(slurp(dir / "s.wav"), "old sound");
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
