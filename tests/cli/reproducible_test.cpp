// Reproducible runs: --date and --time (or SOURCE_DATE_EPOCH) fix the
// machine's clock at power-on, and two batch runs of one program with the
// same inputs then give the same outputs byte for byte: the screen, the
// PNG, the WAV, the printer file and the files the program wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/basic/read_file.hpp"
#include "tests/cli/command_line.hpp"

namespace fs = std::filesystem;
using qbcall::test::shell;
using qbcall::testing_support::read_file;

namespace {

const fs::path source_dir = QBCALL_SOURCE_DIR;

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The files of a folder, each with its bytes and its modification time.
struct Written {
    std::string bytes;
    std::int64_t mtime;
};
std::map<std::string, Written> files_of(const fs::path& dir) {
    std::map<std::string, Written> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        out[fs::relative(e.path(), dir).string()] = {read_file(e.path()).value_or(""),
                                                     static_cast<std::int64_t>(st.st_mtime)};
    }
    return out;
}

struct Outcome {
    int status;
    std::string text;
    std::map<std::string, Written> outputs;  // out.png, out.wav, out.prn
    std::map<std::string, Written> drive;    // drive C: after the run
};

// Runs program `name` of folder `from` in a fresh copy of the folder, with
// its key script when it has one (NAME.keys) and every output asked for.
Outcome run_once(const fs::path& from, const std::string& name, const fs::path& at,
                 const std::string& options) {
    fs::remove_all(at);
    fs::create_directories(at / "drive");
    fs::create_directories(at / "out");
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file()) {
            // Copies of one age, so that a stamp that differs is one the run gave.
            const auto copy = at / "drive" / e.path().filename();
            fs::copy_file(e.path(), copy);
            fs::last_write_time(copy, fs::file_time_type(std::chrono::seconds(0)));
        }
    std::string keys;
    if (const auto k = read_file(from / (name + ".keys"))) keys = " --keys " + quoted(*k);
    const auto out = at / "out";
    const auto cmd = "run " + quoted((at / "drive" / (name + ".bas")).string()) +
                     " --drive C=" + quoted((at / "drive").string()) + " --text --png " +
                     quoted((out / "out.png").string()) + " --speaker " + quoted((out / "out.wav").string()) +
                     " --printer " + quoted((out / "out.prn").string()) + keys + " " + options;
    const auto r = qbcall::test::qbcall(cmd);
    return {r.status, r.text, files_of(out), files_of(at / "drive")};
}

std::vector<std::pair<fs::path, std::string>> all_programs() {
    std::vector<std::pair<fs::path, std::string>> out;
    for (const auto& dir : {source_dir / "examples", source_dir / "tests/basic/programs"})
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".bas") out.emplace_back(dir, e.path().stem().string());
    std::sort(out.begin(), out.end());
    return out;
}

void expect_same(const std::map<std::string, Written>& a, const std::map<std::string, Written>& b,
                 const std::string& what, bool stamps) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (const auto& [file, wa] : a) {
        const auto it = b.find(file);
        ASSERT_NE(it, b.end()) << what << ": " << file;
        EXPECT_TRUE(wa.bytes == it->second.bytes) << what << ": " << file << " differs";
        if (stamps) {
            EXPECT_EQ(wa.mtime, it->second.mtime) << what << ": " << file;
        }
    }
}

// Each program is a case of its own, so that the slow ones (a game that
// polls the keyboard until its key script ends) run beside the others and
// each has the whole time limit of one test.
struct Program {
    fs::path dir;
    std::string name;
};

class ReproducibleProgram : public ::testing::TestWithParam<Program> {};

TEST(ReproducibleRuns, EveryExampleAndTestProgramIsACase) {
    ASSERT_GT(all_programs().size(), 25u);
}

TEST_P(ReproducibleProgram, GivesTheSameOutputsTwice) {
    const auto& [dir, name] = GetParam();
    const auto root = qbcall::test::scratch_root() / "reproducible";
    // Both ways of fixing the clock, each run twice: the options, and
    // the variable in the command's environment.
    for (const std::string& clock :
         {std::string("--date 1991-02-03 --time 10:20:30.40"), std::string("SOURCE_DATE_EPOCH=665576430")}) {
        const bool env = clock.starts_with("SOURCE");
        if (env) ::setenv("SOURCE_DATE_EPOCH", "665576430", 1);
        const auto at = root / (dir.filename().string() + "_" + name);
        const Outcome first = run_once(dir, name, at / "a", env ? "" : clock);
        const Outcome second = run_once(dir, name, at / "b", env ? "" : clock);
        if (env) ::unsetenv("SOURCE_DATE_EPOCH");
        EXPECT_EQ(first.status, second.status) << clock;
        EXPECT_EQ(first.text, second.text) << clock;
        EXPECT_FALSE(first.text.empty()) << clock;
        if (first.status == 0) {
            EXPECT_EQ(first.outputs.count("out.png"), 1u) << clock;
            EXPECT_EQ(first.outputs.count("out.wav"), 1u) << clock;
        }
        expect_same(first.outputs, second.outputs, clock + ", outputs", false);
        expect_same(first.drive, second.drive, clock + ", drive C:", true);
    }
}

std::vector<Program> program_cases() {
    std::vector<Program> out;
    for (const auto& [dir, name] : all_programs()) out.push_back({dir, name});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Programs, ReproducibleProgram, ::testing::ValuesIn(program_cases()),
                         [](const ::testing::TestParamInfo<Program>& p) {
                             // examples_sprite, programs_cave: the folder keeps
                             // two programs of one name apart.
                             std::string id = p.param.dir.filename().string() + "_" + p.param.name;
                             for (char& c : id)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return id;
                         });

