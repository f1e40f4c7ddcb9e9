// An interactive run that dies of a fatal signal still gives the terminal
// back: cooked mode and the normal screen, before the signal takes effect.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/machine/dos_fixture.hpp"

namespace {

// Reads from the terminal's master side until `want` has appeared or a few
// seconds have passed; gives everything read.
std::string read_until(int master, const std::string& want, std::string text = {}) {
    // The deadline is tested between polls, so a silent terminal can hold the caller about 100 ms
    // past the ten seconds. The steady clock keeps a change of the system time from stretching or
    // cutting the wait.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (text.find(want) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
        pollfd p{master, POLLIN, 0};
        // A timeout gives 0 and an error such as an interrupted call gives -1; both go back to the
        // loop condition, so the deadline still bounds them.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        // On Linux, reading the master fails once the last slave descriptor is closed. What was
        // read before that is still returned, and the caller decides whether it is enough.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

TEST(InteractiveRun, AFatalSignalRestoresTheTerminal) {
    qbcall::testing::TempDir dir;
    const auto program = dir.path / "wait.bas";
    std::ofstream(program) << "INPUT a$\n";

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);

    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        // After setsid the child has no controlling terminal; on Linux this open, made without
        // O_NOCTTY, gives it this one.
        const int tty = ::open(slave.c_str(), O_RDWR);
        if (tty < 0) ::_exit(120);
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
        ::setenv("TERM", "xterm", 1);
        ::chdir(dir.path.c_str());
        ::execl(QBCALL_CLI_PATH, QBCALL_CLI_PATH, "run", "wait.bas", static_cast<char*>(nullptr));
        ::_exit(121);
    }
    ASSERT_GT(child, 0);
    // The signal may be sent only after the run has switched to the alternate screen; sent
    // earlier, there would be nothing to restore.
    const std::string entered = read_until(master, "\x1b[?1049h");
    ASSERT_NE(entered.find("\x1b[?1049h"), std::string::npos) << "the run never took the terminal";
    termios raw{};
    // On Linux the master reports the modes of the pair, so the parent need not open the slave.
    ASSERT_EQ(::tcgetattr(master, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u) << "the run should have made the terminal raw";

    ::kill(child, SIGSEGV);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must die of the signal itself: a handler that tidied up and then called exit would
    // fail here.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "status " << status;
    const std::string left = read_until(master, "\x1b[?1049l", entered);
    EXPECT_NE(left.find("\x1b[?1049l"), std::string::npos) << "the alternate screen was not left";
    termios after{};
    ASSERT_EQ(::tcgetattr(master, &after), 0);
    EXPECT_NE(after.c_lflag & ICANON, 0u) << "the terminal was left raw";
    EXPECT_NE(after.c_lflag & ECHO, 0u) << "the terminal was left without echo";
    ::close(master);
}
