// A legacy program under test: a session typed in the terminal and saved
// (qbcall record, under a pseudo-terminal here), replayed in a batch run
// that writes the golden screen (--expect --update) and then compares with
// it (--expect), in text and as a picture.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "cli/screenshot.hpp"
#include "tests/cli/command_line.hpp"
#include "tests/scratch.hpp"

namespace {

namespace fs = std::filesystem;
using qbcall::test::qbcall;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads from the terminal's master side until `want` has appeared or a few
// seconds have passed.
std::string read_until(int master, const std::string& want, std::string text = {}) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.find(want) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

class Golden : public ::testing::Test {
protected:
    fs::path dir = qbcall::test::scratch_root() /
                   ("golden_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "hello.bas") << "CLS\nINPUT \"Name\"; n$\nPRINT \"Hello, \"; n$\n";
    }
    std::string path(const std::string& name) { return "'" + (dir / name).string() + "'"; }
};

TEST_F(Golden, ARecordedSessionReplaysAgainstItsGoldenScreen) {
    // 1. Record: the program runs in a terminal and a person types.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int tty = ::open(slave.c_str(), O_RDWR);
        if (tty < 0) ::_exit(120);
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
        ::setenv("TERM", "xterm", 1);
        ::chdir(dir.c_str());
        ::execl(QBCALL_CLI_PATH, QBCALL_CLI_PATH, "record", "hello.bas", "--to", "session.keys",
                static_cast<char*>(nullptr));
        ::_exit(121);
    }
    ASSERT_GT(child, 0);
    const std::string shown = read_until(master, "Name");
    ASSERT_NE(shown.find("Name"), std::string::npos) << "the program never asked";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a person thinks
    ASSERT_EQ(::write(master, "Bob\r", 4), 4);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string told = read_until(master, "replay with", shown);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << told;
    EXPECT_NE(told.find("qbcall record: 4 keys written to session.keys"), std::string::npos) << told;
    const std::string keys = slurp(dir / "session.keys");
    // The keys, with the pause before them as a wait (and none between
    // keys typed at once).
    EXPECT_TRUE(std::regex_match(keys, std::regex(R"(\{Wait [0-9]+(\.[0-9]+)?\}Bob\{Enter\}\n)"))) << keys;

    // 2. The golden screen, from a batch replay.
    const std::string replay = "run --text --keys-from " + path("session.keys") + " " + path("hello.bas");
    auto out = qbcall(replay + " --expect " + path("hello.txt") + " --update");
    EXPECT_EQ(out.status, 0) << out.text;
    EXPECT_NE(out.text.find("qbcall run: wrote "), std::string::npos) << out.text;
    const std::string golden = slurp(dir / "hello.txt");
    EXPECT_EQ(golden.substr(0, 27), "Name? Bob\nHello, Bob\n\n\n\n\n\n\n") << golden;

    // 3. In CI: the same screen passes, a changed one fails with the rows.
    out = qbcall(replay + " --expect " + path("hello.txt"));
    EXPECT_EQ(out.status, 0) << out.text;
    std::string changed = golden;
    changed.replace(changed.find("Hello, Bob"), 10, "Hello, Rob");
    std::ofstream(dir / "hello.txt", std::ios::binary) << changed;
    out = qbcall(replay + " --expect " + path("hello.txt"));
    EXPECT_EQ(out.status, 1) << out.text;
    EXPECT_NE(out.text.find("differs from " + (dir / "hello.txt").string() +
                            " in 1 row (expected above got):\n  row 2\n    expected |Hello, Rob|\n"
                            "    got      |Hello, Bob|\n"),
              std::string::npos)
        << out.text;
}

TEST_F(Golden, APictureIsComparedCellRowByCellRow) {
    std::string error;
    if (!qbcall::cli::ConsoleFont::load_default(error)) GTEST_SKIP() << error;
    const std::string run =
        "run --text --keys 'Bob{Enter}' " + path("hello.bas") + " --expect " + path("g.png");
    auto out = qbcall(run + " --update");
    ASSERT_EQ(out.status, 0) << out.text;
    out = qbcall(run);
    EXPECT_EQ(out.status, 0) << out.text;
    out = qbcall("run --text --keys 'Rob{Enter}' " + path("hello.bas") + " --expect " + path("g.png"));
    EXPECT_EQ(out.status, 1) << out.text;
    EXPECT_NE(out.text.find("in 2 rows"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("row 2: "), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("it now reads |Hello, Rob|"), std::string::npos) << out.text;
}

TEST_F(Golden, MistakesAreToldBeforeTheRun) {
    const std::string program = path("hello.bas");
    auto out = qbcall("run --text --keys x " + program + " --expect " + path("missing.txt"));
    EXPECT_EQ(out.status, 2) << out.text;
    EXPECT_NE(out.text.find("--update writes it"), std::string::npos) << out.text;
    out = qbcall("run --text --keys x " + program + " --update");
    EXPECT_EQ(out.status, 2) << out.text;
    EXPECT_NE(out.text.find("give --expect FILE"), std::string::npos) << out.text;
    out = qbcall("record " + program + " --to " + path("s.keys"));  // standard input is not a terminal
    EXPECT_EQ(out.status, 2) << out.text;
    EXPECT_NE(out.text.find("needs a terminal"), std::string::npos) << out.text;
    EXPECT_FALSE(fs::exists(dir / "s.keys"));
}

}  // namespace