TEST(ReproducibleRuns, TheClockAtPowerOnIsTheOneGiven) {
    const auto program =
        qbcall::test::test_file("reproducible", "CLOCK.BAS",
                                "PRINT DATE$; \" \"; TIME$; CLNG(TIMER)\n"
                                "OPEN \"NEW.TXT\" FOR OUTPUT AS #1: PRINT #1, DATE$: CLOSE #1\n");
    const auto dir = fs::path(program).parent_path();
    const auto drive = " --drive C=" + quoted(dir.string()) + " --text";
    // 10:20:30 is 37230 seconds after midnight.
    const std::string cli = QBCALL_CLI_PATH;
    for (const std::string& command :
         {cli + " run " + quoted(program) + drive + " --date 1991-02-03 --time 10:20:30",
          "SOURCE_DATE_EPOCH=665576430 " + cli + " run " + quoted(program) + drive}) {
        const std::string how = shell(command + " 2>&1 </dev/null").text;
        EXPECT_EQ(how.substr(0, how.find('\n')), "02-03-1991 10:20:30 37230") << how;
        EXPECT_EQ(read_file(dir / "NEW.TXT").value_or(""), "02-03-1991\r\n");
        // The new file carries the machine's date and time, as DOS stamps it.
        struct stat st {};
        ASSERT_EQ(::stat((dir / "NEW.TXT").c_str(), &st), 0);
        std::tm tm{};
        const std::time_t t = st.st_mtime;
        ::localtime_r(&t, &tm);
        EXPECT_EQ(tm.tm_year, 91);
        EXPECT_EQ(tm.tm_mon, 1);
        EXPECT_EQ(tm.tm_mday, 3);
        EXPECT_EQ(tm.tm_hour, 10);
        EXPECT_EQ(tm.tm_min, 20);
        EXPECT_LE(std::abs(tm.tm_sec - 30), 2);
        fs::remove(dir / "NEW.TXT");
    }
    // A date alone starts at midnight; the options win over the variable.
    const auto midnight = shell("SOURCE_DATE_EPOCH=665576430 " + std::string(QBCALL_CLI_PATH) + " run " +
                                quoted(program) + drive + " --date 2000-02-29 2>&1 </dev/null");
    EXPECT_EQ(midnight.text.substr(0, 10), "02-29-2000") << midnight.text;
    const auto plain =
        qbcall::test::qbcall("run " + quoted(program) + drive + " --date 2000-02-29 --time 23:59:59.99");
    EXPECT_EQ(plain.text.substr(0, plain.text.find('\n')), "02-29-2000 23:59:59 86400") << plain.text;
    // The date goes on at midnight, for DATE$ and DOS's date (INT 21h 2Ah) alike.
    const auto midnight_passes = qbcall::test::test_file(
        "reproducible", "MIDNIGHT.BAS",
        "'$INCLUDE: 'qb.bi'\nDIM r AS RegType\nSLEEP 2\nr.ax = &H2A00: CALL INTERRUPT(&H21, r, r)\n"
        "PRINT DATE$; r.cx; r.dx \\ 256; r.dx AND 255; r.ax AND 255\n");
    fs::copy_file(source_dir / "examples/qb.bi", dir / "qb.bi", fs::copy_options::overwrite_existing);
    const auto next =
        qbcall::test::qbcall("run " + quoted(midnight_passes) + drive + " --date 1999-12-31 --time 23:59:59");
    EXPECT_EQ(next.text.substr(0, next.text.find('\n')), "01-01-2000 2000  1  1  6") << next.text;
}

TEST(ReproducibleRuns, BadValuesAreNamedInOneLine) {
    const auto program = qbcall::test::test_file("reproducible", "EMPTY.BAS", "PRINT 1\n");
    struct Case {
        const char* how;  // options, or VARIABLE=value before the command
        const char* told;
    };
    const Case cases[] = {
        {"--date 2024-02-30",
         "qbcall run: --date: expected YYYY-MM-DD, a day from 1980 to 2099, got 2024-02-30\n"},
        {"--date 1979-12-31",
         "qbcall run: --date: expected YYYY-MM-DD, a day from 1980 to 2099, got 1979-12-31\n"},
        {"--date 2024-1-1",
         "qbcall run: --date: expected YYYY-MM-DD, a day from 1980 to 2099, got 2024-1-1\n"},
        {"--time 24:00:00",
         "qbcall run: --time: expected HH:MM:SS or HH:MM:SS.cc (00:00:00 to 23:59:59.99), got 24:00:00\n"},
        {"--time 12:00",
         "qbcall run: --time: expected HH:MM:SS or HH:MM:SS.cc (00:00:00 to 23:59:59.99), got 12:00\n"},
        {"--time 12:00:00.5",
         "qbcall run: --time: expected HH:MM:SS or HH:MM:SS.cc (00:00:00 to 23:59:59.99), got 12:00:00.5\n"},
        {"SOURCE_DATE_EPOCH=soon",
         "qbcall run: SOURCE_DATE_EPOCH: expected seconds since 1970-01-01 00:00 UTC for a date in "
         "1980-2099, "
         "got soon\n"},
        {"SOURCE_DATE_EPOCH=0",
         "qbcall run: SOURCE_DATE_EPOCH: expected seconds since 1970-01-01 00:00 UTC for a date in "
         "1980-2099, "
         "got 0\n"},
    };
    for (const Case& c : cases) {
        const std::string how = c.how;
        const auto out =
            how.starts_with("SOURCE")
                ? shell(how + " " + QBCALL_CLI_PATH + " run " + quoted(program) + " --text 2>&1 </dev/null")
                : qbcall::test::qbcall("run " + quoted(program) + " --text " + how);
        EXPECT_EQ(out.status, 2) << c.how;
        EXPECT_EQ(out.text, c.told) << c.how;
    }
}

}  // namespace
