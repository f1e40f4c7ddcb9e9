// The qbcall command under low host limits: few descriptors (ulimit -n) and
// little memory (ulimit -v). A run ends with the routines' documented
// statuses or a clear message, never a crash, and gives back every
// descriptor it took.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/machine/dos_fixture.hpp"

// The sanitizer build (address and undefined behaviour together) cannot
// stand such limits itself: the address sanitizer reserves terabytes of
// address space, and the undefined behaviour checks of virtual calls need a
// spare descriptor to look at memory, and report a fault when there is none.
#if defined(__SANITIZE_ADDRESS__)
#define QBCALL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QBCALL_SANITIZED 1
#endif
#endif

namespace qbcall::testing {
namespace {

struct LimitedRun {
    bool exited = false;  // false: killed by a signal
    int status = -1;
    std::string text;  // stdout and stderr together
};

LimitedRun qbcall_limited(const std::string& limit, const std::string& args) {
    // Descriptors the test runner leaves open would count against the limit.
    std::string close_inherited;
    for (int fd = 3; fd <= 9; ++fd) close_inherited += "exec " + std::to_string(fd) + ">&-; ";
    const std::string command =
        "sh -c '" + close_inherited + limit + "; exec " + QBCALL_CLI_PATH + " " + args + "' 2>&1 </dev/null";
    LimitedRun out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.text.append(buf.data(), n);
    const int raw = ::pclose(pipe);
    out.exited = WIFEXITED(raw);
    out.status = out.exited ? WEXITSTATUS(raw) : -1;
    return out;
}

// Opens the program file until DOS has no handle left, copies a file while
// every handle is taken, closes them, opens as many again and copies again.
constexpr const char* program = R"(DECLARE SUB FOPEN (f$, a%, s%, h%, st%)
DECLARE SUB FCLOSE (h%)
DECLARE SUB COPYFILE (a$, b$, st%)
DIM h%(40)
FOR i% = 1 TO 40
  CALL FOPEN("LIMITS.BAS" + CHR$(0), 0, 0, hh%, st%)
  IF st% <> 0 THEN EXIT FOR
  n% = n% + 1: h%(n%) = hh%
NEXT
PRINT "opened"; n%; "status"; st%
CALL COPYFILE("LIMITS.BAS" + CHR$(0), "COPY.BAS" + CHR$(0), cs%)
PRINT "copy while full"; cs%
FOR i% = 1 TO n%: CALL FCLOSE(h%(i%)): NEXT
FOR i% = 1 TO n%
  CALL FOPEN("LIMITS.BAS" + CHR$(0), 0, 0, hh%, st%)
  IF st% = 0 THEN m% = m% + 1: h%(m%) = hh%
NEXT
PRINT "again"; m%
FOR i% = 1 TO m%: CALL FCLOSE(h%(i%)): NEXT
CALL COPYFILE("LIMITS.BAS" + CHR$(0), "COPY.BAS" + CHR$(0), cs%)
PRINT "copy after"; cs%
)";

class ResourceLimits : public ::testing::Test {
protected:
    TempDir temp;
    std::string args;

    void SetUp() override {
        std::ofstream(temp.path / "LIMITS.BAS") << program;
        args = "run --text --drive C=" + temp.path.string() + " " + (temp.path / "LIMITS.BAS").string();
    }

    // Whatever the limit, the command ends on its own: no signal, no
    // uncaught exception, no sanitizer report.
    static void expect_no_crash(const LimitedRun& r) {
        EXPECT_TRUE(r.exited) << r.text;
        for (const char* sign : {"terminate called", "Aborted", "Sanitizer", "Segmentation"})
            EXPECT_EQ(r.text.find(sign), std::string::npos) << r.text;
    }
    // A run that got going reports what DOS said: error 4 when the host had
    // no descriptor left, and as many handles again after closing them.
    static void expect_dos_answers(const LimitedRun& r) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r.text, m, std::regex(R"(opened (\d+) status (\d+))"))) << r.text;
        const std::string opened = m[1];
        EXPECT_EQ(m[2], "4");
        EXPECT_NE(r.text.find("copy while full 4"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("again " + opened + "\n"), std::string::npos) << r.text;
        // With one handle's worth of descriptors the copy goes through;
        // with none at all its source cannot be opened either.
        EXPECT_NE(r.text.find(opened == "0" ? "copy after 4" : "copy after 0"), std::string::npos) << r.text;
    }
    // Too little to start, or to finish: the command says so and ends.
    static void expect_clear_end(const LimitedRun& r) {
        expect_no_crash(r);
        // 127: the loader could not open a library; 2: qbcall said why; 0: it ran.
        EXPECT_TRUE(r.status == 0 || r.status == 2 || r.status == 127) << r.status << " " << r.text;
        if (r.status == 2) {
            EXPECT_EQ(r.text.rfind("qbcall: ", 0), 0u) << r.text;
        }
        if (r.status == 0) expect_dos_answers(r);
    }
};

TEST_F(ResourceLimits, FewDescriptorsGiveError4AndNoneStayTaken) {
    for (int limit : {9, 12, 16, 30}) {
        SCOPED_TRACE("ulimit -n " + std::to_string(limit));
        const LimitedRun r = qbcall_limited("ulimit -n " + std::to_string(limit), args);
        expect_no_crash(r);
        EXPECT_EQ(r.status, 0) << r.text;
        expect_dos_answers(r);
    }
}

TEST_F(ResourceLimits, TooFewDescriptorsToStartGiveAMessage) {
#ifdef QBCALL_SANITIZED
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
    for (int limit = 3; limit <= 8; ++limit) {
        SCOPED_TRACE("ulimit -n " + std::to_string(limit));
        const LimitedRun r = qbcall_limited("ulimit -n " + std::to_string(limit), args);
        expect_clear_end(r);
    }
}

TEST_F(ResourceLimits, LittleMemoryEndsWithAMessage) {
#ifdef QBCALL_SANITIZED
    GTEST_SKIP() << "the address sanitizer reserves more address space than any such limit allows";
#else
    // Below about 4 MiB the C library's loader cannot map the command and
    // its libc, and this glibc's loader then dies of a segmentation fault
    // before qbcall runs at all; where that edge lies moves with the
    // command's size, so the limits start 2 MiB above it.
    for (int kib = 6000; kib <= 40000; kib += kib < 16000 ? 1000 : 6000) {
        SCOPED_TRACE("ulimit -v " + std::to_string(kib));
        const LimitedRun r = qbcall_limited("ulimit -v " + std::to_string(kib), args);
        expect_clear_end(r);
    }
#endif
}

}  // namespace
}  // namespace qbcall::testing
